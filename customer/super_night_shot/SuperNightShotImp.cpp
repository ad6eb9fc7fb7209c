// The night-shot provider: registration, switches, negotiation per frame of the
// burst, the exposure plan and the batch rule. The parameter translation is in
// SuperNightShotParams.cpp.
#include "super_night_shot/SuperNightShotImp.h"

#include <NSCam/FeatureBits.h>
#include <NSCam/NSMetadataProviderManager.h>
#include <NSCam/metadata/Tags.h>
#include <cutils/properties.h>

#include <cstring>

#include "keloalgo/KeloMetadata.h"
#include "keloalgo/KeloRegistration.h"
#include "keloalgo/SensorStatic.h"
#include "super_night_shot/SnsShadeTables.h"
#include "super_night_shot/SuperNightShotLog.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

// The registration and kSnsTraits both get the address of this one mutex, so they have to keep
// naming the same object.
pthread_mutex_t snsprocesslock;

KELO_REGISTER_PROVIDER(MultiFrame, KeloSNSProviderImpl, &snsprocesslock);

namespace {

constexpr MINT32 CAMERA_MODE_SUPER_NIGHT = 0x8080000;
constexpr int kInputFormat = eImgFmt_BAYER10;
constexpr int kOutputFormat = eImgFmt_BAYER16_UNPAK;
constexpr int kOutputFormatRaw14 = eImgFmt_BAYER14_UNPAK;
// batchAt closes a raw14 burst's second batch at index 9, the last of these 10 frames, so the two
// numbers must change together.
constexpr int kRaw14Frames = 10;
// The -1 entries are indexes 4 and 6, the same two frames updateParameters treats as the short
// ones when front grab is off.
constexpr float kInitialEV[kelo::mf::kMaxPlanFrames] = {0, 0, 0, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

const kelo::mf::BurstTraits kSnsTraits = {
    "SNS",                       // text
    KELO_LOG_TAG,                // log tag
    KELO_LOG_MODULE,             // module
    &snsprocesslock,             // family mutex
    "SNSPlugin",                 // thread name
    "vendor.debug.camera.sns.",  // property prefix
    NODE_INSTANCE_ID_SHOT_RAW,   // node id
    KELO_ALGO_MULTIFRAME_RAW,    // algorithm type
    1,                           // record planes
    "sns",                       // dump folder and word
    "_16bit.raw",                // dump suffix
    "error return!",             // range error lead
    false,                       // batch records logged
    true,                        // start time in process()
    true,                        // ProcessRequest line with the index
};

// The frame's additional metadata: one-item entries.
template <class T>
void put(IMetadata& m, MUINT32 tag, T v) {
    kelo::setEntry<T>(&m, tag, v);
}

}  // namespace

KeloSNSProviderImpl::KeloSNSProviderImpl() : BurstProvider(kSnsTraits) {
    // The loop runs to the size of mFrameEV, so kInitialEV must hold at least that many entries.
    for (size_t i = 0; i < mFrameEV.size(); ++i) mFrameEV[i] = kInitialEV[i];
    // In negotiate only the value 1 forces the night shot; the default -1 and 0 alike leave the
    // decision to the camera mode.
    m_enable = readSwitch("enable", -1);
    m_dump = readSwitch("dump", 0);
    m_enablelog = readSwitch("log", 0);
    m_enablelog = 1;  // read, then always on; nothing depends on it
    m_enableFrontGrab = readSwitch("frontgrab.enable", 0);
    // Read as 64 bits and kept in 32, as the burst stores it.
    mFdTolerance = static_cast<int32_t>(property_get_int64("vendor.debug.sns.3rdflow.fd.tolerence", 800000000));
    MY_LOGE("SNS m_enable: %d, m_dump: %d, m_enablelog: %d", m_enable, m_dump, m_enablelog);
    Initialize();
}

const KeloSNSProviderImpl::Property& KeloSNSProviderImpl::property() {
    // A function-local static is built once, on the first call, and the reference handed out stays
    // valid afterwards.
    static const Property p =
        kelo::mf::makeBurstProperty("THIRD_PARTY_SUPER_NIGHT_SHOT", TP_FEATURE_SNS, 16, 7, 1, 255);
    return p;
}

// Needs mOpenId to be set, as both lookups go by it. Without a metadata provider it returns early
// and the compensation data, colour filter and sensor texts keep their previous values.
void KeloSNSProviderImpl::readStatics() {
    android::sp<IMetadataProvider> provider = NSMetadataProviderManager::valueFor(mOpenId);
    if (!provider.get()) {
        MY_LOGE_AS("negotiate", "SNS pMetadataProvider.get() == NULL, mOpenId: %d", mOpenId);
        return;
    }
    readAECompensation(provider->getMtkStaticCharacteristics());
    const kelo::SensorStatic st = kelo::readSensorStatic(mOpenId);
    // A missing colour filter is not fatal: bayerFilter keeps its old value and the sensor texts
    // are still read.
    if (st.hasColorFilter) {
        bayerFilter = st.colorFilter;
        MY_LOGD_AS("negotiate", "bayerFilter : %s(%d)", bayerFilterTypeToStr(bayerFilter), bayerFilter);
    } else {
        MY_LOGE_AS("negotiate", "!no static info: MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT(ANDROID_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT)");
    }
    readSensorTexts(st);
}

// Only fills in the options; buildCapturePlan does the work. mRaw14Capture and cameraFacingShot
// must be current before the call, because they decide the forced frame count.
bool KeloSNSProviderImpl::getCurrentCaptureParam(int sensorId, bool useFrontGrab) {
    kelo::mf::PlanOptions o;
    o.ispUser = "SNS provider";
    o.hal3AUser = "SNS provider";
    o.shading = kelo::mf::PlanShading::Table3AOrBuiltin;
    o.builtin = sns_shadetable_list;
    o.builtinRows = kSnsShadeTableCount;
    o.evMode = 3;
    o.evCap = kelo::mf::kMaxPlanFrames;
    // A raw14 burst on the back camera has 10 frames whatever the 3A offers.
    o.forcedCount = (cameraFacingShot == 1 && mRaw14Capture != 0) ? kRaw14Frames : -1;
    o.records = kelo::mf::PlanRecords::SameExposure;
    return buildCapturePlan(o, sensorId, useFrontGrab);
}

// Runs once per frame of the burst. Index 0 reads the sensor data and builds the plan; later
// indexes reuse the stored frame count and exposure values, so index 0 has to be negotiated first.
MERROR KeloSNSProviderImpl::negotiate(Selection& sel) {
    try {
        std::lock_guard<std::recursive_mutex> g(mBurstLock);
        MetadataPtr control = sel.mIMetadataApp.getControl();
        MINT32 currentmode = 0;
        // Cleared on each call so that a frame without the raw14 tag doesn't inherit the value of
        // an earlier one.
        mRaw14Capture = 0;
        if (control) {
            kelo::tryGetMetadata<MINT32>(control.get(), KELO_CONTROL_CURRENTMODE, currentmode);
            kelo::tryGetMetadata<MINT32>(control.get(), KELO_CONTROL_RAW14_CAPTURE, mRaw14Capture);
        }
        // The mask has two bits, 0x8000000 and 0x80000, and the test is for non-zero, so either
        // bit alone is enough to take the shot.
        if (m_enable != 1 && (currentmode & CAMERA_MODE_SUPER_NIGHT) == 0) {
            MY_LOGD("SNS No need to execute SuperNightShot: m_enable=%d, currentmode:0x%lx", m_enable,
                    static_cast<long>(currentmode));
            return android::BAD_VALUE;
        }
        MY_LOGD("SNS need to execute SuperNightShot: m_enable=%d, currentmode:0x%lx", m_enable,
                static_cast<long>(currentmode));

        if (sel.mRequestIndex == 0) {
            mOpenId = sel.mSensorId;
            readStatics();
            mbUseFrontGrab = cameraFacingShot == 0 && m_enableFrontGrab != 0;
            if (!getCurrentCaptureParam(mOpenId, false)) {
                MY_LOGE("get capture param fail.");
                return android::BAD_VALUE;
            }
        }
        // The count goes into 8 bits, which is enough for a plan of at most 16 frames.
        sel.mRequestCount = static_cast<MUINT8>(mFrameCount);
        // Raw14 needs both the back camera and the request tag. The flag is kept as a member
        // because batchAt and outputRecordFormat depend on it after negotiation.
        mRaw14Burst = cameraFacingShot == 1 && mRaw14Capture != 0;
        const int outputFormat = mRaw14Burst ? kOutputFormatRaw14 : kOutputFormat;
        MY_LOGD("SNS inputFormat=0x%lx, outputFormat=0x%lx, mbUseFrontGrab=%d, m_enableFrontGrab=%d",
                static_cast<long>(kInputFormat), static_cast<long>(outputFormat), mbUseFrontGrab ? 1 : 0,
                m_enableFrontGrab);
        requireBurstBuffers(sel, kInputFormat, outputFormat);

        control = sel.mIMetadataApp.getControl();
        // Without control metadata currentmode stays 0, so this point is reached only with
        // m_enable at 1. The frame is then accepted with its buffers requested but no additional
        // metadata.
        if (!control) {
            MY_LOGE("SNS sel.mIMetadataApp.getControl() == NULL!");
            return android::OK;
        }
        auto app = std::make_shared<IMetadata>();
        auto hal = std::make_shared<IMetadata>();
        const int i = sel.mRequestIndex, n = sel.mRequestCount;
        // With front grab, indexes 0 to 6 carry no exposure compensation. It starts at index 7,
        // which is also the first short frame in that mode.
        if (!(mbUseFrontGrab && i <= 6)) {
            const float ev = planEV(i);
            MINT32 aeExpComp = 0;
            // If the value can't be converted to compensation steps, the tag is left out rather
            // than sent as 0.
            if (evToCompensation(ev, &aeExpComp)) {
                put<MINT32>(*app, ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, aeExpComp);
                MY_LOGD("SNS request(%d/%d), ev: %f, mfExpCompStep: %f, aeExpComp: %d", i + 1, n,
                        static_cast<double>(ev), static_cast<double>(mfExpCompStep), aeExpComp);
            }
        }
        // In a burst of 10 this is 1 for indexes 0 to 8 and 0 for index 9.
        put<MUINT8>(*hal, KELO_NOT_LAST_FRAME, i + 1 == n ? 0 : 1);
        put<MUINT8>(*hal, HAL_PRIVATE_FLAG_0, 1);
        put<MUINT8>(*hal, HAL_PRIVATE_FLAG_1, 1);
        // The property is read again for each frame, so a change takes effect without recreating
        // the provider.
        const MINT32 byPassLCE = property_get_int32("vendor.debug.camera.bypasslce", 1);
        put<MINT32>(*hal, MTK_3A_ISP_BYPASS_LCE, byPassLCE);
        MY_LOGD("SNS Meta MTK_3A_ISP_BYPASS_LCE byPassLCE %d", byPassLCE);
        put<MINT32>(*hal, MTK_KELO_SUPER_NIGHT_ON, 1);
        MY_LOGD("Set MTK_KELO_SUPER_NIGHT_ON to 1!");
        put<MINT32>(*hal, MTK_KELO_RAW_CAPTURE_TYPE, 1);
        MY_LOGD("Set MTK_KELO_RAW_CAPTURE_TYPE to 1!");
        if (mRaw14Burst) {
            put<MINT32>(*hal, MTK_ISP_LTM_BIT_MODE, 14);
            MY_LOGD("RAWNR Meta MTK_ISP_LTM_BIT_MODE RAWNR 14");
            put<MINT32>(*hal, MTK_KELO_RAW14_FLAG, 1);
            MY_LOGD("Set MTK_KELO_RAW14_FLAG to 1!");
        }
        // The metadata is attached only after all entries are in, so an exception while filling it
        // leaves the selection without a partial set.
        sel.mIMetadataApp.setAddtional(app);
        sel.mIMetadataHal.setAddtional(hal);
        return android::OK;
    } catch (...) {
        MY_LOGE("SNS negotiate failed on an exception; the provider stays out of the frame");
        return android::BAD_VALUE;
    }
}

// Gives the range of frames to process once frame i is in, or none while a batch is still filling.
// A 16-frame burst yields 0-6 at index 6, 7-11 at index 11 and then 12, 13, 14 and 15 singly; a
// raw14 burst yields 0-6 and 7-9.
kelo::mf::BatchRange KeloSNSProviderImpl::batchAt(int i, int count) const {
    (void)count;
    using kelo::mf::BatchRange;
    if (i == 6) return BatchRange::of(0, 6);
    if (i == 9 && mRaw14Burst) return BatchRange::of(7, 9);
    if (i == 11) return BatchRange::of(7, 11);
    if (i >= 12) return BatchRange::of(i, i);
    return BatchRange::none();
}
