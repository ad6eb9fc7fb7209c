// The exposure plan of a burst, asked of the HAL's ISP and 3A on the burst's
// first negotiation. Lines carry the member's tag and word; the plan's lines
// name the operation as the members know it.
#include "multiframe/CaptureBracketing.h"

#include <NS3Av3/IHalISP.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "keloalgo/HalObjects.h"
#include "keloalgo/Saturate.h"
#include "multiframe/BurstProvider.h"

#include "multiframe/BurstLog.h"

// Lines of the plan carry the operation's name.
#define PLAN_FN_ "getCurrentCaptureParam"
// The ## before __VA_ARGS__ drops the comma when a line has no arguments, as in the 3A failure
// line without the member's text.
#define PLAN_LOGD(fmt, ...) MY_LOGD_AS(PLAN_FN_, fmt, ##__VA_ARGS__)
#define PLAN_LOGE(fmt, ...) MY_LOGE_AS(PLAN_FN_, fmt, ##__VA_ARGS__)

namespace kelo {
namespace mf {

using NSCam::SNS::SNSCaptureParam;

// The memset also clears the reserved word and the padding, so the 3A gets a record with no stray
// bytes. The nonzero LTM flag means the frame does not bypass LTM.
SNSCaptureParam freshCaptureParam() {
    SNSCaptureParam p;
    std::memset(&p, 0, sizeof(p));
    p.ltmFlag = 0xff;
    return p;
}

// The reply is a 32-bit count followed by 16 floats, 68 bytes in all. The count is returned as
// received, possibly above 16 or below 1, so the caller has to limit it before using it as an
// index.
MINT32 BurstProvider::queryCustomEV(NS3Av3::IHal3A& hal3A, MINT32 mode, float (&evs)[kMaxPlanFrames]) {
    unsigned char reply[4 + 4 * kMaxPlanFrames];
    // Zeroed first, so a call that fills nothing reads as count 0, which buildCapturePlan refuses
    // unless a count is forced.
    std::memset(reply, 0, sizeof(reply));
    MINT32 m = mode;
    hal3A.send3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, reinterpret_cast<MINTPTR>(&m),
                     reinterpret_cast<MINTPTR>(reply));
    MINT32 count = 0;
    std::memcpy(&count, reply, sizeof(count));
    // evs is a reference to an array, so sizeof gives all 64 bytes and not the size of a pointer;
    // the whole table is copied whatever the count says.
    std::memcpy(evs, reply + 4, sizeof(evs));
    return count;
}

// Gives 0 for an index outside the burst or outside mFrameEV. Both limits are needed because a
// forced count can be larger than the EV store.
float BurstProvider::planEV(int i) const {
    if (i < 0 || i >= mFrameCount || i >= static_cast<int>(mFrameEV.size())) return 0.f;
    return mFrameEV[static_cast<size_t>(i)];
}

// Converts an EV to a number of compensation steps: EV -2 with a step of 0.5 gives -4. On false,
// *out is not written, so the caller must not use it.
bool BurstProvider::evToCompensation(float ev, MINT32* out) const {
    // A zero, negative, NaN or infinite step becomes NAN here, and a non-finite EV gives a
    // non-finite quotient, so the one test below catches every case before the integer conversion.
    const float q = mfExpCompStep > 0.f && std::isfinite(mfExpCompStep) ? ev / mfExpCompStep : NAN;
    if (!std::isfinite(q)) {
        MY_LOGE("%s no usable AE compensation step (%d/%d): the frame's EV %f is not sent", mTraits.text,
                mAECompensationStep.numerator, mAECompensationStep.denominator, static_cast<double>(ev));
        return false;
    }
    *out = saturateToInt32(q);
    return true;
}

// The last line prints the flag inverted: ltmFlag 0 shows as bypassLTM 1, and the 0xff of a fresh
// record as 0.
void BurstProvider::dumpCaptureParam(const SNSCaptureParam& p, const char* title) const {
    MY_LOGD("========= %s =========", title);
    MY_LOGD("u4ExposureMode  (%u)", p.u4ExposureMode);
    MY_LOGD("u4Eposuretime   (%u)", p.u4Eposuretime);
    MY_LOGD("u4AfeGain       (%u)", p.u4AfeGain);
    MY_LOGD("u4IspGain       (%u)", p.u4IspGain);
    MY_LOGD("u4RealISO       (%u)", p.u4RealISO);
    MY_LOGD("u4FlareGain     (%u)", p.u4FlareGain);
    MY_LOGD("u4FlareOffset   (%u)", p.u4FlareOffset);
    MY_LOGD("i4LightValue_x10(%d)", p.i4LightValue_x10);
    MY_LOGD("bypassLTM       (%d)", p.ltmFlag == 0 ? 1 : 0);
}

// Runs the plan in a fixed order: black level, shading, frame count, exposure, per-frame records,
// delay frame, parameter block. mFrameCount is set only on the paths that return true, but
// mBlackLevel and mShadingGain may already hold new values when it returns false.
bool BurstProvider::buildCapturePlan(const PlanOptions& o, MINT32 sensorId, bool useFrontGrab) {
    const char* T = mTraits.text;
    // 1-2: the sensor's optical black offsets.
    HalObject<NS3Av3::IHalISP> isp(nullptr, o.ispUser);
    // Without an ISP user name no ISP object is created and mBlackLevel keeps its values. The
    // holder is declared outside this block, so the ISP object lives until the method returns.
    if (o.ispUser) {
        isp = createHalISP(sensorId, o.ispUser);
        if (!isp) {
            PLAN_LOGE("%s create pHalISP instance failed", T);
            return false;
        }
        MINT32 ob[4] = {0, 0, 0, 0};
        isp->sendIspCtrl(NS3Av3::EISPCtrl_GetOBOffset, reinterpret_cast<MINTPTR>(ob), 0);
        PLAN_LOGD("%s EISPCtrl_GetOBOffset pOBOffset(%d, %d, %d, %d)", T, ob[0], ob[1], ob[2], ob[3]);
        // A byte copy sized by the destination, so mBlackLevel may not grow beyond the 16 bytes of
        // ob.
        std::memcpy(mBlackLevel, ob, sizeof(mBlackLevel));
        PLAN_LOGD("%s mBlackLevel(%d, %d, %d, %d)", T, mBlackLevel[0], mBlackLevel[1], mBlackLevel[2],
                  mBlackLevel[3]);
    }
    // 3
    auto hal3A = createHal3A(sensorId, o.hal3AUser);
    if (!hal3A) {
        if (o.textIn3AFailure)
            PLAN_LOGE("%s create IHal3A instance failed", T);
        else
            PLAN_LOGE("create IHal3A instance failed");
        return false;
    }
    // 4: taken and released at once; it guards nothing.
    {
        static std::mutex __locker;
        std::lock_guard<std::mutex> l(__locker);
    }
    // 5-7: lens shading, channel 0 of every grid cell into element [r][c][1].
    if (o.shading != PlanShading::None) {
        std::memset(mShadingScratch, 0, sizeof(mShadingScratch));
        // Columns come first: the 3A is handed {17, 13}.
        MINT32 grid[2] = {kShadingCols, kShadingRows};
        hal3A->send3ACtrl(NS3Av3::E3ACtrl_GetShadingGainTbl, reinterpret_cast<MINTPTR>(grid),
                          reinterpret_cast<MINTPTR>(mShadingScratch));
        // The 3A's table is the default, and a built-in one replaces it only when a row's key
        // occurs in the driver name.
        const float* table = mShadingScratch;
        if (o.shading == PlanShading::Table3AOrBuiltin) {
            const char* name = sensorDriverName(sensorId);
            PLAN_LOGE("get sensor name in sns: sensor:%s, sensorId: %d, table_count=%zu ", name ? name : "(none)",
                      sensorId, o.builtinRows);
            if (!name) PLAN_LOGE("%s no sensor driver name: no row matches, the 3A table is used", T);
            // The first matching row wins, so a key that is part of a longer key must stand after
            // it in the table. The name test in the condition keeps strstr from getting a null
            // pointer.
            for (size_t k = 0; name && k < o.builtinRows; ++k) {
                // A key may fill all 56 bytes with no terminator, so it is copied into a buffer
                // one byte longer and closed there.
                char key[sizeof(o.builtin[k].key) + 1];
                std::memcpy(key, o.builtin[k].key, sizeof(o.builtin[k].key));
                key[sizeof(o.builtin[k].key)] = '\0';
                // An empty key is skipped because strstr finds an empty string in every name.
                if (key[0] && o.builtin[k].table && std::strstr(name, key)) {
                    table = o.builtin[k].table;
                    PLAN_LOGD("sns: get shadetable for %s  sns mode", name);
                    break;
                }
            }
        }
        for (int r = 0; r < kShadingRows; ++r) {
            const float* row = table + kShadingRowFloats * r;
            if (o.shading == PlanShading::FourPlanes) {
                // Each row of 68 floats has two halves of 34, each holding 17 pairs: k / 2 picks
                // the half and k % 2 the place in the pair. For k=3, r=1, c=2 the source is row[34
                // + 4 + 1] = row[39] and the target 3 * 221 + 17 + 2 = 682. The last target is
                // 883, the end of the 884 floats.
                const int plane = kShadingRows * kShadingCols;
                for (int k = 0; k < 4; ++k)
                    for (int c = 0; c < kShadingCols; ++c)
                        mShadingGain[k * plane + r * kShadingCols + c] = row[34 * (k / 2) + 2 * c + (k % 2)];
            } else {
                // Cells are four floats apart and only the second is written; r=1, c=2 takes
                // row[4] into element 19 * 4 + 1 = 77.
                for (int c = 0; c < kShadingCols; ++c) mShadingGain[(r * kShadingCols + c) * 4 + 1] = row[2 * c];
            }
            PLAN_LOGD("%s E3ACtrl_GetShadingGainTbl:[%d]  (%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f)", T,
                      r * 4, row[0], row[2], row[4], row[6], row[8], row[10], row[12], row[14], row[16], row[18],
                      row[20], row[22], row[24], row[26], row[28], row[30], row[32]);
        }
    }
    // The member gets the 3A object created above, so this has to come after its null check. The
    // records are cleared so that none of an earlier burst stays beside the new count.
    if (o.countFromMember) {
        int32_t count = 0;
        if (!planFrameCount(hal3A.get(), sensorId, &count)) return false;
        m_CurrentCapParams.clear();
        mFrameCount = count;
        return true;
    }
    // 8: the frame count and the EVs.
    float evs[kMaxPlanFrames];
    const MINT32 replyCount = queryCustomEV(*hal3A.get(), o.evMode, evs);
    PLAN_LOGD("%s E3ACtrl_GetKELOCustomEVSetting frames num(%d)", T, replyCount);
    // The smaller of the member's cap, the 16 reply entries and the 3A's count wins: a reply of 20
    // with evCap 8 gives 8 frames.
    int cap = o.evCap < kMaxPlanFrames ? o.evCap : kMaxPlanFrames;
    int count = replyCount < cap ? replyCount : cap;
    // A forced count replaces the result of both limits, so it may exceed 16; a forced 0 is
    // refused by the check below.
    if (o.forcedCount >= 0) count = o.forcedCount;
    if (count < 1) {
        PLAN_LOGE("%s the 3A plans %d frames: no burst", T, replyCount);
        return false;
    }
    // 9: the current exposure.
    SNSCaptureParam exposure = freshCaptureParam();
    // The current exposure is the base for the SameExposure and EvCapture records and for the
    // logged delay frame, so it is fetched before them.
    hal3A->send3ACtrl(NS3Av3::E3ACtrl_GetExposureParam, reinterpret_cast<MINTPTR>(&exposure), 0);
    // Stored even when it isn't asked for, so a single frame or a burst without front grab resets
    // the number of an earlier burst to 0.
    MUINT32 delayed = 0;
    if (count > 1 && useFrontGrab)
        hal3A->send3ACtrl(NS3Av3::E3ACtrl_GetDelayedFrameCount, reinterpret_cast<MINTPTR>(&delayed), 0);
    mDelayedFrameCount = delayed;
    PLAN_LOGD("%s input frames(%d) delayed frames(%u)", T, count, delayed);
    dumpCaptureParam(exposure, "Original ExposureParam");
    // 10: per-frame EVs and records.
    m_CurrentCapParams.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Frames past the 16 reply entries, possible only with a forced count, get EV 0.
        const float ev = i < kMaxPlanFrames ? evs[i] : 0.f;
        // An EV beyond the size of mFrameEV is not kept, and planEV then answers 0, but the frame
        // still gets its record.
        if (i < static_cast<int>(mFrameEV.size())) mFrameEV[static_cast<size_t>(i)] = ev;
        SNSCaptureParam& rec = m_CurrentCapParams[static_cast<size_t>(i)];
        switch (o.records) {
            case PlanRecords::SameExposure:
                rec = exposure;
                break;
            case PlanRecords::Zero:
                // Needed because resize keeps the elements of an earlier burst. The LTM flag is 0
                // here too, unlike in a fresh record.
                std::memset(&rec, 0, sizeof(rec));
                break;
            case PlanRecords::EvCapture: {
                const float milli = ev * 1000.f;
                // The EV travels in thousandths and by value in the pointer-sized argument: -1.5
                // is sent as -1500. Saturation keeps a huge value within 32 bits, and a non-finite
                // one is sent as 0.
                const MINT64 arg = std::isfinite(milli) ? static_cast<MINT64>(saturateToInt32(milli)) : 0;
                NS3Av3::EvCaptureReply_T reply;
                std::memset(&reply, 0, sizeof(reply));
                hal3A->send3ACtrl(NS3Av3::E3ACtrl_GetEvCapture, static_cast<MINTPTR>(arg),
                                  reinterpret_cast<MINTPTR>(&reply));
                // The reply supplies only exposure time and the two gains; ISO, flare and light
                // value stay those of the current exposure. The copy must come first or it would
                // overwrite the three.
                rec = exposure;
                rec.u4Eposuretime = reply.u4Eposuretime;
                rec.u4AfeGain = reply.u4AfeGain;
                rec.u4IspGain = reply.u4IspGain;
                rec.ltmFlag = 0;
                PLAN_LOGD("%s E3ACtrl_GetEvCapture: i=%d, ev(%f), shutter(%ld), AfeGain(%d), IspGain(%d)", T, i,
                          static_cast<double>(ev), static_cast<long>(rec.u4Eposuretime),
                          static_cast<int>(rec.u4AfeGain), static_cast<int>(rec.u4IspGain));
                char title[48];
                std::snprintf(title, sizeof(title), "Modified ExposureParam[%d]", i);
                dumpCaptureParam(rec, title);
                break;
            }
        }
    }
    // 11: the delay frame's exposure, logged.
    if (o.delayFrame) {
        // The reply is read as raw bytes at fixed offsets; memcpy avoids any alignment demand on
        // the byte buffer. Only the local copy is changed, so this block has no effect on the
        // plan.
        unsigned char d[88];
        std::memset(d, 0, sizeof(d));
        hal3A->send3ACtrl(NS3Av3::E3ACtrl_GetDelayFrameParam, reinterpret_cast<MINTPTR>(d), 0);
        SNSCaptureParam delay = exposure;
        std::memcpy(&delay.u4Eposuretime, d + 16, 4);
        std::memcpy(&delay.u4AfeGain, d + 20, 4);
        std::memcpy(&delay.u4IspGain, d + 24, 4);
        std::memcpy(&delay.u4RealISO, d + 28, 4);
        std::memcpy(&delay.i4LightValue_x10, d + 52, 4);
        MINT16 flareOffset, flareGain;
        std::memcpy(&flareOffset, d + 56, 2);
        std::memcpy(&flareGain, d + 58, 2);
        // Going through a signed 32-bit value keeps the sign bits of the 16-bit field: -16 becomes
        // 0xFFFFFFF0, not 0x0000FFF0.
        delay.u4FlareOffset = static_cast<MUINT32>(static_cast<MINT32>(flareOffset));
        delay.u4FlareGain = static_cast<MUINT32>(static_cast<MINT32>(flareGain));
        dumpCaptureParam(delay, "DelayFrame");
    }
    // 12-13
    mFrameCount = count;
    // Overwrites the whole block, so values a member sets in mParams must be written after this
    // call. If the library has no block, the plan still succeeds with the old values.
    if (o.refreshBlock) {
        const CameraAlgoParams* lib = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(pipelineCameraId);
        if (lib && mParams)
            std::memcpy(static_cast<void*>(mParams), lib, sizeof(CameraAlgoParams));
        else
            PLAN_LOGE("%s no parameter block of instance %d: the block keeps its values", T, pipelineCameraId);
    }
    // 14: the 3A and ISP objects go with their scopes, each with its creation name.
    return true;
}

}  // namespace mf
}  // namespace kelo
