#pragma once
// The HAL's ISP control of one sensor; created and destroyed like the 3A
// (NS3Av3/IHal3A.h), through module 0x10002.
#include <NSCam/MTypes.h>
#include <NSCam/module/ModuleFactory.h>

namespace NS3Av3 {

enum EISPCtrl_T : MUINT32 {
    EISPCtrl_GetOBOffset = 4,  // arg1 MINT32[4] black offsets
};

class IHalISP {
public:
    virtual MINT32 sendIspCtrl(EISPCtrl_T cmd, MINTPTR arg1, MINTPTR arg2) = 0;
    virtual void destroyInstance(const char* userName) = 0;

protected:
    virtual ~IHalISP() = default;
};

typedef IHalISP* (*HalISPFactory_T)(MINT32 sensorIdx, const char* userName);

inline IHalISP* MAKE_HalISP(MINT32 sensorIdx, const char* userName) {
    auto f = reinterpret_cast<HalISPFactory_T>(getMtkcamModuleFactory(MODULE_ID_AAA_HAL_ISP));
    return f ? f(sensorIdx, userName) : nullptr;
}

}  // namespace NS3Av3
