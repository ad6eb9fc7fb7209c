// The capture beauty provider: registration, the request decision, process and
// the frame and result stages. The parameter translation is capture_fb_params.
#include "cp_fb/capture_fb.h"

#include <NSCam/FeatureBits.h>
#include <NSCam/ImageFormat.h>
#include <NSCam/metadata/Tags.h>
#include <cutils/properties.h>

#include <cstring>

#include "cp_fb/CaptureFbLog.h"
#include "keloalgo/HandleGuards.h"
#include "keloalgo/ImageInfo2.h"
#include "keloalgo/KeloLogScope.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/KeloRegistration.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

// Takes one full-size NV21 still frame through a face beauty algorithm when the app's controls ask
// for it. negotiate decides from the app metadata and notes the sensor id and step-beauty value
// that later stages use. process hands an accepted request to ProcessRequest; processFrame then
// acquires both images, makes the library call and copies input to output if that call fails. A
// thread-local flag carries a missing image from processFrame back to process, which derives the
// completion status from it. updateMetaData releases the library's shot instance once the
// step-beauty value reaches its end mark.
KELO_REGISTER_PROVIDER(Yuv, KeloCaptureFBProviderImpl, nullptr);

namespace {

constexpr MINT kUsage = eBUFFER_USAGE_HW_CAMERA_READWRITE | eBUFFER_USAGE_SW_READ_OFTEN;  // 0x60003
constexpr MINT32 kAlgoFormatNV21 = 1;

// The outcome of the frame stage of the call running on this thread: the
// stages run synchronously inside process(), which reads it afterwards.
thread_local bool tFrameImagesMissing = false;

}  // namespace

kelo::SharedScope create_scope_logger(const char* name) {
    return kelo::makeSharedScope(kelo::kCaptureFbScope, name,
                                 property_get_int32("vendor.debug.camera.tpfb.log", 0) != 0);
}

// The parameter block lives as long as the provider; later refreshes copy into it instead of
// replacing it. Room for one entry in each vector lets assign(1, ...) in processFrame reuse the
// same storage for every frame.
KeloCaptureFBProviderImpl::KeloCaptureFBProviderImpl() : mParams(CameraAlgoParams::create()) {
    m_nodeInstanceId = NODE_INSTANCE_ID_SHOT_YUV;
    Initialize();
    mInputs.reserve(1);
    mOutputs.reserve(1);
}

KeloCaptureFBProviderImpl::~KeloCaptureFBProviderImpl() = default;

void KeloCaptureFBProviderImpl::set(int openId1, int openId2) {
    auto scope = create_scope_logger(__FUNCTION__);
    mOpenID1 = openId1;
    mOpenID2 = openId2;
    MY_LOGD("set openId1:%d openId2:%d", openId1, openId2);
}

const KeloCaptureFBProviderImpl::Property& KeloCaptureFBProviderImpl::property() {
    auto scope = create_scope_logger(__FUNCTION__);
    // Filled once, by the first caller, under the language's guarded
    // initialisation.
    static const Property prop = [this] {
        Property p{};
        p.mName = "THIRD_PARTY_FB";
        p.mFeatures = NSCam::TP_FEATURE_FB;
        // Comes from the instance that makes the first call. The static is shared by all
        // instances, so changing mPropertyWord afterwards does not alter what is returned.
        p.mField16 = mPropertyWord;
        p.mField20 = 2;
        p.mField21 = 1;
        p.mField22 = 0;
        p.mField23 = 0;
        return p;
    }();
    return prop;
}

// Declines with BAD_VALUE unless at least one control asks for processing. Past the mEnable check,
// mOpenID1 is written before the decision, and so is stepBeauty when its tag is found, so a
// declined request can still change both.
MERROR KeloCaptureFBProviderImpl::negotiate(Selection& sel) try {
    auto scope = create_scope_logger(__FUNCTION__);
    char model[PROPERTY_VALUE_MAX] = {};
    property_get("ro.product.model.qzt", model, "unknown");
    if (mEnable == 0) {
        MY_LOGD("Force off TP FB plugin");
        return android::BAD_VALUE;
    }
    mOpenID1 = sel.mSensorId;

    // With no app metadata the decision runs on these defaults, and none of them accepts, so such
    // a selection is declined. aiSceneType has to start at -1 because 0 already passes the >= 0
    // test below.
    MINT32 currentmode = 0, filterType = 0, portraitlightTypeShot = 0, distortionFlag = 0, aiSceneType = -1,
           isExtremeMode = 0;
    MetadataPtr ctrl = sel.mIMetadataApp.getControl();
    if (ctrl) {
        const IMetadata* app = ctrl.get();
        kelo::tryGetMetadata<MINT32>(app, KELO_CONTROL_CURRENTMODE, currentmode);
        kelo::tryGetMetadata<MINT32>(app, KELO_CONTROL_FILTER_TYPE, filterType);
        kelo::tryGetMetadata<MINT32>(app, KELO_CONTROL_PORTRAIT_LIGHT_TYPE, portraitlightTypeShot);
        kelo::tryGetMetadata<MINT32>(app, KELO_CONTROL_DISTORTION_FLAG_BACK, distortionFlag);
        kelo::tryGetMetadata<MINT32>(app, KELO_CONTROL_AI_SCENE_TYPE, aiSceneType);
        kelo::tryGetMetadata<MINT32>(app, KELO_CONTROL_EXTREME_MODE, isExtremeMode);
        MINT32 step = 0;
        // Stored just when the tag is found; otherwise the value of an earlier request stays in
        // force for updateMetaData.
        if (kelo::tryGetMetadata<MINT32>(app, KELO_CONTROL_STEP_BEAUTY, step)) stepBeauty = step;
    } else {
        aiSceneType = -1;
    }
    // The mode bits as the HAL's 64-bit mode word (sign-extended).
    const MINT64 mode = currentmode;
    // On QM3507 bit 0 counts only while bit 0x200 is clear; on other models bit 0 is enough. Mode
    // 0x201 gives 0x201 under the mask, which is not 1, so this term fails on QM3507 and holds
    // elsewhere. Mode 0x001 passes on both.
    const bool modeCondition =
        std::strcmp(model, "QM3507") == 0 ? (mode & 0x201) == 1 : (mode & 1) != 0;
    const bool accepted = (mode & 0x20010) != 0 || isExtremeMode > 0 || aiSceneType >= 0 || distortionFlag != 0 ||
                          portraitlightTypeShot > 0 || filterType > 0 || modeCondition;
    if (!accepted) {
        MY_LOGD("Force off TP FB plugin currentmode = %d filterType = %d, portraitlightTypeShot = %d, "
                "distortionFlag = %d, aiSceneType = %d, isExtremeMode = %d, stepBeauty = %d",
                currentmode, filterType, portraitlightTypeShot, distortionFlag, aiSceneType, isExtremeMode,
                stepBeauty.load());
        return android::BAD_VALUE;
    }
    MY_LOGD("TP FB plugin ON currentmode = %d filterType = %d, portraitlightTypeShot = %d, distortionFlag = %d, "
            "aiSceneType = %d, isExtremeMode = %d, stepBeauty = %d",
            currentmode, filterType, portraitlightTypeShot, distortionFlag, aiSceneType, isExtremeMode,
            stepBeauty.load());
    sel.mIBufferFull.setRequired(true).addAcceptedFormat(eImgFmt_NV21).addAcceptedSize(eImgSize_Full);
    sel.mIMetadataDynamic.setRequired(true);
    sel.mIMetadataApp.setRequired(true);
    sel.mIMetadataHal.setRequired(true);
    sel.mOMetadataApp.setRequired(true);
    sel.mOMetadataHal.setRequired(true);
    return android::OK;
} catch (...) {
    // A selection that could not be filled in is declined, not half-used.
    MY_LOGE("negotiate failed, declined");
    return android::BAD_VALUE;
}

void KeloCaptureFBProviderImpl::init() { auto scope = create_scope_logger(__FUNCTION__); }

void KeloCaptureFBProviderImpl::abort(std::vector<RequestPtr>& requests) {
    auto scope = create_scope_logger(__FUNCTION__);
    (void)requests;  // nothing is held per request
}

void KeloCaptureFBProviderImpl::uninit() { auto scope = create_scope_logger(__FUNCTION__); }

MERROR KeloCaptureFBProviderImpl::process(RequestPtr request, RequestCallbackPtr callback) {
    MERROR status = android::BAD_VALUE;
    bool completed = false;
    try {
        auto scope = create_scope_logger(__FUNCTION__);
        if (request && request->mIBufferFull && request->mOBufferFull) {
            MY_LOGD("CALL capture FB ProcessRequest pRequest=%p,  pCallback=%p", static_cast<void*>(request.get()),
                    static_cast<void*>(callback.get()));
            tFrameImagesMissing = false;
            ProcessRequest(request.get(), callback.get());
            // An image that could not be had is no capture delivered.
            status = tFrameImagesMissing ? android::BAD_VALUE : android::OK;
        } else {
            MY_LOGE("request %p without input or output image, not processed", static_cast<void*>(request.get()));
        }
        // No request, nothing to complete: the HAL would see a completion of
        // a request it never made, once for every such call.
        if (callback && request) {
            MY_LOGD("%s: callback onCompleted request!", __FUNCTION__);
            completed = true;
            callback->onCompleted(request, status);
        }
    } catch (...) {
        MY_LOGE("process failed, request %p not processed", static_cast<void*>(request.get()));
        status = android::BAD_VALUE;
        if (callback && request && !completed) {
            try {
                callback->onCompleted(request, status);
            } catch (...) {
                MY_LOGE("onCompleted failed");
            }
        }
    }
    return status;
}

// Returns 0 on every path, so the return value says nothing about success. Images that could not
// be acquired are signalled through tFrameImagesMissing, which process reads once the stages are
// done.
int KeloCaptureFBProviderImpl::processFrame(void* request, void* callback) {
    (void)callback;
    auto scope = create_scope_logger(__FUNCTION__);
    Request* req = static_cast<Request*>(request);
    if (!req) return 0;
    // in and out are borrowed from these guards, so both have to stay in scope until the library
    // call and the fallback copy are finished.
    kelo::BufferGuard inGuard(req->mIBufferFull, kUsage);
    kelo::BufferGuard outGuard(req->mOBufferFull, kUsage);
    IImageBuffer* in = inGuard.get();
    IImageBuffer* out = outGuard.get();
    if (!in || !out) {
        MY_LOGE("cannot acquire the %s image (in %p out %p), frame not processed", !in ? "input" : "output",
                static_cast<void*>(in), static_cast<void*>(out));
        tFrameImagesMissing = true;
        return 0;  // the guards release what was acquired
    }
    MY_LOGD("[IN] Full image VA: 0x%p Format=%d  NV21(%d)YV12(%d)", reinterpret_cast<void*>(in->getBufVA(0)),
            in->getImgFormat(), eImgFmt_NV21, eImgFmt_YV12);
    MY_LOGD("[OUT] Full image VA: 0x%p Format=%d  NV21(%d)YV12(%d)", reinterpret_cast<void*>(out->getBufVA(0)),
            out->getImgFormat(), eImgFmt_NV21, eImgFmt_YV12);
    MY_LOGD("pInBuffer[%d](%dx%d)(0x%x)=%p pOutBuffer[%d](%dx%d)(0x%x)=%p", static_cast<int>(in->getPlaneCount()),
            in->getImgSize().w, in->getImgSize().h, in->getImgFormat(), static_cast<void*>(in),
            static_cast<int>(out->getPlaneCount()), out->getImgSize().w, out->getImgSize().h, out->getImgFormat(),
            static_cast<void*>(out));

    mInputs.assign(1, kelo::imageInfo2(in, kAlgoFormatNV21));
    mOutputs.assign(1, kelo::imageInfo2(out, kAlgoFormatNV21));
    const VImageInfo2& i = mInputs[0];
    const VImageInfo2& o = mOutputs[0];
    auto va = [](const IImageBuffer* b, size_t p) {
        return p < b->getPlaneCount() ? reinterpret_cast<void*>(b->getBufVA(p)) : nullptr;
    };
    MY_LOGD("ShotYuvNode inputImage (%d x %d), stride0=%d, scanline0=%d, stride1=%d, scanline1=%dplaneSize[0]=%d, "
            "planeSize[1]=%d, fd[0]=%d, fd[1]=%d, pInData[0]=%p, pInData[1]=%p",
            i.width, i.height, i.stride[0], i.scanline[0], i.stride[1], i.scanline[1], i.planeSize[0], i.planeSize[1],
            i.fd[0], i.fd[1], va(in, 0), va(in, 1));
    MY_LOGD("ShotYuvNode ouputImage (%d x %d), stride0=%d, scanline0=%d, stride1=%d, scanline1=%d, planeSize[0]=%d, "
            "planeSize[1]=%d, fd[0]=%d,fd[1]=%d, pOutData[0]=%p, pOutData[1]=%p",
            o.width, o.height, o.stride[0], o.scanline[0], o.stride[1], o.scanline[1], o.planeSize[0], o.planeSize[1],
            o.fd[0], o.fd[1], va(out, 0), va(out, 1));

    MY_LOGD("shot_stream_process_v2 begin");
    int result = keloalgointerfacefuncs::getInstance()->ops->shot_stream_process_v2(
        &mInputs, &mOutputs, KELO_ALGO_CAPTURE_FB, mParams.get(), pipelineCameraId);
    // The flag for missing images stays clear here, so process completes the request with OK even
    // though the output is just a copy of the input.
    if (result == STATE_FAIL) {
        // The capture still delivers the frame, unprocessed.
        copyImage(in, out);
        MY_LOGE("shot_stream_process_v2 STATE_FAIL! end");
    } else {
        MY_LOGD("shot_stream_process_v2 sucess! end");
    }
    return 0;
}

int KeloCaptureFBProviderImpl::updateMetaData(void* request, void* callback) {
    (void)request;
    (void)callback;
    auto scope = create_scope_logger(__FUNCTION__);
    // Compares with the value left by the last negotiate that found the tag: 100 releases the
    // instance of this pipeline camera, while 99 keeps it for the next step.
    if (stepBeauty.load() == kStepBeautyEnd) {
        MY_LOGD("stepBeauty release algo E");
        keloalgointerfacefuncs::getInstance()->ops->release_shot_instance(pipelineCameraId);
        MY_LOGD("stepBeauty release algo X");
    }
    return 0;
}
