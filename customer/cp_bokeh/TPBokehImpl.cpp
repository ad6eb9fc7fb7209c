// The bokeh capture provider: the main camera's full image and the capture's
// depth map go to the algorithm library's bokeh (type 105), which renders the
// background blur into the output. The few values it sets are written into
// the library's own block of its camera; it passes no block of its own. When
// the algorithm fails, or the engineer mode asks for the calibration bypass,
// the output is a copy of the main image.
#define KELO_LOG_TAG "PipelinePlugin/ThirdPartyBokehProvider"
// These macros are defined ahead of the includes so that the logging headers can already see them
// when they are read. Moving them below the includes could change what those headers set up.
#define KELO_LOG_MODULE 0x8002006
#define KELO_LOG_FILTER 0x8002000
#define KELO_LOG_WITH_TID 1

#include <NSCam/FeatureBits.h>
#include <NSCam/ImageFormat.h>
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <cutils/properties.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "kelo3rd/CameraAlgoParams.h"
#include "keloalgo/ChiKeloAlgoNode.h"
#include "keloalgo/DualShot.h"
#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloLog.h"
#include "keloalgo/KeloLogScope.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/KeloRegistration.h"
#include "keloalgo/SensorStatic.h"
#include "keloalgo/ImageInfo2.h"
#include "kelo3rd/keloalgointerfacefuncs.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

namespace {

// One set of flags serves the two inputs and the output alike. The CPU read flag is there because
// the stages also take virtual addresses of these buffers.
constexpr MINT kUsage = eBUFFER_USAGE_HW_CAMERA_READWRITE | eBUFFER_USAGE_SW_READ_OFTEN;
constexpr MINT32 kAlgoFmtNV21 = 1;
constexpr MINT32 kAlgoFmtDepth = 5;
// A mask of bits 0, 1, 2 and 7, and one set bit is enough. An engineerMode of 0x80 gives 0x80 &
// 0x87 = 0x80 and takes the bypass, while 0x10 gives 0 and lets the algorithm run.
constexpr MINT32 kEngCalibBits = 0x87;
// Bit 5 of the current mode. A mode of 0x21 gives 0x21 & 0x20 = 0x20 and counts as bokeh, whatever
// the other bits say. In negotiate it only picks the log line, but in updateParameters it decides
// the shotMode value.
constexpr MINT32 kBokehModeBit = 0x20;

// The result has to be kept in a named local, as the callers do with their own function name. A
// discarded return value is destroyed at once, and the scope would end before the work it is meant
// to cover.
kelo::UniqueScope createAutoScoper(const char* name) { return kelo::makeUniqueScope(kelo::kBokehScope, name); }

// What one process() call took from its request, held until the call ends.
// The stages of that call reach it through the calling thread, so two
// requests on two threads or instances never see each other's images.
struct BokehCall {
    // The pointers are borrowed. The guards in run() own the acquired images and metadata, so
    // nothing may keep a BokehCall or its members after run() has returned.
    const BokehPlugin::Request* request;
    IImageBuffer* main;
    IImageBuffer* depth;
    IImageBuffer* out;
    IMetadata* app;
};
typedef kelo::CallScope<BokehCall> BokehCallScope;

// One list pair for all instances of this provider, which is why the lock matters: two captures
// filling it at once would mix their image records.
kelo::ShotRecordLists gRecords;  // only inside the stages, under g_shot_process_Lock

// The HAL enters through negotiate() and process(), the node base through the three stages.
// process() calls run(), which acquires the images and starts the stages with ProcessRequest().
// The stages get only untyped pointers, so they fetch the images with currentCall().
class ThirdPartyBokehProvider : public BokehPlugin::IProvider, public ChiKeloAlgoNode {
public:
    typedef BokehPlugin::Property Property;
    typedef BokehPlugin::Selection Selection;
    typedef BokehPlugin::Request Request;
    typedef BokehPlugin::RequestPtr RequestPtr;
    typedef BokehPlugin::RequestCallbackPtr RequestCallbackPtr;

    ThirdPartyBokehProvider();
    ~ThirdPartyBokehProvider() override;

    const Property& property() override;
    MERROR negotiate(Selection& sel) override;
    void init() override;
    MERROR process(RequestPtr request, RequestCallbackPtr callback) override;
    void abort(std::vector<RequestPtr>& requests) override;
    void uninit() override;

    // This stage has to come before processFrame(), which relies on the pipelineCameraId and
    // engineerMode found here.
    int updateParameters(void* request, void* callback) override;
    int updateMetaData(void* request, void* callback) override;
    int processFrame(void* request, void* callback) override;

private:
    MERROR validate(const Request& r) const;
    MERROR run(const RequestPtr& request, const RequestCallbackPtr& callback);
    static BokehCall* currentCall(void* request);
    void logImage(const char* what, const IImageBuffer& img, size_t planes, const char* dataName) const;

    // Must stay declared before the four constants below. Members are initialised in declaration
    // order, and those constants are copied from this one.
    const kelo::DualShotSwitches mSwitches;
    const MINT8 enable;
    const MINT32 needCurrentFD;
    const MINT32 supportThumbnail;
    const MUINT8 initPhase;
    MINT32 drawDepth = 0;
    // Sticky: a request without the tag keeps the last value. Written and read
    // only inside the stages.
    MINT32 engineerMode = 0;
    // Written by negotiate, read by the stages; the HAL may run both at once.
    std::atomic<MINT32> mLogicDeviceId{-1};
};

// The format has to be a string literal because it is joined to the prefix at compile time. The
// fixed word FlowControl stands where a function name would otherwise go.
#define FLOW_LOGD(fmt, ...)                                                                    \
    KELO_LOG_RAW(ANDROID_LOG_DEBUG, "(%d)[%s] " fmt, ::kelo::tid(), "FlowControl", ##__VA_ARGS__)

ThirdPartyBokehProvider::ThirdPartyBokehProvider()
    : mSwitches(kelo::DualShotSwitches::read("bokeh")),
      enable(mSwitches.enable),
      needCurrentFD(mSwitches.needCurrentFD),
      supportThumbnail(mSwitches.supportThumbnail),
      initPhase(mSwitches.initPhase) {
    // The id is set before Initialize() so that the base class can already find it there.
    m_nodeInstanceId = NODE_INSTANCE_ID_RTB_SHOT;
    Initialize();
    drawDepth = property_get_bool("vendor.debug.camera.tp.bokeh.draw.depth", 0);
    FLOW_LOGD("enable:%d, needCurrentFD:%d, supportThumbnail:%d, initPhase:%u, drawDepth:%d", enable, needCurrentFD,
              supportThumbnail, initPhase, drawDepth);
    // Nothing here writes a thumbnail, so none is advertised or required
    // whatever the property says: the HAL makes it from the output.
    if (supportThumbnail)
        MY_LOGW("thumbnail property ignored: the provider does not write thumbnails");
    FLOW_LOGD("ctor:%p", static_cast<void*>(this));
}

ThirdPartyBokehProvider::~ThirdPartyBokehProvider() { auto scope = createAutoScoper(__FUNCTION__); }

const ThirdPartyBokehProvider::Property& ThirdPartyBokehProvider::property() {
    auto scope = createAutoScoper(__FUNCTION__);
    // Filled once, from the instance that asks first.
    static const Property prop = [this] {
        // The value initialisation zeroes the fields that are not set below. The lambda uses this
        // only during the first call, so the finished static does not depend on that instance
        // living on.
        Property p{};
        p.mName = "TP_BOKEH";
        p.mFeatures = NSCam::TP_FEATURE_BOKEH;
        kelo::fillDualShotProperty(p, mSwitches);  // no thumbnail: see the constructor
        p.mField20 = 1;
        return p;
    }();
    return prop;
}

MERROR ThirdPartyBokehProvider::negotiate(Selection& sel) try {
    auto scope = createAutoScoper(__FUNCTION__);
    // The switch is read once at construction, so a property changed later has no effect on this
    // instance. Declining here comes before the selection is touched.
    if (enable == 0) {
        MY_LOGD("force off tp bokeh");
        return android::BAD_VALUE;
    }
    // Stored at negotiation because the request does not bring the device id to the stages. Until
    // a first negotiation gets this far the value is -1.
    mLogicDeviceId = StereoSettingProvider::__logicalDeviceID;
    MINT32 currentmode = 0, mode = 0;
    // Both values start at 0, which is what the log shows if the controls cannot be read. They are
    // local: the engineerMode member is set from the request's own metadata later.
    kelo::readModeControls(sel.mIMetadataApp, currentmode, mode);
    if (currentmode & kBokehModeBit)
        MY_LOGD("TP Bokeh plugin ON currentmode = %d, engineerMode=%d", currentmode, mode);
    else  // still takes part: the HAL chose the bokeh pipeline
        MY_LOGE("Force off TP Bokeh plugin, currentmode %d, engineerMode %d", currentmode, mode);

    // What is marked as required here matches what validate() insists on, so a change to one list
    // needs the same change in the other.
    sel.mIBufferFull.setRequired(true).addAcceptedFormat(eImgFmt_NV21).addAcceptedSize(eImgSize_Full);
    sel.mIBufferDepth.setRequired(true).addAcceptedFormat(eImgFmt_Y8).addAcceptedSize(eImgSize_Specified);
    sel.mIMetadataApp.setRequired(true);
    sel.mIMetadataHal.setRequired(true);
    sel.mIMetadataDynamic.setRequired(true);
    sel.mOBufferFull.setRequired(true).addAcceptedFormat(eImgFmt_NV21).addAcceptedSize(eImgSize_Full);
    sel.mOMetadataApp.setRequired(true);
    sel.mOMetadataHal.setRequired(true);
    return android::OK;
} catch (...) {
    // The handler covers the whole body, so an exception becomes a refusal and does not reach the
    // HAL. The selection may be partly filled by then.
    MY_LOGE("negotiate failed, declined");
    return android::BAD_VALUE;
}

void ThirdPartyBokehProvider::init() {
    auto scope = createAutoScoper(__FUNCTION__);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

void ThirdPartyBokehProvider::uninit() { auto scope = createAutoScoper(__FUNCTION__); }

void ThirdPartyBokehProvider::abort(std::vector<RequestPtr>& requests) {
    auto scope = createAutoScoper(__FUNCTION__);
    // The provider keeps no queue: process() finishes a request before it returns. Nothing is left
    // here to cancel, so the addresses are only logged.
    for (const RequestPtr& r : requests) MY_LOGD("abort request, reqAddr:%p", static_cast<void*>(r.get()));
}

// Checks only that the handles exist, without acquiring anything. The HAL and dynamic metadata are
// demanded too, although the stages read just the app metadata. A missing thumbnail is logged but
// is no reason to refuse.
MERROR ThirdPartyBokehProvider::validate(const Request& r) const {
    if (!r.mIBufferFull || !r.mIBufferDepth || !r.mIMetadataApp || !r.mIMetadataHal || !r.mIMetadataDynamic) {
        MY_LOGE("invalid request with input, req:%p, inFullImg:%p, inDepthImg:%p, inAppMeta:%p, inHalMeta:%p, "
                "inDynamicMeta:%p",
                static_cast<const void*>(&r), static_cast<void*>(r.mIBufferFull.get()),
                static_cast<void*>(r.mIBufferDepth.get()), static_cast<void*>(r.mIMetadataApp.get()),
                static_cast<void*>(r.mIMetadataHal.get()), static_cast<void*>(r.mIMetadataDynamic.get()));
        return android::BAD_VALUE;
    }
    if (!r.mOBufferFull || !r.mOMetadataApp || !r.mOMetadataHal) {
        MY_LOGE("invalid request with output, req:%p, outFullImg:%p, outThumbnail:%p, outAppMeta:%p, outHalMeta:%p",
                static_cast<const void*>(&r), static_cast<void*>(r.mOBufferFull.get()),
                static_cast<void*>(r.mOBufferThumbnail.get()), static_cast<void*>(r.mOMetadataApp.get()),
                static_cast<void*>(r.mOMetadataHal.get()));
        return android::BAD_VALUE;
    }
    return android::OK;
}

// Acquires what the stages use, once each, and runs them; everything is
// released when this returns, before the request is completed.
MERROR ThirdPartyBokehProvider::run(const RequestPtr& request, const RequestCallbackPtr& callback) {
    MERROR status = validate(*request);
    if (status != android::OK) return status;
    // From here on each guard releases its own handle on every way out, including the early return
    // below and an exception from a stage.
    kelo::BufferGuard main(request->mIBufferFull, kUsage);
    kelo::BufferGuard depth(request->mIBufferDepth, kUsage);
    kelo::BufferGuard out(request->mOBufferFull, kUsage);
    kelo::MetaGuard app(request->mIMetadataApp);
    // A handle can exist and still fail to give its buffer, so this second check is needed after
    // validate(). The stages use the four pointers without testing them again.
    if (!main.get() || !depth.get() || !out.get() || !app.get()) {
        MY_LOGE("acquire failed, req:%p, inFullImg:%p, inDepthImg:%p, outFullImg:%p, inAppMeta:%p",
                static_cast<void*>(request.get()), static_cast<void*>(main.get()), static_cast<void*>(depth.get()),
                static_cast<void*>(out.get()), static_cast<void*>(app.get()));
        return android::BAD_VALUE;
    }
    // Declared after the guards and therefore destroyed before them, as is the scope below. The
    // stages can no longer find the call by the time its images are released.
    BokehCall call{request.get(), main.get(), depth.get(), out.get(), app.get()};
    BokehCallScope scope(&call);
    // The address passed here must be the one stored in the call, because the stages look the call
    // up by it. OK afterwards means that the stages were started and came back; a stage's own
    // error code is not carried into it.
    ProcessRequest(request.get(), callback.get());
    return android::OK;
}

MERROR ThirdPartyBokehProvider::process(RequestPtr request, RequestCallbackPtr callback) {
    auto scope = createAutoScoper(__FUNCTION__);
    MY_LOGD("process, reqAddr:%p", static_cast<void*>(request.get()));
    // The failure value is set first, so a null request skips the work and is still reported as
    // BAD_VALUE.
    MERROR status = android::BAD_VALUE;
    if (request) {
        try {
            status = run(request, callback);
        } catch (...) {
            // Unwinding has already released the images here. Catching the exception keeps the
            // completion below reachable, so the HAL still hears about a request that failed.
            MY_LOGE("process failed, reqAddr:%p", static_cast<void*>(request.get()));
            status = android::BAD_VALUE;
        }
    }
    MY_LOGD("process done, call complete, reqAddr:%p, callbackPtr:%p, status:%d", static_cast<void*>(request.get()),
            static_cast<void*>(callback.get()), status);
    // The real outcome travels through the callback. The return value stays OK even for a failed
    // request, so callers must not read success from it.
    if (callback) callback->onCompleted(request, status);
    return android::OK;
}

// Returns null when this thread has no call for the given request, and both stages that use it
// then stop with BAD_VALUE.
BokehCall* ThirdPartyBokehProvider::currentCall(void* request) {
    BokehCall* call = BokehCallScope::find(request);
    if (!call) MY_LOGE("no images of request %p in this call", request);
    return call;
}

int ThirdPartyBokehProvider::updateParameters(void* request, void* /*callback*/) {
    auto scope = createAutoScoper(__FUNCTION__);
    BokehCall* call = currentCall(request);
    if (!call) return android::BAD_VALUE;
    // The atomic is read once. A negotiation running in parallel may change it, and the lookup and
    // the log lines below should speak of the same device.
    const MINT32 deviceId = mLogicDeviceId;
    const kelo::SensorStatic st = kelo::readDeviceStatic(deviceId);
    // Only a facing that was really read changes pipelineCameraId. In the two error cases the
    // stage logs and goes on with the index it already had.
    if (!st.hasProvider) {
        MY_LOGE("dualshot pMetadataProvider.get() == NULL, mLogicDeviceId: %d", deviceId);
    } else if (st.hasFacing) {
        pipelineCameraId = kelo::pipelineCameraIdForFacing(st.facing);
        MY_LOGD("dualshot cameraFacingShot : %d, mLogicDeviceId: %d", st.facing, deviceId);
    } else {
        MY_LOGE("dualshot !no static info: MTK_SENSOR_INFO_FACING(ANDROID_LENS_FACING), mLogicDeviceId: %d", deviceId);
    }
    // The library's own block: the bokeh passes no block of its own. The
    // preview providers write their fields into the same block per frame.
    CameraAlgoParams* block = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(pipelineCameraId);
    if (!block) {
        MY_LOGE("no algorithm block for index %d", pipelineCameraId);
        return android::BAD_VALUE;
    }
    block->pipelineCameraIdShot = pipelineCameraId;

    // These are the values for a request that lacks the tags: mode 0, a rotation of 270 and no
    // mirroring. They are set anew for each capture, so unlike engineerMode they never carry over
    // from an earlier one.
    MINT32 currentmode = 0, orientation = 270, mirror = 0;
    kelo::tryGetMetadata<MINT32>(call->app, KELO_CONTROL_CURRENTMODE, currentmode);
    kelo::tryGetMetadata<MINT32>(call->app, KELO_CONTROL_ENGINEER_MODE, engineerMode);
    kelo::tryGetMetadata<MINT32>(call->app, ANDROID_JPEG_ORIENTATION, orientation);
    kelo::tryGetMetadata<MINT32>(call->app, KELO_CONTROL_MIRROR, mirror);
    MY_LOGD("dualshot jpegRotation: %d", orientation);
    MY_LOGD("shot isMirror: %d", mirror);
    block->jpegOrientation = orientation;
    block->isMirror = mirror;

    MY_LOGD("%s: BEFORE engineerMode = %d , currentmode = %d", __FUNCTION__, engineerMode, currentmode);
    MINT32 modeType = 0;
    // With engineerMode 0 and currentmode 0x20 the result is INT32_MIN. With engineerMode 0x80, or
    // with currentmode 0, it stays 0. A missing bokeh bit only changes this value; processFrame()
    // still calls the algorithm.
    if ((engineerMode & kEngCalibBits) == 0 && (currentmode & kBokehModeBit)) modeType = INT32_MIN;  // bit 31
    MY_LOGD("%s: AFTER engineerMode = %d , modeType = %d", __FUNCTION__, engineerMode, modeType);
    block->shotMode = static_cast<MINT64>(modeType);  // sign-extended: 0xFFFFFFFF80000000
    return android::OK;
}

void ThirdPartyBokehProvider::logImage(const char* what, const IImageBuffer& img, size_t planes,
                                       const char* dataName) const {
    // Built again for the log only, with format 0, so that the record handed to the library is not
    // involved.
    const VImageInfo2 r = kelo::imageInfo2(&img, 0, planes);
    void* va0 = reinterpret_cast<void*>(img.getBufVA(0));
    if (planes == 1) {
        MY_LOGD("%s (%d x %d), stride=%d, scanline=%d, planeSize[0]=%d, fd[0]=%d, %s[0]=%p", what, r.width, r.height,
                r.stride[0], r.scanline[0], r.planeSize[0], r.fd[0], dataName, va0);
        return;
    }
    // The buffer may hold fewer planes than the caller wants logged. Its own count is tested
    // first, so the second address is logged as null and not asked for.
    void* va1 = reinterpret_cast<void*>(img.getPlaneCount() > 1 ? img.getBufVA(1) : 0);
    MY_LOGD("%s (%d x %d), stride[0]=%d, scanline[0]=%d, stride[1]=%d, scanline[1]=%d, planeSize[0]=%d, "
            "planeSize[1]=%d, fd[0]=%d, fd[1]=%d, %s[0]=%p, %s[1]=%p",
            what, r.width, r.height, r.stride[0], r.scanline[0], r.stride[1], r.scanline[1], r.planeSize[0],
            r.planeSize[1], r.fd[0], r.fd[1], dataName, va0, dataName, va1);
}

int ThirdPartyBokehProvider::processFrame(void* request, void* /*callback*/) {
    auto scope = createAutoScoper(__FUNCTION__);
    BokehCall* call = currentCall(request);
    if (!call) return android::BAD_VALUE;
    // Clears what an earlier capture may have left: if it threw midway, it never reached the clear
    // at the end.
    gRecords.clear();
    VImageInfo2List& in = gRecords.in;
    VImageInfo2List& out = gRecords.out;
    // The main image goes in first and the depth map second, the first with two planes and the
    // second with one. Keep this order, since the library gets both in one list.
    in.push_back(kelo::imageInfo2(call->main, kAlgoFmtNV21, 2));
    logImage("inputMainImage", *call->main, 2, "pMainInData");
    in.push_back(kelo::imageInfo2(call->depth, kAlgoFmtDepth, 1));
    logImage("inputSubImage", *call->depth, 1, "pSubInData");
    out.push_back(kelo::imageInfo2(call->out, kAlgoFmtNV21, 2));
    logImage("ouputImage", *call->out, 2, "pOutData");

    // In the bypass the records have been built and logged but the library is not called. The
    // output is then the plain main image, so the capture still delivers a picture.
    if (engineerMode & kEngCalibBits) {
        copyImage(call->main, call->out);
        MY_LOGD("%s: bypass in engcalib mode!", __FUNCTION__);
    } else if (keloalgointerfacefuncs::getInstance()->ops->shot_stream_process_v2(
                   &in, &out, KELO_ALGO_BOKEH, nullptr, pipelineCameraId) == STATE_FAIL) {
        // Only STATE_FAIL leads here. The copy replaces whatever the library may have written
        // before it gave up.
        copyImage(call->main, call->out);
        MY_LOGE("%s: shot_stream_process_v2 STATE_FAIL!", __FUNCTION__);
    }
    // The records describe buffers that run() is about to release, so they must not outlive this
    // stage.
    gRecords.clear();
    return android::OK;
}

int ThirdPartyBokehProvider::updateMetaData(void* /*request*/, void* /*callback*/) {
    // Nothing is written to the output metadata here, although negotiate() requires them and
    // validate() checks that they exist.
    auto scope = createAutoScoper(__FUNCTION__);
    return android::OK;
}

// The class sits in an unnamed namespace, so other sources cannot name it and reach it only
// through this registration.
KELO_REGISTER_PROVIDER(Bokeh, ThirdPartyBokehProvider, nullptr);

}  // namespace
