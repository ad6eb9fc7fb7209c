#pragma once
// The HAL's list of the device's sensors (module 0x30001).
#include <NSCam/MTypes.h>
#include <NSCam/module/ModuleFactory.h>

namespace NSCam {

class IHalSensorList {
public:
    virtual MUINT32 queryNumberOfSensors() const = 0;
    // The sensor's driver name; null when the sensor is unknown or unnamed.
    virtual const char* queryDriverName(MUINT32 sensorIdx) const = 0;

protected:
    virtual ~IHalSensorList() = default;
};

typedef IHalSensorList* (*HalSensorListFactory_T)();

// The process-wide list; null when the module is not available.
inline IHalSensorList* MAKE_HalSensorList() {
    auto f = reinterpret_cast<HalSensorListFactory_T>(getMtkcamModuleFactory(MODULE_ID_DRV_HAL_SENSORLIST));
    return f ? f() : nullptr;
}

}  // namespace NSCam
