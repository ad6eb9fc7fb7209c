/*
 * Describes the simulated device: a fixed table of sensors, and the static metadata derived from
 * each row. Registration publishes every sensor under its own id and then two logical cameras
 * under device ids, both built from the back wide sensor's metadata.
 */
#include "Device.h"

#include <NSCam/NSMetadataProviderManager.h>
#include <NSCam/metadata/Tags.h>

#include <cstring>

namespace camsim {

const std::vector<SimSensor>& sensors() {
    // The exposure compensation step is a fraction and the limits count steps: 1/6 with limits of
    // 12 spans -2 to +2 EV, as does 1/3 with limits of 6.
    static const std::vector<SimSensor> s = {
        {kBackWide, "back wide", 1, {4000, 3000}, 1.0f, "wide", "back_wide_main", 0, {1, 6}, -12, 12},
        {kFront, "front", 0, {3264, 2448}, 1.0f, "front", "front_main", 1, {1, 3}, -6, 6},
        {kBackUltraWide, "back ultra-wide", 1, {4000, 3000}, 0.6f, "ultrawide", "back_ultra_wide", 2, {1, 6}, -12, 12},
        {kBackTele, "back tele", 1, {3264, 2448}, 2.0f, "tele", "back_tele", 3, {1, 6}, -12, 12},
    };
    return s;
}

// The pointer leads into the static table, so it stays valid; an unknown id gives null.
const SimSensor* sensor(int id) {
    for (const auto& s : sensors())
        if (s.id == id) return &s;
    return nullptr;
}

std::vector<int> logicalBackSensors() { return {kBackWide, kBackUltraWide, kBackTele}; }
std::vector<int> logicalDualSensors() { return {kBackWide, kBackUltraWide}; }

namespace {
void putText(NSCam::IMetadata& m, MUINT32 tag, const char* text) {
    NSCam::IMetadata::IEntry e(tag);
    // The <= takes the terminating NUL along, so "tele" becomes 5 items.
    for (size_t i = 0, n = std::strlen(text); i <= n; ++i) e.push_back(static_cast<MUINT8>(text[i]));
    m.update(tag, e);
}
// Callers name T explicitly because the item type decides which kind of entry is written, for
// example MUINT8 rather than int.
template <class T>
void put(NSCam::IMetadata& m, MUINT32 tag, std::initializer_list<T> items) {
    NSCam::IMetadata::IEntry e(tag);
    for (const T& v : items) e.push_back(v);
    m.update(tag, e);
}
}  // namespace

NSCam::IMetadata staticMetadata(const SimSensor& s) {
    NSCam::IMetadata m;
    put<NSCam::MRect>(m, MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, {NSCam::MRect(0, 0, s.activeArray.w, s.activeArray.h)});
    put<MUINT8>(m, MTK_SENSOR_INFO_FACING, {static_cast<MUINT8>(s.facing)});
    putText(m, COM_KELO_CHI_OVERRIDE_CAMERATYPE, s.cameraType);
    putText(m, KELO_CAMERA_COMPOSITION, s.cameraComposition);
    put<MUINT8>(m, MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, {static_cast<MUINT8>(s.colorFilter)});
    put<NSCam::MRational>(m, MTK_CONTROL_AE_COMPENSATION_STEP, {s.aeCompensationStep});
    // Two items in fixed order, minimum first.
    put<MINT32>(m, MTK_CONTROL_AE_COMPENSATION_RANGE, {s.aeCompensationMin, s.aeCompensationMax});
    return m;
}

// Sensors are added by sensor id, logical cameras by device id. The logical back camera carries
// the wide sensor's metadata unchanged.
void registerStaticMetadata() {
    for (const auto& s : sensors())
        NSCam::NSMetadataProviderManager::add(s.id, NSCam::IMetadataProvider::create(s.id, staticMetadata(s)));
    if (const SimSensor* wide = sensor(kBackWide))
        NSCam::NSMetadataProviderManager::addByDeviceId(
            kLogicalBack, NSCam::IMetadataProvider::create(kLogicalBack, staticMetadata(*wide)));
    if (const SimSensor* wide = sensor(kBackWide)) {
        NSCam::IMetadata dual = staticMetadata(*wide);
        // staticMetadata has already stored the wide sensor's composition under this tag; the
        // update gives the dual camera its own text.
        putText(dual, KELO_CAMERA_COMPOSITION, "back_dual_wide_ultrawide");
        NSCam::NSMetadataProviderManager::addByDeviceId(kLogicalDual,
                                                        NSCam::IMetadataProvider::create(kLogicalDual, dual));
    }
}

}  // namespace camsim
