#pragma once
// What the low-light HDR tests share: the current exposure the scripted 3A
// reports, with every field set so that a record that loses one shows it.
#include <NS3Av3/IHal3A.h>

namespace llhdrtest {

inline NS3Av3::CaptureParam_T currentExposure() {
    NS3Av3::CaptureParam_T c{};
    c.u4ExposureMode = 1;
    c.u4Eposuretime = 10000;
    c.u4AfeGain = 1024;
    c.u4IspGain = 4096;
    c.u4RealISO = 400;
    c.u4FlareOffset = 7;
    c.u4FlareGain = 8;
    c.i4LightValue_x10 = 55;
    c.u4Reserved32 = 9;
    return c;
}

}  // namespace llhdrtest
