/*
 * Looks up the static metadata of a sensor or device and copies the wanted entries into a
 * SensorStatic returned by value. The two public readers differ only in the lookup and share
 * readFrom, which starts from a record of defaults, so an entry that is missing leaves its default
 * beside a false flag.
 */
#include "keloalgo/SensorStatic.h"

#include <NSCam/NSMetadataProviderManager.h>
#include <NSCam/metadata/Tags.h>

#include <algorithm>

#include "keloalgo/KeloMetadata.h"

using namespace NSCam;

namespace kelo {
namespace {

// Up to `cap` items of a byte list, one character each, over a zeroed field.
bool readText(const IMetadata& st, MUINT32 tag, char* dst, size_t cap, int& count) {
    IMetadata::IEntry e = st.entryFor(tag);
    if (e.isEmpty() || e.type() != NSCam::TYPE_MUINT8) return false;
    size_t n = std::min(e.count(), cap);
    for (size_t i = 0; i < n; ++i) dst[i] = static_cast<char>(e.itemAt<MUINT8>(i));
    // The entry's own count, not the number copied: 20 items for a 16-byte field copy 16 and
    // report 20.
    count = static_cast<int>(e.count());
    return true;
}

SensorStatic readFrom(const android::sp<IMetadataProvider>& provider) {
    SensorStatic s;
    if (provider == nullptr) return s;
    // Set before any entry is read, which tells a missing provider apart from one that lacks the
    // entries.
    s.hasProvider = true;
    const IMetadata& st = provider->getMtkStaticCharacteristics();
    s.hasFacing = tryGetMetadata<MUINT8>(&st, MTK_SENSOR_INFO_FACING, s.facing);
    s.hasType = readText(st, COM_KELO_CHI_OVERRIDE_CAMERATYPE, s.type, sizeof(s.type), s.typeCount);
    s.hasComposition =
        readText(st, KELO_CAMERA_COMPOSITION, s.composition, sizeof(s.composition), s.compositionCount);
    s.hasActiveArray = tryGetMetadata<MRect>(&st, MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, s.activeArray);
    s.hasColorFilter = tryGetMetadata<MUINT8>(&st, MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, s.colorFilter);
    return s;
}

}  // namespace

SensorStatic readSensorStatic(MINT32 sensorId) { return readFrom(NSMetadataProviderManager::valueFor(sensorId)); }

SensorStatic readDeviceStatic(MINT32 deviceId) {
    return readFrom(NSMetadataProviderManager::valueForByDeviceId(deviceId));
}

}  // namespace kelo
