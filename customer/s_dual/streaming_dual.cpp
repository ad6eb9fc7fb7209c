// The dual-camera preview provider: registration, negotiation, lifecycle and
// the frame stage. Its translation and write-back are the preview beauty
// provider's, in their dual variant (s_fb/PreviewTranslation.h).
#include "s_dual/streaming_dual.h"

#include <NSCam/FeatureBits.h>
#include <NSCam/StereoSettingProvider.h>
#include <cutils/properties.h>

#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloRegistration.h"
#include "keloalgo/PreviewImageInfo.h"

// Must be defined before KeloLog.h is included below; kDualVariant hands the same tag and module
// to the translation.
#define KELO_LOG_TAG "StreamingDualProvider"
#define KELO_LOG_MODULE 0x0302
#include "keloalgo/KeloLog.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

KELO_REGISTER_PROVIDER(Join, S_DUAL_Plugin, nullptr);

namespace {

// The CPU read flag sits beside the hardware ones, and all three images of a frame are acquired
// with this one usage.
constexpr MINT kUsage = eBUFFER_USAGE_HW_CAMERA_READWRITE | eBUFFER_USAGE_SW_READ_OFTEN;
const kelo::PreviewTranslation::Variant kDualVariant = {KELO_LOG_TAG, KELO_LOG_MODULE, "dualpreview ", true};

const KeloAlgoOps* ops() { return keloalgointerfacefuncs::getInstance()->ops; }


}  // namespace

// The instance id is set before Initialize() so that it is in place when that runs. The reserved
// sizes match the two inputs and one output processFrame fills, so resizing per frame needs no
// growth.
S_DUAL_Plugin::S_DUAL_Plugin() : kelo::PreviewTranslation(kDualVariant) {
    m_nodeInstanceId = NODE_INSTANCE_ID_RTB_PREVIEW;
    Initialize();
    mInputs.reserve(2);
    mOutputs.reserve(1);
}

S_DUAL_Plugin::~S_DUAL_Plugin() { MY_LOGD("destroy S_DUAL_Plugin plugin"); }

void S_DUAL_Plugin::set(int openID1, int openID2) {
    mOpenID1 = openID1;
    mOpenID2 = openID2;
    MY_LOGD("S_DUAL_Plugin plugin: openID1:%d openID2:%d", openID1, openID2);
}

const S_DUAL_Plugin::Property& S_DUAL_Plugin::property() {
    // One object shared by all instances and filled on the first call, so the returned reference
    // stays valid after a provider is destroyed.
    static Property prop;
    static bool inited = false;
    if (!inited) {
        prop.mName = "KeloDualS_Plugin";
        prop.mFeatures = NSCam::TP_FEATURE_DUAL_YUV;
        MY_LOGD("S_DUAL_Plugin plugin: prop.mName:%s, mFeatures:%s", prop.mName, "TP_FEATURE_DUAL_YUV");
        inited = true;
    }
    return prop;
}

// Only the configuration stage fills in the selection; any other stage is accepted with the
// selection unchanged. The function-level try turns an exception into BAD_VALUE, so it does not
// reach the HAL.
MERROR S_DUAL_Plugin::negotiate(Selection& sel) try {
    if (sel.mSelStage == eSelStage_CFG) getConfigSetting(sel);
    return android::OK;
} catch (...) {
    MY_LOGE("S_DUAL_Plugin: mSelStage %d: the selection could not be filled in, declined", sel.mSelStage);
    return android::BAD_VALUE;
}

MERROR S_DUAL_Plugin::getConfigSetting(Selection& sel) {
    // Read once per configuration, not per frame, so a change of the property takes effect at the
    // next configuration.
    mdebug_on = property_get_bool("vendor.debug.tpi.s.fb.needdebug", 0) != 0;
    mLogicDeviceId = StereoSettingProvider::getLogicalDeviceID();
    MY_LOGI("S_DUAL_Plugin mLogicDeviceId:%d", mLogicDeviceId);
    sel.mCfgFlag = 1;
    sel.mCfgRun = 1;
    sel.mCfgMode = 1;
    sel.mCfgModeReserved = 0;
    mConfiguredSize = sel.mMaxOutputSize;
    MY_LOGI("S_DUAL_Plugin getConfigSetting size=%d x %d", mConfiguredSize.w, mConfiguredSize.h);
    // NV21 unless the property is set to false, which switches all four buffers to YV12 together.
    const MINT format = property_get_bool("vendor.debug.tpi.s.fb.nv21", 1) ? eImgFmt_NV21 : eImgFmt_YV12;
    BufferSelection* buffers[4] = {&sel.mIBufferMain1, &sel.mIBufferMain2, &sel.mOBufferFull, &sel.mOBufferCropped1};
    for (BufferSelection* b : buffers) b->setRequired(true).addAcceptedFormat(format).addAcceptedSize(eImgSize_Full);
    // The output app metadata is the HAL's to supply; it is not asked for.
    sel.mIMetadataApp.setRequired(true);
    // These handles are required here, yet process checks only the image buffers before it starts
    // a frame.
    sel.mIMetadataHal1.setRequired(true);
    sel.mIMetadataDynamic1.setRequired(true);
    return android::OK;
}

void S_DUAL_Plugin::init() { MY_LOGD("init S_DUAL_Plugin plugin "); }

// Only logs the main1 layout; nothing from the configuration is stored, and processFrame takes the
// sizes from each frame's images.
void S_DUAL_Plugin::config(const ConfigParam& param) {
    if (!param.mHasMain1) {
        MY_LOGE("config S_DUAL_Plugin: no mIBufferMain1 in the configuration");
        return;
    }
    const ImageInfo& in = param.mIBufferMain1Info;
    MY_LOGD("config S_DUAL_Plugin: mIBufferMain1 fmt=0x%x size=%dx%d stride=%d", in.mFormat, in.mSize.w, in.mSize.h,
            static_cast<int>(in.mStride));
}

void S_DUAL_Plugin::abort(std::vector<RequestPtr>& requests) {
    (void)requests;
    MY_LOGD("abort S_DUAL_Plugin plugin");
}

void S_DUAL_Plugin::uninit() {
    MY_LOGD("uninit S_DUAL plugin");
    // Releases the instance under the same index that processFrame passes to the library, so no
    // frame should be in process by then.
    ops()->release_preview_instance(pipelineCameraId);
}

// Checks the three image handles and then lets ProcessRequest run the node stages, processFrame
// among them. A missing handle gives BAD_VALUE with nothing run. A library failure still gives OK,
// because processFrame handles it by copying the master image and ProcessRequest's result is not
// looked at.
MERROR S_DUAL_Plugin::process(RequestPtr request, RequestCallbackPtr callback) try {
    MY_LOGD_IF(mdebuglog, "process S_DUAL_Plugin plugin[in] ");
    MERROR ret = android::BAD_VALUE;
    if (request && request->mIBufferMain1 && request->mIBufferMain2 && request->mOBufferFull) {
        MY_LOGD_IF(mdebuglog, "process S_DUAL_Plugin pRequest=%p,  pCallback=%p", static_cast<void*>(request.get()),
                   static_cast<void*>(callback.get()));
        ProcessRequest(request.get(), callback.get());
        ret = android::OK;
    }
    MY_LOGD_IF(mdebuglog, "process S_DUAL_Plugin plugin[out] ret=%d", ret);
    // This can switch the per-frame log off but not on: once mdebuglog is false it stays false
    // here, whatever mdebug_on says.
    mdebuglog = mdebuglog && mdebug_on;
    return ret;
} catch (...) {
    MY_LOGE("process S_DUAL_Plugin: failed, frame not processed");
    return android::BAD_VALUE;
}


// Returns 0 on every path, so a missing image or a library failure shows only in the log.
int S_DUAL_Plugin::processFrame(void* request, void* callback) {
    (void)callback;
    Request* req = static_cast<Request*>(request);
    if (!req) return 0;
    // The guards live until the function returns, so the images stay held through both the library
    // call and the fallback copy.
    kelo::BufferGuard main1(req->mIBufferMain1, kUsage), main2(req->mIBufferMain2, kUsage);
    kelo::BufferGuard out(req->mOBufferFull, kUsage);
    if (!main1.get() || !main2.get() || !out.get()) {
        // A handle that gives no image: nothing is processed, nothing written.
        MY_LOGE("processFrame: image missing main1=%p main2=%p out=%p", static_cast<void*>(main1.get()),
                static_cast<void*>(main2.get()), static_cast<void*>(out.get()));
        return 0;
    }
    // The order is fixed: input 0 is the master and input 1 the slave, as the log lines below name
    // them.
    mInputs.resize(2);
    mOutputs.resize(1);
    kelo::fillPreviewImageInfo(main1.get(), mInputs[0]);
    kelo::fillPreviewImageInfo(main2.get(), mInputs[1]);
    kelo::fillPreviewImageInfo(out.get(), mOutputs[0]);
    const VImageInfo& m = mInputs[0];
    const VImageInfo& sl = mInputs[1];
    const VImageInfo& o = mOutputs[0];
    MY_LOGD_IF(mdebuglog, "master image: (%d, %d, %d, %d), fd:%d", m.width, m.height, m.stride, m.scanline, m.fd[0]);
    MY_LOGD_IF(mdebuglog, "slave image: (%d, %d, %d, %d), fd:%d", sl.width, sl.height, sl.stride, sl.scanline,
               sl.fd[0]);
    MY_LOGD_IF(mdebuglog, "output image: (%d, %d, %d, %d), fd:%d", o.width, o.height, o.stride, o.scanline, o.fd[0]);
    // Only STATE_FAIL leads to the fallback; with any other result the output is left as the
    // library wrote it.
    if (ops()->preview_stream_process(&mInputs, &mOutputs, nullptr, pipelineCameraId) == STATE_FAIL) {
        MY_LOGE("preview_stream_process STATE_FAIL!");
        copyImage(main1.get(), out.get());  // the output shows the master image
    }
    return 0;
}
