#pragma once
// The HAL's 3A of one sensor. An object is created for one operation under a
// user name and destroyed at its end with the same name:
//
//   NS3Av3::IHal3A* p = NS3Av3::MAKE_Hal3A(sensorId, "X provider");
//   if (p) { p->send3ACtrl(NS3Av3::E3ACtrl_GetExposureParam, (MINTPTR)&rec, 0);
//            p->destroyInstance("X provider"); }
//
// Commands this header has no name for are sent as static_cast<E3ACtrl_T>(n).
#include <NSCam/MTypes.h>
#include <NSCam/module/ModuleFactory.h>

#include <cstddef>

namespace NS3Av3 {

enum E3ACtrl_T : MUINT32 {
    E3ACtrl_GetShadingGainTbl = 8,          // arg1 MINT32[2] {columns, rows}, arg2 float table
    E3ACtrl_GetExposureParam = 0x285,       // arg1 capture record (CaptureParam_T first)
    E3ACtrl_GetDelayFrameParam = 0x289,     // arg1 88-byte delay-frame record
    E3ACtrl_GetEvCapture = 0x28a,           // arg1 EV x 1000 by value, arg2 reply record
    E3ACtrl_GetDelayedFrameCount = 0x28c,   // arg1 MUINT32*
    E3ACtrl_GetKELOCustomEVSetting = 0x29b, // arg1 MINT32* mode, arg2 68-byte count + 16 EVs
};

// The 3A's capture parameter record.
struct CaptureParam_T {
    MUINT32 u4ExposureMode;
    MUINT32 u4Eposuretime;
    MUINT32 u4AfeGain;
    MUINT32 u4IspGain;
    MUINT32 u4RealISO;
    MUINT32 u4FlareOffset;
    MUINT32 u4FlareGain;
    MINT32 i4LightValue_x10;
    MUINT32 u4Reserved32;  // the HAL's
};
static_assert(sizeof(CaptureParam_T) == 36, "CaptureParam_T is 36 bytes");
static_assert(offsetof(CaptureParam_T, i4LightValue_x10) == 28, "light value at 28");

// Reply of E3ACtrl_GetEvCapture (arg2): the exposure the 3A would use for
// one EV. The caller zeroes the whole record first; the 3A writes the three
// fields at 8, 12 and 16 and never more than sizeof(EvCaptureReply_T) bytes.
struct EvCaptureReply_T {
    MUINT32 u4Reserved0;
    MUINT32 u4Reserved4;
    MUINT32 u4Eposuretime;  // 8: exposure time
    MUINT32 u4AfeGain;      // 12: sensor gain
    MUINT32 u4IspGain;      // 16: ISP gain
    MUINT32 u4Reserved20[3];
};
static_assert(sizeof(EvCaptureReply_T) == 32, "EV capture reply is 32 bytes");
static_assert(offsetof(EvCaptureReply_T, u4Eposuretime) == 8, "exposure time at 8");
static_assert(offsetof(EvCaptureReply_T, u4AfeGain) == 12, "AFE gain at 12");
static_assert(offsetof(EvCaptureReply_T, u4IspGain) == 16, "ISP gain at 16");

// Sent when an HDR burst is complete; both arguments 0.
constexpr MUINT32 E3ACtrl_HdrBurstDone = 0x200;

class IHal3A {
public:
    // Runs a control command; what arg1 and arg2 point to is the command's.
    virtual MINT32 send3ACtrl(E3ACtrl_T cmd, MINTPTR arg1, MINTPTR arg2) = 0;
    // Ends the object; `userName` is the one it was created with.
    virtual void destroyInstance(const char* userName) = 0;

protected:
    virtual ~IHal3A() = default;
};

// The factory module 0x10001 hands out.
typedef IHal3A* (*Hal3AFactory_T)(MINT32 sensorIdx, const char* userName);

// Null when the module or the sensor's 3A is not available.
inline IHal3A* MAKE_Hal3A(MINT32 sensorIdx, const char* userName) {
    auto f = reinterpret_cast<Hal3AFactory_T>(getMtkcamModuleFactory(MODULE_ID_AAA_HAL_3A));
    return f ? f(sensorIdx, userName) : nullptr;
}

}  // namespace NS3Av3
