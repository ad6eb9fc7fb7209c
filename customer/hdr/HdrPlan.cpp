// The HDR member's exposure plan: frame count and EVs from the 3A's HDR
// setting, the delayed frames, zero per-frame records, the library's block.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "hdr/KeloHDRImpl.h"
#include "hdr/KeloHDRLog.h"
#include "keloalgo/HalObjects.h"

using NS3Av3::CaptureParam_T;
namespace hdr = kelo::hdr;

namespace {

constexpr MINT32 kHdrEvMode = 1;

// The 3A's exposure record with the LTM flag that follows it.
struct ExposureRecord {
    // The 3A fills this record through a raw address, so the order and size of the fields must not
    // change; the assertion below guards the size.
    CaptureParam_T param;
    MUINT8 ltm;  // 0: the frame bypasses LTM
    MUINT8 pad[3];
};
static_assert(sizeof(ExposureRecord) == 40, "exposure record is 40 bytes");

// The custom EV setting reply: count, then 16 EVs.
struct EvSettingReply {
    MINT32 count;
    float ev[16];
};
// 4 bytes of count plus 16 floats of 4 bytes.
static_assert(sizeof(EvSettingReply) == 68, "EV setting reply is 68 bytes");

}  // namespace


// Members are written only after the 3A has been reached and the frame count accepted, so a false
// return leaves the previous plan as it was.
bool KeloHDRProviderImpl::getCurrentCaptureParam(int sensorId, bool useFrontGrab, int flicker) {
    (void)flicker;
    kelo::HalObject<NS3Av3::IHal3A> hal3A = kelo::createHal3A(sensorId, "HDR provider");
    if (!hal3A) {
        MY_LOGE("create IHal3A instance failed");
        return false;
    }
    {
        static std::mutex __locker;
        std::lock_guard<std::mutex> g(__locker);
    }

    EvSettingReply ev;
    // Zeroed first, so a reply the 3A does not fill reads as 0 frames and is refused below.
    std::memset(&ev, 0, sizeof(ev));
    MINT32 mode = kHdrEvMode;
    hal3A->send3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, reinterpret_cast<MINTPTR>(&mode),
                      reinterpret_cast<MINTPTR>(&ev));
    MY_LOGD("HDR E3ACtrl_GetKELOCustomEVSetting frames num(%d)", ev.count);
    // The reply has room for 16 EVs but the plan for six, so a count of 8 becomes 6. Zero and
    // negative counts pass through min unchanged and fail the next check.
    const int count = std::min<int>(ev.count, hdr::kMaxFrames);
    if (count < 1) {
        MY_LOGE("HDR E3ACtrl_GetKELOCustomEVSetting gave %d frames: no burst to plan", ev.count);
        return false;
    }

    ExposureRecord exposure;
    std::memset(&exposure, 0, sizeof(exposure));
    // Preset to a nonzero value, so the bypass is logged only if the 3A really writes 0.
    exposure.ltm = 0xff;
    hal3A->send3ACtrl(NS3Av3::E3ACtrl_GetExposureParam, reinterpret_cast<MINTPTR>(&exposure), 0);
    MUINT32 delayed = 0;
    // A single frame, or a burst without front grab, keeps 0 delayed frames.
    if (count > 1 && useFrontGrab)
        hal3A->send3ACtrl(NS3Av3::E3ACtrl_GetDelayedFrameCount, reinterpret_cast<MINTPTR>(&delayed), 0);
    MY_LOGD("HDR input frames(%d) delayed frames(%u)", count, delayed);
    // These values are only logged; the per-frame records stored below start from zero.
    const CaptureParam_T& p = exposure.param;
    MY_LOGD("========= %s =========", "Original ExposureParam");
    MY_LOGD("u4ExposureMode  (%u)", p.u4ExposureMode);
    MY_LOGD("u4Eposuretime   (%u)", p.u4Eposuretime);
    MY_LOGD("u4AfeGain       (%u)", p.u4AfeGain);
    MY_LOGD("u4IspGain       (%u)", p.u4IspGain);
    MY_LOGD("u4RealISO       (%u)", p.u4RealISO);
    MY_LOGD("u4FlareGain     (%u)", p.u4FlareGain);
    MY_LOGD("u4FlareOffset   (%u)", p.u4FlareOffset);
    MY_LOGD("i4LightValue_x10(%d)", p.i4LightValue_x10);
    MY_LOGD("bypassLTM       (%d)", exposure.ltm == 0 ? 1 : 0);

    // All six entries are written, so a burst of 3 after one of 6 leaves no old EVs in the last
    // three.
    for (int i = 0; i < hdr::kMaxFrames; ++i) mFrameEV[i] = i < count ? ev.ev[i] : 0.0f;
    m_CurrentCapParams.assign(static_cast<size_t>(count), CaptureParam_T{});
    mDelayedFrameCount = delayed;
    mFrameCount = count;

    // The burst works on its own copy of the library's block. A missing block or destination does
    // not fail the plan, whose frame count and EVs are already stored.
    const CameraAlgoParams* lib = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(pipelineCameraId);
    if (lib && mParams)
        std::memcpy(mParams, lib, sizeof(CameraAlgoParams));
    else
        MY_LOGE("HDR get_algo_params(%d) gave no block: the burst keeps the previous one", pipelineCameraId);
    return true;
}
