#pragma once
// The HAL's list of the device's sensors (module 0x30001).
#include <NSCam/MTypes.h>
#include <NSCam/module/ModuleFactory.h>

namespace NSCam {

// Commands of IHalSensor::sendCommand.
enum : MUINTPTR {
    // arg1 MINT32* buffer type (0), arg2 MUINTPTR* buffer address, arg3 size_t*
    // buffer size in, reply size out: the sensor's remosaic calibration data.
    SENSOR_CMD_GET_REMOSAIC_CALIBRATION = 0x4014,
};

// One sensor's driver, created for one operation under a user name and
// destroyed at its end with the same name.
class IHalSensor {
public:
    // `sensorDevIdx` is the list's device index of the sensor; what the
    // arguments point to is the command's. 0 on success.
    virtual MINT sendCommand(MUINT32 sensorDevIdx, MUINTPTR cmd, MUINTPTR arg1, MUINTPTR arg2, MUINTPTR arg3) = 0;
    virtual void destroyInstance(const char* userName) = 0;

protected:
    virtual ~IHalSensor() = default;
};

class IHalSensorList {
public:
    virtual MUINT32 queryNumberOfSensors() const = 0;
    // The sensor's driver name; null when the sensor is unknown or unnamed.
    virtual const char* queryDriverName(MUINT32 sensorIdx) const = 0;
    // The driver of one sensor; null when it cannot be had.
    virtual IHalSensor* createSensor(const char* userName, MUINT32 sensorIdx) = 0;
    // The device index that sensor commands address the sensor with.
    virtual MUINT32 querySensorDevIdx(MUINT32 sensorIdx) const = 0;

protected:
    virtual ~IHalSensorList() = default;
};

typedef IHalSensorList* (*HalSensorListFactory_T)();

// The process-wide list; null when the module is not available.
inline IHalSensorList* MAKE_HalSensorList() {
    auto f = reinterpret_cast<HalSensorListFactory_T>(getMtkcamModuleFactory(MODULE_ID_DRV_HAL_SENSORLIST));
    return f ? f() : nullptr;
}

// The list through the module the sensor-command path uses (module 1).
inline IHalSensorList* MAKE_HalSensorListForCommands() {
    auto f = reinterpret_cast<HalSensorListFactory_T>(getMtkcamModuleFactory(MODULE_ID_DRV_HAL_SENSOR));
    return f ? f() : nullptr;
}

}  // namespace NSCam
