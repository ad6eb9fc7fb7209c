// The depth capture provider: the main and second cameras' full images of a
// dual-camera capture go to the algorithm library's depth (type 104), which
// writes the depth map into the output. The capture's values are written into
// the library's own block of its camera (TPDepthParams); no block of its own
// is passed. There is no fallback: a failed algorithm leaves the map as the
// library left it.
#include <NSCam/FeatureBits.h>
#include <NSCam/ImageFormat.h>
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <cutils/properties.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "cp_depth/TPDepthLog.h"
#include "cp_depth/TPDepthParams.h"
#include "keloalgo/ChiKeloAlgoNode.h"
#include "keloalgo/DualShot.h"
#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloLogScope.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/KeloRegistration.h"
#include "keloalgo/ImageInfo2.h"
#include "kelo3rd/keloalgointerfacefuncs.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

namespace {

// The same flags are used for both camera images and for the depth output. CPU reading is included
// because processFrame() also asks for virtual addresses.
constexpr MINT kUsage = eBUFFER_USAGE_HW_CAMERA_READWRITE | eBUFFER_USAGE_SW_READ_OFTEN;
// These format codes belong to the records passed to the algorithm library. They are separate from
// the eImgFmt values that negotiate() offers to the HAL.
constexpr MINT32 kAlgoFmtNV21 = 1;
constexpr MINT32 kAlgoFmtDepth = 5;
// Bit 5 of the current mode, so 0x30 & 0x20 = 0x20 counts as set. Here it only picks the log line
// in negotiate().
constexpr MINT32 kDepthModeBit = 0x20;

// Keep the result in a local variable for as long as the scope should last. A result that is not
// stored is destroyed at the end of the statement.
kelo::UniqueScope createAutoScoper(const char* name) { return kelo::makeUniqueScope(kelo::kDepthScope, name); }

struct TPDepthUtility {
    // Releases the handle it was acquired from; the handle is kept alive.
    struct MetaRelease {
        // Held by value, so the deleter itself keeps the handle usable until release() has run,
        // even if the request lets go of it earlier.
        MetadataHandlePtr handle;
        void operator()(IMetadata*) const { handle->release(); }
    };
    typedef std::unique_ptr<IMetadata, MetaRelease> MetaPtr;

    // The acquired metadata of a handle, released once when the pointer goes;
    // null (nothing to release) without a handle or when the acquire fails.
    static MetaPtr createMetaPtr(const MetadataHandlePtr& handle) {
        // The handle is tested before it is used, so callers may pass an empty one and need only
        // check the result.
        IMetadata* meta = handle ? handle->acquire() : nullptr;
        // A unique_ptr does not call its deleter for a null pointer. That is why the empty
        // MetaRelease in the second case never touches its missing handle.
        return meta ? MetaPtr(meta, MetaRelease{handle}) : MetaPtr(nullptr, MetaRelease{});
    }
};

// What one process() call took from its request, held until the call ends;
// the stages of that call reach it through the calling thread.
struct DepthCall {
    // Kept for more than the lookup: updateParameters() reaches the dynamic metadata through it,
    // which run() does not acquire.
    const DepthPlugin::Request* request;
    // The image and metadata pointers are borrowed from the guards in run() and become invalid
    // when it returns.
    IImageBuffer* main;
    IImageBuffer* second;
    IImageBuffer* depth;
    IMetadata* app;
};
typedef kelo::CallScope<DepthCall> DepthCallScope;

// Shared by all instances of this provider, but not with the bokeh provider, whose list of the
// same name lives in its own unnamed namespace.
kelo::ShotRecordLists gRecords;  // only inside the stages, under g_shot_process_Lock

// The HAL negotiates and then calls process(), which passes the request to run(). There the images
// are acquired and published for the thread, and ProcessRequest() leads back into the stages
// below. Those receive untyped pointers and find the images through currentCall().
class ThirdPartyDepthProvider : public DepthPlugin::IProvider, public ChiKeloAlgoNode {
public:
    typedef DepthPlugin::Property Property;
    typedef DepthPlugin::Selection Selection;
    typedef DepthPlugin::Request Request;
    typedef DepthPlugin::RequestPtr RequestPtr;
    typedef DepthPlugin::RequestCallbackPtr RequestCallbackPtr;

    ThirdPartyDepthProvider();
    ~ThirdPartyDepthProvider() override;

    const Property& property() override;
    MERROR negotiate(Selection& sel) override;
    void init() override;
    MERROR process(RequestPtr request, RequestCallbackPtr callback) override;
    void abort(std::vector<RequestPtr>& requests) override;
    void uninit() override;

    // Has to run before processFrame(), because the library's block must hold this capture's
    // values when the algorithm starts.
    int updateParameters(void* request, void* callback) override;
    int updateMetaData(void* request, void* callback) override;
    int processFrame(void* request, void* callback) override;

private:
    MERROR validate(const Request& r) const;
    MERROR run(const RequestPtr& request, const RequestCallbackPtr& callback);
    static DepthCall* currentCall(void* request);

    // Has to remain the first of these members: the constants after it are initialised from it,
    // and declaration order decides which comes first.
    const kelo::DualShotSwitches mSwitches;
    const MINT8 enable;
    const MINT32 needCurrentFD;
    const MINT32 supportThumbnail;
    const MUINT8 initPhase;
    // Written by negotiate, read by the stages; the HAL may run both at once.
    std::atomic<MINT32> mLogicDeviceId{-1};
};

// The format must be a literal, since it is pasted onto the prefix. The ## removes the comma when
// a message has no arguments.
#define FLOW_LOGD(fmt, ...)                                                                    \
    KELO_LOG_RAW(ANDROID_LOG_DEBUG, "(%d)[%s] " fmt, ::kelo::tid(), "FlowControl", ##__VA_ARGS__)

ThirdPartyDepthProvider::ThirdPartyDepthProvider()
    : mSwitches(kelo::DualShotSwitches::read("depth")),
      enable(mSwitches.enable),
      needCurrentFD(mSwitches.needCurrentFD),
      supportThumbnail(mSwitches.supportThumbnail),
      initPhase(mSwitches.initPhase) {
    // Set ahead of Initialize(), so that the id is in place when the base class starts up.
    m_nodeInstanceId = NODE_INSTANCE_ID_RTB_SHOT_DEPTH;
    Initialize();
    FLOW_LOGD("enable:%d, needCurrentFD:%d, supportThumbnail:%d, initPhase:%u", enable, needCurrentFD,
              supportThumbnail, initPhase);
    // A depth capture has no picture to make a thumbnail of: none is
    // advertised, asked for or required whatever the property says.
    if (supportThumbnail) MY_LOGW("thumbnail property ignored: the provider does not write thumbnails");
    FLOW_LOGD("ctor:%p", static_cast<void*>(this));
}

ThirdPartyDepthProvider::~ThirdPartyDepthProvider() { auto scope = createAutoScoper(__FUNCTION__); }

const ThirdPartyDepthProvider::Property& ThirdPartyDepthProvider::property() {
    auto scope = createAutoScoper(__FUNCTION__);
    // Filled once, from the instance that asks first.
    static const Property prop = [this] {
        // Starts zeroed, so fields not named below stay 0. Later calls, from other instances too,
        // get the same object, and the switches of the first caller stay in force.
        Property p{};
        p.mName = "TP_DEPTH";
        p.mFeatures = NSCam::TP_FEATURE_DEPTH;
        kelo::fillDualShotProperty(p, mSwitches);  // no thumbnail: see the constructor
        p.mField20 = 0;
        p.mField21 = 1;
        return p;
    }();
    return prop;
}

MERROR ThirdPartyDepthProvider::negotiate(Selection& sel) try {
    auto scope = createAutoScoper(__FUNCTION__);
    // Refusing at this point leaves both the selection and the stored device id unchanged.
    if (enable == 0) {
        MY_LOGD("force off tp depth");
        return android::BAD_VALUE;
    }
    // Kept for updateParameters(), which has no selection to look at. The newest negotiation wins,
    // and -1 remains until one has come this far.
    mLogicDeviceId = StereoSettingProvider::__logicalDeviceID;
    MINT32 currentmode = 0, engineerMode = 0;
    kelo::readModeControls(sel.mIMetadataApp, currentmode, engineerMode);
    if (currentmode & kDepthModeBit)
        MY_LOGD("TP Depth plugin ON currentmode = %d, engineerMode=%d", currentmode, engineerMode);
    else  // still takes part: the HAL chose the depth pipeline
        MY_LOGE("Force off TP Depth plugin, currentmode %d, engineerMode %d", currentmode, engineerMode);

    // The loop goes over addresses because the two selections must be changed in place; copies
    // would lose the settings. Both cameras get identical terms, so an added format applies to the
    // pair.
    for (BufferSelection* in : {&sel.mIBufferFull, &sel.mIBufferFull2})
        in->setRequired(true)
            .addAcceptedFormat(eImgFmt_NV21)
            .addAcceptedFormat(eImgFmt_NV12)
            .addAcceptedFormat(eImgFmt_YUV_P010)
            .addAcceptedSize(eImgSize_Full);
    // Both sets of HAL and dynamic metadata are asked for, one per camera. validate() is more
    // lenient than this and accepts a request without the dynamic ones.
    sel.mIMetadataApp.setRequired(true);
    sel.mIMetadataHal.setRequired(true);
    sel.mIMetadataHal2.setRequired(true);
    sel.mIMetadataDynamic.setRequired(true);
    sel.mIMetadataDynamic2.setRequired(true);
    // The size and format of the map depend on the current image ratio and on the capture
    // scenario. They are looked up at each negotiation and not stored.
    StereoHAL::STEREO_IMAGE_RATIO_T ratio = StereoSettingProvider::__imageRatio;
    const StereoHAL::DepthmapInfo map =
        StereoSettingProvider::getDepthmapInfo(ratio, StereoHAL::eSTEREO_SCENARIO_CAPTURE);
    // The accepted size is only the kind eImgSize_Specified, so the actual dimensions have to be
    // given as well. Both the format and the size come from the same map description and should be
    // changed together.
    sel.mOBufferDepth.setRequired(true)
        .addAcceptedFormat(map.format)
        .addAcceptedSize(eImgSize_Specified)
        .setSpecifiedSize(map.size);
    sel.mOMetadataApp.setRequired(true);
    sel.mOMetadataHal.setRequired(true);
    return android::OK;
} catch (...) {
    // An exception from the settings lookups or the selection calls ends as a refusal. Entries
    // made before it was thrown are not undone.
    MY_LOGE("negotiate failed, declined");
    return android::BAD_VALUE;
}

void ThirdPartyDepthProvider::init() {
    auto scope = createAutoScoper(__FUNCTION__);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

void ThirdPartyDepthProvider::uninit() { auto scope = createAutoScoper(__FUNCTION__); }

void ThirdPartyDepthProvider::abort(std::vector<RequestPtr>& requests) {
    auto scope = createAutoScoper(__FUNCTION__);
    // Only logged: requests are handled completely inside process(), so the provider holds none
    // that it could drop.
    for (const RequestPtr& r : requests) MY_LOGD("abort request, reqAddr:%p", static_cast<void*>(r.get()));
}

// Looks at the handles only; whether they can be acquired is found out in run(). The HAL metadata
// of both cameras must be present although this provider does not read them itself.
MERROR ThirdPartyDepthProvider::validate(const Request& r) const {
    // The dynamic metadata are optional: without them the 3A values default.
    if (!r.mIBufferFull || !r.mIBufferFull2 || !r.mIMetadataApp || !r.mIMetadataHal || !r.mIMetadataHal2) {
        MY_LOGE("invalid request with input, req:%p, inFullImg:%p, inFullImg2:%p, inAppMetaPtr:%p, inHalMeta:%p, "
                "inHalMeta2:%p",
                static_cast<const void*>(&r), static_cast<void*>(r.mIBufferFull.get()),
                static_cast<void*>(r.mIBufferFull2.get()), static_cast<void*>(r.mIMetadataApp.get()),
                static_cast<void*>(r.mIMetadataHal.get()), static_cast<void*>(r.mIMetadataHal2.get()));
        return android::BAD_VALUE;
    }
    // The output app and HAL metadata are needed as well as the map. The thumbnail appears in the
    // message but is not part of the test.
    if (!r.mOBufferDepth || !r.mOMetadataApp || !r.mOMetadataHal) {
        MY_LOGE("invalid request with output, reqAddr:%p, outDepthImg:%p, outThumbnail:%p, outAppMeta:%p, "
                "outHalMeta:%p",
                static_cast<const void*>(&r), static_cast<void*>(r.mOBufferDepth.get()),
                static_cast<void*>(r.mOBufferThumbnail.get()), static_cast<void*>(r.mOMetadataApp.get()),
                static_cast<void*>(r.mOMetadataHal.get()));
        return android::BAD_VALUE;
    }
    return android::OK;
}

// Acquires what the stages use, once each, and runs them; everything is
// released when this returns, before the request is completed.
MERROR ThirdPartyDepthProvider::run(const RequestPtr& request, const RequestCallbackPtr& callback) {
    MERROR status = validate(*request);
    if (status != android::OK) return status;
    // The guards are locals, so a failed acquire of a later image still releases the earlier ones
    // on return.
    kelo::BufferGuard main(request->mIBufferFull, kUsage);
    kelo::BufferGuard second(request->mIBufferFull2, kUsage);
    kelo::BufferGuard depth(request->mOBufferDepth, kUsage);
    // Held here for the whole run because the stages share it. The dynamic metadata are left out,
    // since only one stage needs them and it can do without.
    TPDepthUtility::MetaPtr app = TPDepthUtility::createMetaPtr(request->mIMetadataApp);
    // An existing handle may still yield nothing. This test lets the stages use the pointers
    // unchecked.
    if (!main.get() || !second.get() || !depth.get() || !app) {
        MY_LOGE("acquire failed, req:%p, inFullImg:%p, inFullImg2:%p, outDepthImg:%p, inAppMetaPtr:%p",
                static_cast<void*>(request.get()), static_cast<void*>(main.get()), static_cast<void*>(second.get()),
                static_cast<void*>(depth.get()), static_cast<void*>(app.get()));
        return android::BAD_VALUE;
    }
    MY_LOGD("have collected all requests");
    DepthCall call{request.get(), main.get(), second.get(), depth.get(), app.get()};
    // Comes after the guards on purpose. Locals are destroyed in reverse order, so the call is
    // withdrawn from the thread before its images are released.
    DepthCallScope scope(&call);
    // The stages find the call by this address, so it must be the same one that was stored above.
    // Their return codes do not reach the status: coming back from here counts as OK.
    ProcessRequest(request.get(), callback.get());
    return android::OK;
}

MERROR ThirdPartyDepthProvider::process(RequestPtr request, RequestCallbackPtr callback) {
    auto scope = createAutoScoper(__FUNCTION__);
    MY_LOGD("process, reqAddr:%p", static_cast<void*>(request.get()));
    // Stays BAD_VALUE for a null request, which skips the block below and goes straight to the
    // completion.
    MERROR status = android::BAD_VALUE;
    if (request) {
        try {
            // run() has released the images by the time it returns or throws, so the callback
            // never runs while they are still held here.
            status = run(request, callback);
        } catch (...) {
            MY_LOGE("process failed, reqAddr:%p", static_cast<void*>(request.get()));
            status = android::BAD_VALUE;
        }
    }
    MY_LOGD("process done, call complete, reqAddr:%p, callbackPtr:%p, status:%d", static_cast<void*>(request.get()),
            static_cast<void*>(callback.get()), status);
    // The HAL learns of success or failure only here. The function itself returns OK in both
    // cases, and without a callback the status is only logged.
    if (callback) callback->onCompleted(request, status);
    return android::OK;
}

// Finds only calls made on the current thread. A stage moved to another thread would get null here
// and stop with BAD_VALUE.
DepthCall* ThirdPartyDepthProvider::currentCall(void* request) {
    DepthCall* call = DepthCallScope::find(request);
    if (!call) MY_LOGE("no images of request %p in this call", request);
    return call;
}

int ThirdPartyDepthProvider::updateParameters(void* request, void* /*callback*/) {
    auto scope = createAutoScoper(__FUNCTION__);
    DepthCall* call = currentCall(request);
    if (!call) return android::BAD_VALUE;
    // Without dynamic metadata (no handle, or none acquired) the 3A values default.
    TPDepthUtility::MetaPtr dyn = TPDepthUtility::createMetaPtr(call->request->mIMetadataDynamic);
    // The same pipelineCameraId is later handed to the library in processFrame(), so the values
    // and the algorithm call refer to one camera index. A false result becomes BAD_VALUE.
    return kelo::depth::translateDepthShot(call->app, dyn.get(), mLogicDeviceId, pipelineCameraId)
               ? android::OK
               : android::BAD_VALUE;
}

int ThirdPartyDepthProvider::processFrame(void* request, void* /*callback*/) {
    auto scope = createAutoScoper(__FUNCTION__);
    DepthCall* call = currentCall(request);
    if (!call) return android::BAD_VALUE;
    // Removes entries left by a capture that ended in an exception before its own clear. With them
    // the library would get more than two inputs.
    gRecords.clear();
    VImageInfo2List& in = gRecords.in;
    VImageInfo2List& out = gRecords.out;
    // The three arrays run in parallel: index 0 is the main camera and index 1 the second one.
    // Their order is also the order of the library's input list.
    const IImageBuffer* imgs[2] = {call->main, call->second};
    const char* names[2] = {"inputMainImage", "inputSubImage"};
    const char* data[2] = {"pMainInData", "pSubInData"};
    for (int k = 0; k < 2; ++k) {
        in.push_back(kelo::imageInfo2(imgs[k], kAlgoFmtNV21, 2));
        // Refers to the record inside the list and is used only until the next push_back, which
        // may move the records.
        const VImageInfo2& r = in.back();
        MY_LOGD("%s (%d x %d), stride[0]=%d, scanline[0]=%d, stride[1]=%d, scanline[1]=%d, planeSize[0]=%d, "
                "planeSize[1]=%d, fd[0]=%d, fd[1]=%d, %s[0]=%p, %s[1]=%p",
                names[k], r.width, r.height, r.stride[0], r.scanline[0], r.stride[1], r.scanline[1], r.planeSize[0],
                r.planeSize[1], r.fd[0], r.fd[1], data[k], reinterpret_cast<void*>(imgs[k]->getBufVA(0)), data[k],
                reinterpret_cast<void*>(imgs[k]->getPlaneCount() > 1 ? imgs[k]->getBufVA(1) : 0));
    }
    // The map is a single plane, hence the plane count of 1 and a log line with one stride and one
    // address.
    out.push_back(kelo::imageInfo2(call->depth, kAlgoFmtDepth, 1));
    const VImageInfo2& o = out.back();
    MY_LOGD("ouputImage (%d x %d), stride=%d, scanline=%d, planeSize[0]=%d, fd[0]=%d, pOutData[0]=%p", o.width,
            o.height, o.stride[0], o.scanline[0], o.planeSize[0], o.fd[0],
            reinterpret_cast<void*>(call->depth->getBufVA(0)));

    // Of the possible results only STATE_FAIL is looked at, and it is only logged. The stage still
    // returns OK, so the HAL is not told through the status that the map may be incomplete.
    if (keloalgointerfacefuncs::getInstance()->ops->shot_stream_process_v2(&in, &out, KELO_ALGO_DEPTH, nullptr,
                                                                           pipelineCameraId) == STATE_FAIL)
        MY_LOGE("%s: shot_stream_process_v2 STATE_FAIL!", __FUNCTION__);
    // The records point at buffers that are released once run() returns, so none may stay in the
    // global lists.
    gRecords.clear();
    return android::OK;
}

int ThirdPartyDepthProvider::updateMetaData(void* /*request*/, void* /*callback*/) {
    // Leaves the output metadata as they came; the result of this provider is the depth map alone.
    auto scope = createAutoScoper(__FUNCTION__);
    return android::OK;
}

// Other sources cannot name the class because of the unnamed namespace, so the registration is
// their way to it.
KELO_REGISTER_PROVIDER(Depth, ThirdPartyDepthProvider, nullptr);

}  // namespace
