#pragma once
// The HAL's static characteristics: one provider per sensor id and one per
// logical device id, filled when the HAL opens its cameras.
#include <NSCam/IMetadata.h>
#include <NSCam/MTypes.h>
#include <utils/StrongPointer.h>

namespace NSCam {

class IMetadataProvider {
public:
    virtual ~IMetadataProvider() = default;
    // A provider holding `staticMeta` for the sensor or device `id`.
    static android::sp<IMetadataProvider> create(MINT32 id, const IMetadata& staticMeta);

    virtual MINT32 getOpenId() const = 0;
    virtual const IMetadata& getMtkStaticCharacteristics() const = 0;
};

class NSMetadataProviderManager {
public:
    // Null when nothing is known for the id.
    static android::sp<IMetadataProvider> valueFor(MINT32 sensorId);
    static android::sp<IMetadataProvider> valueForByDeviceId(MINT32 deviceId);

    // Filled by the HAL when it opens its cameras; a null provider removes the id.
    static void add(MINT32 sensorId, const android::sp<IMetadataProvider>& provider);
    static void addByDeviceId(MINT32 deviceId, const android::sp<IMetadataProvider>& provider);
    static void clear();
};

}  // namespace NSCam
