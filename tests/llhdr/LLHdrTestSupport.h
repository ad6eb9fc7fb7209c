#pragma once
// What the low-light HDR tests share: the current exposure the scripted 3A
// reports, with every field set so that a record that loses one shows it, and
// the scripted 3A and ISP of a burst's plan.
#include <NS3Av3/IHal3A.h>
#include <NS3Av3/IHalISP.h>
#include <camhal_testing/Hal3A.h>

#include <vector>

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

// The plan's answers for any sensor: `evCount` EVs from `evs` (the mode asked
// for into `mode` when given), the current exposure above, the exposure of an
// EV as 40000 + EV x 1000 (so each frame's is its own) with fixed gains, black
// offsets 64..67, and a shading table whose channel-0 gain of cell (r, c) is
// 1 + (17r + c) / 100.
inline void scriptPlan(MINT32 evCount, const std::vector<float>& evs, MINT32* mode = nullptr) {
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, camhal::reply::customEV(evCount, evs, mode));
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetExposureParam, camhal::reply::exposure(currentExposure()));
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetEvCapture, camhal::reply::evCapture([](MINT64 ev1000) {
                             camhal::reply::EvExposure e;
                             e.exposureTime = static_cast<MUINT32>(40000 + ev1000);
                             e.afeGain = 2048;
                             e.ispGain = 6144;
                             return e;
                         }));
    camhal::scriptIspCtrl(NS3Av3::EISPCtrl_GetOBOffset, camhal::reply::obOffset(64, 65, 66, 67));
    std::vector<float> table(884, 0.000001f);
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 17; ++c) table[size_t(68 * r + 2 * c)] = 1.0f + 0.01f * float(r * 17 + c);
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetShadingGainTbl, camhal::reply::shadingTable(table));
}

}  // namespace llhdrtest
