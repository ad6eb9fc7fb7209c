#pragma once
// The HAL's module factory: one entry point that hands out the factory of a
// platform module by its id. The caller casts the result to the module's own
// factory type (see NS3Av3/IHal3A.h, NS3Av3/IHalISP.h, NSCam/IHalSensorList.h).
#include <NSCam/MTypes.h>

enum : MUINT32 {
    MODULE_ID_DRV_HAL_SENSOR = 0x1,  // the sensor list as the sensor-command path reaches it
    MODULE_ID_AAA_HAL_3A = 0x10001,
    MODULE_ID_AAA_HAL_ISP = 0x10002,
    MODULE_ID_DRV_HAL_SENSORLIST = 0x30001,
};

// Null for a module the HAL does not have.
extern "C" void* getMtkcamModuleFactory(MUINT32 moduleId);
