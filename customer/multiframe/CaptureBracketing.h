#pragma once
// The exposure plan of a bracketed burst: the HAL records exchanged with the
// 3A and the member's choices (BurstProvider::buildCapturePlan).
#include <NS3Av3/IHal3A.h>
#include <NSCam/MTypes.h>

#include <cstddef>

namespace NSCam {
namespace SNS {

// The 3A's capture record followed by the LTM flag (0: the frame bypasses LTM).
struct SNSCaptureParam {
    MUINT32 u4ExposureMode;
    MUINT32 u4Eposuretime;
    MUINT32 u4AfeGain;
    MUINT32 u4IspGain;
    MUINT32 u4RealISO;
    MUINT32 u4FlareOffset;
    MUINT32 u4FlareGain;
    MINT32 i4LightValue_x10;
    MUINT32 u4Reserved32;
    MUINT8 ltmFlag;
    MUINT8 pad[3];
};
static_assert(sizeof(SNSCaptureParam) == 40, "SNSCaptureParam is 40 bytes");
static_assert(offsetof(SNSCaptureParam, u4Eposuretime) == 4, "exposure time at 4");
static_assert(offsetof(SNSCaptureParam, u4FlareOffset) == 20, "flare offset at 20");
static_assert(offsetof(SNSCaptureParam, i4LightValue_x10) == 28, "light value at 28");
static_assert(offsetof(SNSCaptureParam, ltmFlag) == 36, "LTM flag at 36");
static_assert(sizeof(NS3Av3::CaptureParam_T) <= offsetof(SNSCaptureParam, ltmFlag), "3A record first");

}  // namespace SNS
}  // namespace NSCam

namespace kelo {
namespace mf {

constexpr int kMaxPlanFrames = 16;        // EV entries the 3A's reply carries
constexpr size_t kShadingFloats = 884;    // 13 rows x 68 floats
constexpr int kShadingRows = 13, kShadingCols = 17, kShadingRowFloats = 68;

// A record as handed to the 3A for filling: zero, LTM flag 0xff.
NSCam::SNS::SNSCaptureParam freshCaptureParam();

// One built-in shading table row: a driver-name key and its table.
struct ShadeTableRow {
    char key[56];
    const float* table;  // kShadingFloats floats
};
static_assert(sizeof(ShadeTableRow) == 64, "a table row is 64 bytes");

// FourPlanes: the 3A table de-interleaved into channels 0..3, one 13 x 17
// plane after the other (the others keep channel 0 in element [r][c][1]).
enum class PlanShading { None, Table3A, Table3AOrBuiltin, FourPlanes };
enum class PlanRecords { SameExposure, EvCapture, Zero };

struct PlanOptions {
    const char* ispUser = nullptr;      // null: no black offsets asked (no ISP object)
    const char* hal3AUser = nullptr;
    bool textIn3AFailure = true;        // "<text> create IHal3A instance failed"
    PlanShading shading = PlanShading::Table3A;
    const ShadeTableRow* builtin = nullptr;  // for Table3AOrBuiltin
    size_t builtinRows = 0;
    MINT32 evMode = 3;                  // E3ACtrl_GetKELOCustomEVSetting mode
    int evCap = kMaxPlanFrames;
    int forcedCount = -1;               // >= 0: the count whatever the reply (night raw14)
    PlanRecords records = PlanRecords::SameExposure;
    bool delayFrame = true;
    bool refreshBlock = true;
    // The member's planFrameCount gives the count after the shading: no EV
    // setting, no per-frame records, no delay frame, no block refresh.
    bool countFromMember = false;
};

}  // namespace mf
}  // namespace kelo
