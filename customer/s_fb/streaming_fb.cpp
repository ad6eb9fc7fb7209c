// The preview beauty provider: registration, negotiation, lifecycle and the
// frame stage. The parameter translation and the result write-back live in
// streaming_fb_params.cpp and streaming_fb_result.cpp.
#include "s_fb/streaming_fb.h"

#include <NSCam/FeatureBits.h>
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <cutils/properties.h>

#include <cstring>

#include "keloalgo/FaceResult.h"
#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/KeloRegistration.h"
#include "keloalgo/PreviewImageInfo.h"
#include "s_fb/FbServices.h"
#include "s_fb/StreamingFbLog.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

// Decides for each configuration and each request whether the preview beauty step runs, and runs
// the library on the main image. negotiate() fills the selection and stores the settings that
// later frames use; process() checks the request and hands it to ProcessRequest(), whose stages
// are the inherited translation, processFrame() and the inherited write-back. init(), config(),
// abort(), uninit() and process() hold this mutex, while negotiate() runs without it, so the UI
// mode, beauty level and detail flag they share are atomics. The configuration stage has to come
// first, since it sets the size, the formats and the in-place choice.
pthread_mutex_t mfblock;

KELO_REGISTER_PROVIDER(Join, Algorithm_Preview, &mfblock);

namespace {

constexpr MINT kUsage = eBUFFER_USAGE_HW_CAMERA_READWRITE | eBUFFER_USAGE_SW_READ_OFTEN;
constexpr int kFmtNV21 = eImgFmt_NV21;
constexpr int kFmtNV12 = eImgFmt_NV12;
constexpr int kFmtYV12 = eImgFmt_YV12;

// Equality on one side is enough: 3840x1644 matches by its width and 4096x2160 by its height,
// while 7680x4320 matches neither.
bool is4K(const MSize& s) { return s.w == 3840 || s.h == 2160; }


}  // namespace

namespace {
// The empty prefix leaves the translation's log lines as they are, and the final false selects the
// non-dual reading of the metadata.
const kelo::PreviewTranslation::Variant kFbVariant = {KELO_LOG_TAG, KELO_LOG_MODULE, "", false};
}  // namespace

// mdebuglog starts true whatever the property says, so the first frame is logged in detail;
// mdebug_on decides in process() whether that goes on. One slot is reserved in each list because a
// frame has one input and one output, so the resize in processFrame() need not allocate.
Algorithm_Preview::Algorithm_Preview() : kelo::PreviewTranslation(kFbVariant) {
    m_nodeInstanceId = NODE_INSTANCE_ID_PREVIEW;
    Initialize();
    mdebug_on = property_get_bool("vendor.debug.tpi.s.fb.needdebug", 0) != 0;
    readModel();
    mInputs.reserve(1);
    mOutputs.reserve(1);
}

// Releases the same instance index as uninit(), which also covers a provider destroyed without
// that call.
Algorithm_Preview::~Algorithm_Preview() {
    keloalgointerfacefuncs::getInstance()->ops->release_preview_instance(pipelineCameraId);
    MY_LOGD("destroy Algorithm_Preview plugin");
}

// An unset property gives "unknown", which matches no model name tested here. The flag belongs to
// the translation base; mModel itself is compared again in getConfigSetting().
void Algorithm_Preview::readModel() {
    property_get("ro.product.model.qzt", mModel, "unknown");
    mModelIsQM3507 = std::strcmp(mModel, "QM3507") == 0;
}

void Algorithm_Preview::set(int openID1, int openID2) {
    mOpenID1 = openID1;
    mOpenID2 = openID2;
    MY_LOGD("Algorithm_Preview plugin: openID1:%d openID2:%d", openID1, openID2);
}

// The lambda runs once, on the first call, and the language guards that initialisation against
// concurrent callers.
const Algorithm_Preview::Property& Algorithm_Preview::property() {
    static const Property prop = [] {
        Property p{};
        p.mName = "THIRD_PARTY_PREVIEW";
        p.mFeatures = NSCam::TP_FEATURE_FB;
        MY_LOGD("Algorithm_Preview plugin: prop.mName:%s, mFeatures:%s", p.mName, "TP_FEATURE_FB");
        return p;
    }();
    return prop;
}

// The helpers report their decision through the selection, not through the return value, so a
// request that is not to run still returns OK. Another stage changes nothing but the metadata
// requests after the switch.
MERROR Algorithm_Preview::negotiate(Selection& sel) try {
    MERROR ret = android::OK;
    switch (sel.mSelStage) {
        case eSelStage_CFG:
            getConfigSetting(sel);
            break;
        case eSelStage_P2:
            getP2Setting(sel);
            break;
        default:
            break;
    }
    MY_LOGD("Algorithm_Preview plugin: mSelStage: %d, return %d", sel.mSelStage, ret);
    // The output app metadata is the HAL's to supply; it is not asked for.
    sel.mIMetadataDynamic1.setRequired(true);
    sel.mIMetadataDynamic2.setRequired(true);
    sel.mIMetadataApp.setRequired(true);
    sel.mIMetadataHal1.setRequired(true);
    sel.mIMetadataHal2.setRequired(true);
    return ret;
} catch (...) {
    // A selection that could not be filled in is declined, not half-used.
    MY_LOGE("Algorithm_Preview plugin: mSelStage: %d failed, declined", sel.mSelStage);
    return android::BAD_VALUE;
}

// Keeps the settings in members for the coming frames and copies them into the selection. An empty
// sensor list gives mOpenID1 -1. With no debug property set, the result is in-place processing
// with NV21 as the one accepted format.
MERROR Algorithm_Preview::getConfigSetting(Selection& sel) {
    mOpenID1 = sel.mSensorIdList.empty() ? -1 : static_cast<MINT32>(sel.mSensorIdList[0]);
    MY_LOGI("Algorithm_Preview plugin: max out size(%dx%d), StreamingSize (%dx%d), AllSensorSize is %zu, "
            "first sensor is %d, Timestamp: %ld",
            sel.mMaxOutputSize.w, sel.mMaxOutputSize.h, sel.mStreamingSize.w, sel.mStreamingSize.h,
            sel.mSensorIdList.size(), mOpenID1, static_cast<long>(sel.mTimestamp));

    mDisponly = property_get_bool("vendor.debug.tpi.s.fb.disponly", 0) != 0;
    // Display-only forces in-place, and the short circuit then skips the second property.
    // processFrame() chooses its copies by mInplace, so it must agree with the mCfgInplace given
    // to the HAL.
    mInplace = mDisponly || property_get_bool("vendor.debug.tpi.s.fb.inplace", 1) != 0;
    mUseNV21 = property_get_bool("vendor.debug.tpi.s.fb.nv21", 1) != 0;
    mUseNV12 = property_get_bool("vendor.debug.tpi.s.fb.nv12", 0) != 0;
    mUseYV12 = property_get_bool("vendor.debug.tpi.s.fb.yv12", 0) != 0;
    // With bit 0x20 of the stereo feature mode set, the switch is not read and keeps its earlier
    // value, which starts as false. The multi-camera zoom provider negotiates under that same bit.
    if ((StereoSettingProvider::getStereoFeatureMode() & 0x20) == 0)
        mUseSize = property_get_bool("vendor.debug.tpi.s.fb.size", 1) != 0;

    // Kept because getP2Setting() repeats the 4K test for each request.
    mSize = sel.mMaxOutputSize;
    mStreamingSize = sel.mStreamingSize;

    MINT32 marginSwitch = 0, marginMode = 0;
    if (MetadataPtr ctrl = sel.mIMetadataApp.getControl()) {
        kelo::tryGetMetadata<MINT32>(ctrl.get(), KELO_CONTROL_MARGIN_SWITCH, marginSwitch);
        kelo::tryGetMetadata<MINT32>(ctrl.get(), KELO_CONTROL_MARGIN_MODE, marginMode);
    }
    // Has to come before the margin test below, which compares mModel.
    readModel();

    sel.mCfgMode = 2;
    sel.mCfgModeReserved = 0;
    sel.mCfgInplace = mInplace;
    sel.mCfgFlag = 1;
    sel.mIBufferMain1.setRequired(true);
    // With all three switches off no format is added here, and matchFormat() then accepts whatever
    // arrives.
    if (mUseNV21) sel.mIBufferMain1.addAcceptedFormat(kFmtNV21);
    if (mUseNV12) sel.mIBufferMain1.addAcceptedFormat(kFmtNV12);
    if (mUseYV12) sel.mIBufferMain1.addAcceptedFormat(kFmtYV12);
    if (mUseSize) {
        // With a stabilisation margin the HAL sizes the input itself, except for
        // margin mode 7 on the one model that still wants the specified size.
        bool marginSized = marginSwitch != 0 && (marginMode == 1 || marginMode == 2 || marginMode == 7) &&
                           !(marginMode == 7 && std::strcmp(mModel, "QM3501R_ZN") == 0);
        // Switch 1 with mode 3 leaves marginSized false, so the maximum output size is requested;
        // switch 1 with mode 2 makes it true and no size is added.
        if (!marginSized) sel.mIBufferMain1.addAcceptedSize(eImgSize_Specified).setSpecifiedSize(mSize);
    }
    sel.mOBufferFull.setRequired(true);
    sel.mCfgRun = is4K(mSize) ? 0 : 1;

    MY_LOGI("Algorithm_Preview plugin: mDisponly=%d, mInplace=%d, mUseNV21=%d, mUseNV12=%d, mUseYV12=%d, "
            "mUseSize=%d, input mSize =%d x %d, mStreamingSize =%d x %d, sel.mCfgRun=%d",
            mDisponly, mInplace, mUseNV21, mUseNV12, mUseYV12, mUseSize, mSize.w, mSize.h, mStreamingSize.w,
            mStreamingSize.h, sel.mCfgRun);
    return android::OK;
}

MERROR Algorithm_Preview::getP1Setting(Selection& sel) {
    (void)sel;
    return android::OK;
}

// Refreshes the level at each P2 negotiation. Without a service the last level stays; it starts at
// -2, which getP2Setting() treats like any other level that is not positive.
void Algorithm_Preview::queryVideoBeautyLevel() {
    android::sp<vendor::kelo::camera::IKeloCameraProvider> service = kelo::fb::keloCameraProvider(mdebuglog);
    if (service == nullptr) return;
    MINT32 level = 0;
    if (service->getIntValue(vendor::kelo::camera::KELO_PROVIDER_KEY_VIDEO_BEAUTY_LEVEL, &level)) {
        mVideoBeautyLevel = level;
        MY_LOGD("%s: get service success! mVideoBeautyLevel=%d", __FUNCTION__, level);
    } else {
        // The service went away: look it up again next time, keep the last level.
        kelo::fb::dropKeloCameraProvider(service);
        MY_LOGE("%s: query failed, keeping mVideoBeautyLevel=%d", __FUNCTION__, mVideoBeautyLevel.load());
    }
}

// The debug property forces a run. Otherwise a missing UI mode, UI mode 13 or 8, a 4K size or HFPS
// mode 1 needs a positive beauty level, and the rest runs regardless. UI mode 0 at 1920x1080 gives
// 1 even at level -2; at 3840x2160 it gives 1 for level 3 and 0 for level 0.
MERROR Algorithm_Preview::getP2Setting(Selection& sel) {
    MetadataPtr ctrl = sel.mIMetadataApp.getControl();
    queryVideoBeautyLevel();

    bool enable = property_get_bool("vendor.debug.tpi.s.fb", 0) != 0;
    MINT32 currentmode = 0, uiMode = -1, streamHfpsMode = 0;
    if (ctrl) {
        kelo::tryGetMetadata<MINT32>(ctrl.get(), KELO_CONTROL_CURRENTMODE, currentmode);
        kelo::tryGetMetadata<MINT32>(ctrl.get(), KELO_CONTROL_CURRENT_UI_MODE, uiMode);
        kelo::tryGetMetadata<MINT32>(ctrl.get(), MTK_STREAMING_FEATURE_HFPS_MODE, streamHfpsMode);
    }
    // Stored once, so that a frame being translated meanwhile never sees a
    // half-read mode.
    currentUiMode = uiMode;
    // One copy of the atomic serves both the decision and the log line, so they agree even if the
    // level changes meanwhile.
    MINT32 level = mVideoBeautyLevel;
    if (enable)
        sel.mP2Run = 1;
    else if (uiMode < 0 || uiMode == 13)
        sel.mP2Run = level > 0;
    else if (is4K(mSize) || streamHfpsMode == 1 || uiMode == 8)
        sel.mP2Run = level > 0;
    else
        sel.mP2Run = 1;
    MY_LOGD("Algorithm_Preview plugin: v_keylog App config need 3rdparty plugin currentmode=0x%x, "
            "currentUiMode=%d, streamHfpsMode=%d, enable=%d, sel.mP2Run=%d, mVideoBeautyLevel=%d",
            currentmode, uiMode, streamHfpsMode, enable, sel.mP2Run, level);
    return android::OK;
}

void Algorithm_Preview::init() {
    kelo::MutexLock lock(mfblock);
    MY_LOGD("init Algorithm_Preview plugin");
}

// Reports the negotiated input and changes no state; without a main image there is no format or
// size to report.
void Algorithm_Preview::config(const ConfigParam& param) {
    kelo::MutexLock lock(mfblock);
    if (!param.mHasMain1) {
        MY_LOGE("config Algorithm_Preview plugin: no mIBufferMain1 in the configuration");
        return;
    }
    const ImageInfo& in = param.mIBufferMain1Info;
    MY_LOGD("config Algorithm_Preview plugin: mIBufferMain1 fmt=0x%x size=%dx%d stride=%d", in.mFormat, in.mSize.w,
            in.mSize.h, static_cast<int>(in.mStride));
}

// process() holds the same mutex for a whole frame, so this returns after a running frame has
// ended. The requests are counted and left as they are.
void Algorithm_Preview::abort(std::vector<RequestPtr>& requests) {
    kelo::MutexLock lock(mfblock);
    MY_LOGD("abort Algorithm_Preview plugin: %zu request(s)", requests.size());
}

void Algorithm_Preview::uninit() {
    // Waiting here keeps the release below from taking the instance away from a frame that still
    // uses it.
    kelo::MutexLock lock(mfblock);
    MY_LOGD("uninit Algorithm_Preview plugin");
    keloalgointerfacefuncs::getInstance()->ops->release_preview_instance(pipelineCameraId);
}

// Returns BAD_VALUE for a missing request, an excluded mode or a missing image, and OK once the
// node stages have run. A library failure does not change that result; processFrame() deals with
// it.
MERROR Algorithm_Preview::process(RequestPtr request, RequestCallbackPtr callback) try {
    kelo::MutexLock lock(mfblock);
    MY_LOGD_IF(mdebuglog, "process Algorithm_Preview plugin[in] ");
    MERROR ret = android::BAD_VALUE;
    int needRun = 0;
    if (!request) {
        MY_LOGE("process Algorithm_Preview: no request");
    } else {
        MINT32 currentmode = 0, engineerMode = 0;
        {
            // The inner scope ends this guard before ProcessRequest() starts its own work on the
            // request.
            kelo::MetaGuard app(request->mIMetadataApp);
            kelo::tryGetMetadata<MINT32>(app.get(), KELO_CONTROL_CURRENTMODE, currentmode);
            kelo::tryGetMetadata<MINT32>(app.get(), KELO_CONTROL_ENGINEER_MODE, engineerMode);
        }
        // One bit of a mask is enough to decline: engineer mode 0x04 gives 0x04 & 0x87 = 0x04 and
        // the frame is refused, while 0x08 gives 0 and passes.
        if ((currentmode & 0x20) != 0 || (engineerMode & 0x87) != 0) {
            ret = android::BAD_VALUE;
        } else if (request->mIBufferMain1 && request->mOBufferFull) {
            needRun = 1;
            MY_LOGD_IF(mdebuglog, "process Algorithm_Preview pRequest=%p,  pCallback=%p", request.get(),
                       callback.get());
            ProcessRequest(request.get(), callback.get());
            ret = android::OK;
        } else {
            ret = android::BAD_VALUE;
        }
    }
    MY_LOGD_IF(mdebuglog, "process Algorithm_Preview plugin[out] needRun=%d, ret=%d, mdebug_on=%d, mdebuglog=%d",
               needRun, ret, mdebug_on, mdebuglog.load());
    // This assignment can clear the flag but not set it, so with mdebug_on false the detail lines
    // stop after the first frame that gets here.
    mdebuglog = mdebuglog && mdebug_on;
    return ret;
} catch (...) {
    // Unwinding has already released the mutex and the guards when this handler runs.
    MY_LOGE("process Algorithm_Preview: failed, frame not processed");
    return android::BAD_VALUE;
}

int Algorithm_Preview::processFrame(void* request, void* callback) {
    (void)callback;
    Request* req = static_cast<Request*>(request);
    if (!req) {
        FB_LOGE("processFrame: no request");
        return 0;
    }
    kelo::BufferGuard inGuard(req->mIBufferMain1, kUsage);
    kelo::BufferGuard outGuard(req->mOBufferFull, kUsage);
    IImageBuffer* in = inGuard.get();
    IImageBuffer* out = outGuard.get();

    // checkConfig() accepts null images and the log line tests each pointer, so both may come
    // before the null check.
    bool ok = checkConfig(in, out);
    FB_LOGD("FB_PLUGIN check=%d in[%d](%dx%d)(0x%x)=%p out[%d](%dx%d)(0x%x)=%p", ok,
            in ? static_cast<int>(in->getPlaneCount()) : 0, in ? in->getImgSize().w : 0, in ? in->getImgSize().h : 0,
            in ? in->getImgFormat() : 0, static_cast<void*>(in), out ? static_cast<int>(out->getPlaneCount()) : 0,
            out ? out->getImgSize().w : 0, out ? out->getImgSize().h : 0, out ? out->getImgFormat() : 0,
            static_cast<void*>(out));
    if (!in || !out || !ok) return 0;  // the guards release what was acquired

    FB_LOGD("in(%dx%d:%d)=%p out(%dx%d:%d)=%p", in->getImgSize().w, in->getImgSize().h, in->getImgFormat(),
            reinterpret_cast<void*>(in->getBufVA(0)), out->getImgSize().w, out->getImgSize().h, out->getImgFormat(),
            reinterpret_cast<void*>(out->getBufVA(0)));
    // Without in-place processing the output holds the plain input image before the library is
    // given both.
    if (!mInplace) copyImage(in, out);

    mInputs.resize(1);
    mOutputs.resize(1);
    kelo::fillPreviewImageInfo(in, mInputs[0]);
    kelo::fillPreviewImageInfo(out, mOutputs[0]);
    if (keloalgointerfacefuncs::getInstance()->ops->preview_stream_process(&mInputs, &mOutputs, nullptr,
                                                                     pipelineCameraId) == STATE_FAIL) {
        // Not tied to mdebuglog, unlike the FB_ lines, so a failure is still reported when the
        // frame detail is off.
        MY_LOGE("preview_stream_process STATE_FAIL!");
        // The output must not keep what a failed run left in it.
        if (!mInplace) copyImage(in, out);
    }
    return 0;
}

// Both images must share one enabled format and one size. A size mismatch fails without the
// warning, which concerns formats.
bool Algorithm_Preview::checkConfig(const IImageBuffer* in, const IImageBuffer* out) {
    if (!in || !out) return false;
    int inFmt = in->getImgFormat(), outFmt = out->getImgFormat();
    if (inFmt != outFmt || !matchFormat(inFmt)) {
        MY_LOGW("FB_PLUGIN: fmt not match: useNV21(0x%x)=%d useNV12(0x%x)=%d useYV12(0x%x)=%d inFmt(0x%x) "
                "outFmt(0x%x)",
                kFmtNV21, mUseNV21, kFmtNV12, mUseNV12, kFmtYV12, mUseYV12, inFmt, outFmt);
        return false;
    }
    return in->getImgSize() == out->getImgSize();
}

bool Algorithm_Preview::matchFormat(int format) {
    if (!mUseNV21 && !mUseNV12 && !mUseYV12) return true;
    return (format == kFmtNV21 && mUseNV21) || (format == kFmtNV12 && mUseNV12) || (format == kFmtYV12 && mUseYV12);
}

void Algorithm_Preview::holdLastFaces(const MTKFDContainerInfo& faces, _tagKeloFaceInfo* out) {
    useLastFaceInfo(faces, out);
}

// Bridges gaps in face detection while mCameraFacing is 0. A call with faces stores their
// rectangles and sets the budget to 15; a call without faces replays them and spends one. After a
// detection, the next 15 empty calls get the stored rectangles and the 16th leaves out unchanged.
// Other mCameraFacing values neither store nor replay.
void Algorithm_Preview::useLastFaceInfo(const MTKFDContainerInfo& faces, _tagKeloFaceInfo* out) {
    if (!out) return;
    int n = kelo::faceCount(faces);
    if (n == 0) {
        if (mCameraFacing == 0 && m_useLastFaceInfoTimes >= 1) {
            // The count and the rectangles are replayed; other fields of out keep what the caller
            // put there. Before a first detection the count is 0.
            out->faceNum = lastFaceNum;
            m_useLastFaceInfoTimes -= 1;
            for (int i = 0; i < lastFaceNum && i < kMaxFaces; ++i) {
                out->rect[i] = m_lastFaceInfo[i];
                const __tagKeloRect& r = m_lastFaceInfo[i];
                FB_LOGD("useLastFaceInfo m_lastFaceInfo[%d] ( %d %d %d %d)", i, r.left, r.top, r.right, r.bottom);
                const __tagKeloRect& o = out->rect[i];
                FB_LOGD("useLastFaceInfo pvFace[%d] ( %d %d %d %d)", i, o.left, o.top, o.right, o.bottom);
            }
        }
    } else if (mCameraFacing == 0) {
        lastFaceNum = n;
        for (int i = 0; i < n; ++i) m_lastFaceInfo[i] = kelo::faceRect(faces, i);
        m_useLastFaceInfoTimes = 15;
        FB_LOGD("useLastFaceInfo lastFaceNum %d", lastFaceNum);
    }
    FB_LOGD("useLastFaceInfo metaFaceinfo face_num %d, srcFaceinfo %d,lastFaceNum = %d m_useLastFaceInfoTimes %d "
            "mCameraFacing %d",
            out->faceNum, faces.number_of_faces, lastFaceNum, m_useLastFaceInfoTimes, mCameraFacing);
}

