// The multi-camera zoom preview provider: registration, negotiation,
// lifecycle, the frame and its fallback. The per-camera translation lives in
// kelo_streaming_sat_params.cpp, the face results in kelo_streaming_sat_faces.cpp.
#include "s_sat/kelo_streaming_sat.h"

#include <NSCam/FeatureBits.h>
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/StereoSizeProvider.h>
#include <NSCam/metadata/Tags.h>
#include <cutils/properties.h>
#include <vsdof/util/vsdof_util.h>

#include <cstring>
#include <new>

#include "keloalgo/ChiKeloAlgoNode.h"
#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloEntries.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/KeloRegistration.h"
#include "keloalgo/PreviewImageInfo.h"
#include "s_sat/SatLog.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

// Merges the images of up to two cameras into one preview frame through the library, and copies a
// single camera's image when the merge fails. The configuration requests the buffers and opens the
// container for master-camera records; init() pushes the first record and so has to follow it.
// process() acquires the request, classifies the inputs, translates the metadata, runs
// processFrame() and then fills the output info or calls fallback(); camera ids and faces follow
// either way. mIO lends the acquired pointers to the helpers for one process() call, while
// mCoordinate carries over between frames.
KELO_REGISTER_PROVIDER(Join, S_SAT_Plugin, nullptr);

// The extern declaration in the log header gives this const external linkage; without it the
// definition would be local to this unit and the others could not link to it.
const ::kelo::LogScopeSpec kSatFuncLifeScope = {KELO_LOG_TAG, KELO_LOG_MODULE, KELO_LOG_FILTER,
                                                ::kelo::LogScopeSpec::Form::Name, "[%s] +", "[%s] -", nullptr,
                                                nullptr};

namespace {

constexpr MINT kUsage = eBUFFER_USAGE_HW_CAMERA_READWRITE | eBUFFER_USAGE_SW_READ_OFTEN;
constexpr const char* kUser = "MtkCam/Plugin_S_SAT";
constexpr MINT32 kFovaType = 1;
constexpr size_t kFovaCapacity = 3;

const KeloAlgoOps* ops() { return keloalgointerfacefuncs::getInstance()->ops; }


// Array parameters are really pointers, so the size is spelled out as four floats; sizeof(dst)
// would give the size of a pointer.
void setRegion(MFLOAT dst[4], const MFLOAT src[4]) { std::memcpy(dst, src, 4 * sizeof(MFLOAT)); }

}  // namespace

// Reads the debug switches and prepares storage that the frames reuse: room for two inputs and one
// output. A nonzero coordinate property makes even the first successful frame report the
// algorithm's rectangle.
S_SAT_Plugin::S_SAT_Plugin() {
    SAT_FUNCTION_LIFE("S_SAT_Plugin");
    mStateNames = {{ALL_MISS, "ALL_MISS"},
                   {INIT_STATE, "INIT_STATE"},
                   {MAIN1_ONLY, "MAIN1_ONLY"},
                   {MAIN2_ONLY, "MAIN2_ONLY"},
                   {BOTH_VALID, "BOTH_VALID"},
                   {MISS_MAIN1_META, "MISS_MAIN1_META"},
                   {MISS_MAIN2_META, "MISS_MAIN2_META"},
                   {MISS_BOTH_META, "MISS_BOTH_META"}};
    mSpecifySize = property_get_bool("vendor.debug.vsdof.fova.specifysize", 0) != 0;
    mDumpBuffer = property_get_bool("vendor.debug.vsdof.fova.dumpbuffer", 0) != 0;
    mCoordinate = property_get_int32("vendor.debug.vsdof.fova.cooridinate", 0);
    MINT32 main1 = -1, main2 = -1;
    // Both indices are reset on failure, so a half-written pair is not used for the dump names.
    if (!StereoSettingProvider::getStereoSensorIndex(main1, main2)) main1 = main2 = -1;
    if (mDumpBuffer) TuningUtils::extract_by_SensorOpenId(&mDumpNamingHint, main1);
    // The nothrow form gives a null stream when memory runs out instead of throwing out of the
    // constructor.
    mMdpStream.reset(new (std::nothrow) DpIspStream(DpIspStream::ISP_ZSD_STREAM));
    mImages.reserve(2);
    mMetas.reserve(2);
    mInfos.reserve(2);
    mInputs.reserve(2);
    mOutputs.reserve(1);
    std::memset(&mFaces, 0, sizeof(mFaces));
    std::memset(&mFdInfo, 0, sizeof(mFdInfo));
    MY_LOGI("S_SAT_Plugin E");
}

S_SAT_Plugin::~S_SAT_Plugin() { MY_LOGI("destroy S_SAT plugin"); }

// Looks the state up without inserting, so a value missing from the table gives "UNKNOWN". The
// pointer refers to a string inside the map and holds as long as the map is not changed.
const char* S_SAT_Plugin::stateName(valid_input_state s) const {
    auto it = mStateNames.find(s);
    return it == mStateNames.end() ? "UNKNOWN" : it->second.c_str();
}

void S_SAT_Plugin::set(int openID1, int openID2) {
    mOpenID1 = openID1;
    mOpenID2 = openID2;
    MY_LOGI("set openID1:%d openID2:%d", openID1, openID2);
}

// The first call fills the static object, and later calls return the same reference.
const S_SAT_Plugin::Property& S_SAT_Plugin::property() {
    static Property prop;
    static bool inited = false;
    MY_LOGI("property E");
    if (!inited) {
        prop.mName = "KELO_SAT_PREVIEW";
        prop.mFeatures = NSCam::TP_FEATURE_SAT;
        inited = true;
    }
    return prop;
}

// Declines each stage while bit 0x20 of the stereo feature mode is clear: mode 0x21 goes on, mode
// 0x01 returns BAD_VALUE. The configuration stage is the one that fills in the selection.
MERROR S_SAT_Plugin::negotiate(Selection& sel) try {
    MY_LOGI("negotiate E");
    MUINT32 mode = StereoSettingProvider::getStereoFeatureMode();
    if ((mode & 0x20) == 0) {
        MY_LOGI("Dual Feature Mode is (%d)", static_cast<int>(mode));
        return android::BAD_VALUE;
    }
    if (sel.mSelStage == eSelStage_CFG) getConfigSetting(sel);
    MY_LOGD("mSelStage input is (%d) mode(%d)", sel.mSelStage, static_cast<int>(mode));
    return android::OK;
} catch (...) {
    MY_LOGE("mSelStage %d: the selection could not be filled in, declined", sel.mSelStage);
    return android::BAD_VALUE;
}

// Opens the record container, remembers the sensor ids for init() and asks for three buffers and
// seven metadata sets, all required.
MERROR S_SAT_Plugin::getConfigSetting(Selection& sel) {
    SAT_FUNCTION_LIFE("getConfigSetting");
    MY_LOGI("getConfigSetting E");
    MY_LOGI("S_SAT getConfigSetting");
    // The container is found by user, timestamp and type. A null writer does not fail the
    // configuration: init() and processFrame() test it and skip their records.
    mFovaWriter = IGenericContainerManager::getWriter(kUser, sel.mTimestamp, kFovaType);
    MY_LOGI("make reader timestamp(%ld)", static_cast<long>(sel.mTimestamp));
    if (mFovaWriter) {
        mFovaWriter->setCapacity(kFovaCapacity);
        MY_LOGI("capacity:%zu size:%zu", mFovaWriter->capacity(), mFovaWriter->size());
    } else {
        MY_LOGE("no FOVA container for timestamp %ld", static_cast<long>(sel.mTimestamp));
    }
    // init() takes the first of these ids as the initial master.
    mSensorIds = sel.mSensorIdList;

    sel.mCfgMode = 1;
    sel.mCfgModeReserved = 0;
    sel.mCfgFlag = 1;
    sel.mCfgRun = 1;
    // One format is chosen for both inputs and the output, so a fallback copy needs no conversion
    // as long as the sizes match too.
    const MINT format = property_get_bool("vendor.debug.tpi.s.fova.yv21", 0) ? eImgFmt_YV12 : eImgFmt_NV21;
    BufferSelection* buffers[3] = {&sel.mIBufferMain1, &sel.mIBufferMain2, &sel.mOBufferFull};
    for (BufferSelection* b : buffers) b->setRequired(true).addAcceptedFormat(format);
    MetadataSelection* metas[7] = {&sel.mIMetadataApp,      &sel.mIMetadataHal1,      &sel.mIMetadataHal2,
                                   &sel.mIMetadataDynamic1, &sel.mIMetadataDynamic2, &sel.mOMetadataApp,
                                   &sel.mOMetadataHal};
    for (MetadataSelection* m : metas) m->setRequired(true);
    if (mSpecifySize) {
        // The multi-camera pipeline's own preview size becomes the selection's
        // maximum output, which every buffer is given.
        sel.mMaxOutputSize = StereoSizeProvider::getInstance()->getPreviewSize();
        for (BufferSelection* b : buffers)
            b->addAcceptedSize(eImgSize_Specified).setSpecifiedSize(sel.mMaxOutputSize);
    } else {
        for (BufferSelection* b : buffers) b->addAcceptedSize(eImgSize_Full);
    }
    MY_LOGI("S_SAT max out size(%dx%d)", sel.mMaxOutputSize.w, sel.mMaxOutputSize.h);
    return android::OK;
}

// Pushes a first record so that the container names a master camera before any frame has been
// merged. It depends on getConfigSetting() having set the writer and the sensor ids.
void S_SAT_Plugin::init() {
    MY_LOGI("init S_SAT plugin");
    if (!mFovaWriter) return;
    if (mSensorIds.empty()) {
        // Nothing to name as master before the first frame.
        MY_LOGE("no configured sensor ids: no initial record");
        return;
    }
    // With sensor ids {2, 0}, both fields become 2. Later records come from processFrame() with
    // the library's own choice.
    IGenericContainer::Data d;
    d.satRecommendMasterCamera = static_cast<MINT32>(mSensorIds[0]);
    d.satCurrentMasterCameraId = static_cast<MINT32>(mSensorIds[0]);
    mFovaWriter->push(d);
    MY_LOGI("push data");
}

// Releases the library's state first and then clears part of its parameter block, so the next
// session does not start from old zoom values.
void S_SAT_Plugin::uninit() {
    MY_LOGI("uninit S_SAT plugin");
    ops()->sat_release();
    // Clears from zoomMainSensorId up to, but not including, previewZoomRatio. The range follows
    // the declaration order in CameraAlgoParams: a field added between the two is cleared as well,
    // and moving either one changes what is wiped.
    if (CameraAlgoParams* b = ops()->get_sat_params())
        std::memset(&b->zoomMainSensorId, 0, offsetof(CameraAlgoParams, previewZoomRatio) -
                                                 offsetof(CameraAlgoParams, zoomMainSensorId));
}

// There is nothing to cancel, because process() finishes a frame within its own call and keeps no
// request afterwards.
void S_SAT_Plugin::abort(std::vector<RequestPtr>& requests) {
    (void)requests;
    MY_LOGI("abort E");
    MY_LOGD("uninit S_SAT plugin");
}

// Returns OK after a successful merge, otherwise the status of fallback(). The output image and
// both output metadata sets are mandatory, while the inputs may be partly absent.
MERROR S_SAT_Plugin::process(RequestPtr request, RequestCallbackPtr callback) try {
    (void)callback;
    SAT_FUNCTION_LIFE("process");
    MY_LOGI("process E");
    Request* req = request.get();
    // Tests the handles before anything is acquired; the second test further down catches an
    // acquire that gave null.
    if (!req || !req->mOBufferFull || !req->mOMetadataApp || !req->mOMetadataHal) {
        MY_LOGE("invalid request with OUTPUT, reqAddr:%p,outBufImg:%p, outAppMeta:%p, outHalMeta:%p",
                static_cast<void*>(req), req ? static_cast<void*>(req->mOBufferFull.get()) : nullptr,
                req ? static_cast<void*>(req->mOMetadataApp.get()) : nullptr,
                req ? static_cast<void*>(req->mOMetadataHal.get()) : nullptr);
        MY_LOGE("BAD output");
        return android::BAD_VALUE;
    }
    MY_LOGD("request INPUT, mIBufferMain1:%p, mIMetadataHal1:%p, mIMetadataDynamic1:%p, mIBufferMain2:%p, "
            "mIMetadataHal2:%p, mIMetadataDynamic2:%p",
            static_cast<void*>(req->mIBufferMain1.get()), static_cast<void*>(req->mIMetadataHal1.get()),
            static_cast<void*>(req->mIMetadataDynamic1.get()), static_cast<void*>(req->mIBufferMain2.get()),
            static_cast<void*>(req->mIMetadataHal2.get()), static_cast<void*>(req->mIMetadataDynamic2.get()));

    // Everything the frame uses is held for the whole call and released on
    // every path out.
    kelo::BufferGuard out(req->mOBufferFull, kUsage);
    kelo::MetaGuard outApp(req->mOMetadataApp), outHal(req->mOMetadataHal);
    if (!out.get() || !outApp.get() || !outHal.get()) {
        MY_LOGE("invalid request with OUTPUT, reqAddr:%p,outBufImg:%p, outAppMeta:%p, outHalMeta:%p",
                static_cast<void*>(req), static_cast<void*>(out.get()), static_cast<void*>(outApp.get()),
                static_cast<void*>(outHal.get()));
        MY_LOGE("BAD output");
        return android::BAD_VALUE;
    }
    kelo::BufferGuard main1(req->mIBufferMain1, kUsage), main2(req->mIBufferMain2, kUsage);
    kelo::MetaGuard app(req->mIMetadataApp), hal1(req->mIMetadataHal1), hal2(req->mIMetadataHal2);
    kelo::MetaGuard dyn1(req->mIMetadataDynamic1), dyn2(req->mIMetadataDynamic2);
    // These are borrowed pointers. The guards above own the acquisitions, so mIO must not outlive
    // this call.
    mIO = FrameIO{app.get(), hal1.get(), hal2.get(), outApp.get(), outHal.get(), main1.get(), main2.get(), out.get()};

    // An image whose acquire failed counts as absent.
    valid_input_state state;
    // One missing HAL metadata set is enough to lose a pair: two images with hal1 but no hal2 give
    // MISS_BOTH_META, not MAIN1_ONLY.
    if (mIO.main1 && mIO.main2)
        state = (mIO.hal1 && mIO.hal2) ? BOTH_VALID : MISS_BOTH_META;
    else if (mIO.main1)
        state = mIO.hal1 ? MAIN1_ONLY : MISS_MAIN1_META;
    else if (mIO.main2)
        state = mIO.hal2 ? MAIN2_ONLY : MISS_MAIN2_META;
    else
        state = ALL_MISS;

    mImages.clear();
    mMetas.clear();
    mInfos.clear();
    // An image enters the lists when its dynamic metadata is there too, and the three lists stay
    // parallel by index. The state above ignores dynamic metadata, so BOTH_VALID can go with a
    // single listed image.
    if (mIO.main1 && dyn1.get()) {
        mImages.push_back(mIO.main1);
        mMetas.push_back(dyn1.get());
        mInfos.push_back(&req->mIBufferMain1Info);
    }
    if (mIO.main2 && dyn2.get()) {
        mImages.push_back(mIO.main2);
        mMetas.push_back(dyn2.get());
        mInfos.push_back(&req->mIBufferMain2Info);
    }

    // The crop choice of this frame is the one in force before it: the first
    // successful frame still carries the input's zoom region, later ones the
    // algorithm's rectangle.
    const MINT32 coordinate = mCoordinate;
    // The translation has to come before the run, as processFrame() passes the library images but
    // no metadata.
    updateParameters(req, mMetas, mInfos);
    mLastProcessOk = processFrame(req, mImages);

    MERROR status = android::OK;
    if (mLastProcessOk) {
        MY_LOGD("input validate state:%s", stateName(state));
        // The states with missing HAL metadata leave the output info as it came, even after a
        // successful merge.
        if (state == MAIN1_ONLY || state == MAIN2_ONLY || state == BOTH_VALID) fillOutputInfo(req, state, coordinate);
    } else {
        status = fallback(req, state);
    }
    // Runs after a merge and after a fallback alike, whatever the status is.
    writePhysicalIds(req);
    updateFaceData(req);
    if (mDumpBuffer) dumpFrame(state, status);
    // Cleared while the guards still hold the buffers, so no pointer is left behind once they
    // release them.
    mIO = FrameIO{};
    return status;
} catch (...) {
    // Unwinding has already released the guards, so the pointers in mIO are stale and must go.
    mIO = FrameIO{};
    MY_LOGE("process: failed, frame not processed");
    return android::BAD_VALUE;
}

// The frame's helpers below write their lines as part of process().
#undef KELO_LOG_PFX_ARGS_
#define KELO_LOG_PFX_ARGS_ "process"

// Tells the HAL which input is the master and which crop the output shows. The coordinate is the
// value from before this frame's run, since processFrame() has already set mCoordinate to 1 by
// now.
void S_SAT_Plugin::fillOutputInfo(Request* req, valid_input_state state, MINT32 coordinate) {
    JoinImageInfo_t& o = req->mOBufferFullInfo;
    // BOTH_VALID counts as master 1; index 2 is used when the second image is the only one.
    o.mOMasterIndex = state == MAIN2_ONLY ? 2 : 1;
    if (coordinate != 0) {
        const CameraAlgoParams* b = ops()->get_sat_params();
        if (!b) return;
        const MINT32* r = b->satOutputCropRect;
        o.mOCropRegion[0] = static_cast<MFLOAT>(r[0]);
        o.mOCropRegion[1] = static_cast<MFLOAT>(r[1]);
        // The rectangle has inclusive corners, hence the + 1: {100, 50, 1099, 799} becomes x 100,
        // y 50, width 1000, height 750. The 64-bit step keeps the subtraction from overflowing for
        // extreme corners.
        o.mOCropRegion[2] = static_cast<MFLOAT>(static_cast<int64_t>(r[2]) - r[0] + 1);
        o.mOCropRegion[3] = static_cast<MFLOAT>(static_cast<int64_t>(r[3]) - r[1] + 1);
        o.mOCropFromInput = 0;
        MY_LOGD("mCoordinate :%d", coordinate);
        MY_LOGD("Crop Region is(%f,%f),(%f,%f)", o.mOCropRegion[0], o.mOCropRegion[1], o.mOCropRegion[2],
                o.mOCropRegion[3]);
        MY_LOGD("Crop Region is Assigned toward (%f, %f)", o.mOCropRegion[2], o.mOCropRegion[3]);
    } else {
        // No algorithm rectangle applies yet, so the zoom region of the master input is passed on
        // and marked as coming from the input.
        const JoinImageInfo_t& in = state == MAIN2_ONLY ? req->mIBufferMain2Info : req->mIBufferMain1Info;
        setRegion(o.mOCropRegion, in.mIZoomRegion);
        o.mOCropFromInput = 1;
    }
}

// Accepts the entry when it holds exactly two MINT32 items. The checks come before itemAt(), and
// on failure camInx keeps the caller's values, which fallback() relies on.
bool S_SAT_Plugin::readMasterSlave(const IMetadata* hal, MINT32 camInx[2]) const {
    if (!hal) return false;
    IMetadata::IEntry e = hal->entryFor(MTK_STEREO_SYNC2A_MASTER_SLAVE);
    if (e.count() != 2 || e.type() != TYPE_MINT32) return false;
    camInx[0] = e.itemAt<MINT32>(0);
    camInx[1] = e.itemAt<MINT32>(1);
    return true;
}

namespace {
void dumpMeta(const IMetadata* meta) {
    if (!meta) return;
    for (size_t i = 0; i < meta->count(); ++i) {
        IMetadata::IEntry e = meta->entryAt(i);
        MY_LOGW("tag %#09x items %zu", e.tag(), e.count());
    }
}
}  // namespace

// Fills the output without the library by copying one input. With a single valid camera the choice
// is plain; with two, the master/slave tag decides.
MERROR S_SAT_Plugin::fallback(Request* req, valid_input_state state) {
    switch (state) {
        case MAIN1_ONLY:
            imgCpy2Target(req, mIO.main1, mIO.out);
            return android::OK;
        case MAIN2_ONLY:
            imgCpy2Target(req, mIO.main2, mIO.out);
            return android::OK;
        case BOTH_VALID: {
            // The pair {2, 2} marks "not read" and survives when neither metadata set has a usable
            // tag.
            MINT32 camInx[2] = {2, 2};
            const MUINT32 tag = MTK_STEREO_SYNC2A_MASTER_SLAVE;
            if (!readMasterSlave(mIO.hal1, camInx)) {
                MY_LOGW("Failed to get meta tag: %#09x(%s)-------------InMeta1 Dump +", tag,
                        "MTK_STEREO_SYNC2A_MASTER_SLAVE");
                dumpMeta(mIO.hal1);
                MY_LOGW("-------------InMeta1 Dump -");
                // The second camera's metadata is asked when the first has no usable pair, so one
                // good tag is enough.
                if (!readMasterSlave(mIO.hal2, camInx)) {
                    MY_LOGW("Failed to get meta tag: %#09x(%s)-------------InMeta2 Dump +", tag,
                            "MTK_STEREO_SYNC2A_MASTER_SLAVE");
                    dumpMeta(mIO.hal2);
                    MY_LOGW("-------------InMeta2 Dump -");
                    MY_LOGE("Not obtain Correct MTK_STEREO_SYNC2A_MASTER_SLAVE tag");
                    MY_LOGW("camInx[0]=%d, camInx[1]=%d", camInx[0], camInx[1]);
                }
            }
            // A tag that itself holds {2, 2} is refused in the same way as a missing one.
            if (camInx[0] == 2 && camInx[1] == 2) {
                MY_LOGE("CAN NOT Get Reasonable MTK_STEREO_SYNC2A_MASTER_SLAVE tag,camInx[0]:%d camInx[1]:%d",
                        camInx[0], camInx[1]);
                return android::BAD_VALUE;
            }
            // The first item picks the image: {0, 1} copies main1 and {1, 0} copies main2.
            imgCpy2Target(req, camInx[0] != 0 ? mIO.main2 : mIO.main1, mIO.out);
            return android::OK;
        }
        case MISS_MAIN1_META:
        case MISS_MAIN2_META:
        case MISS_BOTH_META:
            // An image is present but its HAL metadata is not, so nothing is copied and the frame
            // reports an error of its own kind.
            MY_LOGE("Missing  Metadata of corresponding input (%s), Abnormal", stateName(state));
            return android::UNKNOWN_ERROR;
        default:
            MY_LOGE("Exception Case");
            return android::BAD_VALUE;
    }
}

// Lists the sensor ids of the acquired images, main1 before main2. Two images from sensors 0 and 2
// give {0, 2}, the second alone gives {2}, and with no image the tag is left untouched.
void S_SAT_Plugin::writePhysicalIds(Request* req) {
    MINT32 ids[2];
    size_t n = 0;
    if (mIO.main1) ids[n++] = req->mIBufferMain1Info.mSensorId;
    if (mIO.main2) ids[n++] = req->mIBufferMain2Info.mSensorId;
    if (n == 0) return;
    mIO.outApp->update(MTK_MULTI_CAM_PHYSICAL_IDS,
                       kelo::refillEntry(mEntries[kPhysIds], MTK_MULTI_CAM_PHYSICAL_IDS, ids, n));
}

// Saves the inputs under index 1 and 2 and, with both present, the output under 3. The output of a
// fallback is saved by imgCpy2Target() under index 4 instead.
void S_SAT_Plugin::dumpFrame(valid_input_state state, MERROR& status) {
    (void)status;  // a debug switch never changes what the frame reports
    switch (state) {
        case MAIN1_ONLY:
            save2file(mIO.main1, 1, mIO.hal1);
            break;
        case MAIN2_ONLY:
            save2file(mIO.main2, 2, mIO.hal2);
            break;
        case BOTH_VALID:
            save2file(mIO.main1, 1, mIO.hal1);
            save2file(mIO.main2, 2, mIO.hal2);
            save2file(mIO.out, 3, mIO.outHal);
            break;
        default:
            MY_LOGE("DumpBuffer Exception Case (%d)", static_cast<int>(state));
            break;
    }
}

#undef KELO_LOG_PFX_ARGS_
#define KELO_LOG_PFX_ARGS_ __FUNCTION__

// Runs the merge and publishes its record. False means that the output is not usable and sends
// process() to fallback().
bool S_SAT_Plugin::processFrame(Request* request, const std::vector<IImageBuffer*>& images) {
    (void)request;
    MY_LOGD("processFrame E");
    CameraAlgoParams* b = ops()->get_sat_params();
    MY_LOGD("inputImages size %d, scanlines %d", static_cast<int>(images.size()),
            images.empty() ? 0 : static_cast<int>(images[0]->getBufScanlines(0)));
    if (images.empty() || !mIO.out) {
        // Nothing to merge: the frame fails and the fallback decides.
        MY_LOGE("preview_sat_process: no input image");
        return false;
    }
    // One or two entries, in the order of the image list; the constructor reserved two, so this
    // resize need not allocate.
    mInputs.resize(images.size());
    for (size_t i = 0; i < images.size(); ++i) kelo::fillPreviewImageInfo(images[i], mInputs[i]);
    mOutputs.resize(1);
    kelo::fillPreviewImageInfo(mIO.out, mOutputs[0]);
    // Returning here skips the record and the switch of mCoordinate, so a failed run does not
    // announce a master or a rectangle.
    if (ops()->preview_sat_process(&mInputs, &mOutputs) == STATE_FAIL) {
        MY_LOGE("preview_sat_process STATE_FAIL!");
        return false;
    }
    // The block is read after the run, so the record carries the values in force once this frame
    // was merged. Without a writer or a block the merge still counts as a success.
    if (mFovaWriter && b) {
        IGenericContainer::Data d;
        d.satRecommendMasterCamera = b->satRecommendMasterCamera;
        d.satCurrentMasterCameraId = b->satCurrentMasterCameraId;
        d.satShiftX = b->satShiftX;
        d.satShiftY = b->satShiftY;
        mFovaWriter->push(d);
        MY_LOGD("satRecommendMasterCamera[%d], satCurrentMasterCameraId[%d], shift(%d, %d)",
                d.satRecommendMasterCamera, d.satCurrentMasterCameraId, d.satShiftX, d.satShiftY);
    }
    // From the next frame on, the output crop comes from the library's rectangle. A later failed
    // frame does not put the value back.
    mCoordinate = 1;
    MY_LOGD("processFrame X");
    return true;
}

// Copies src into dst by the cheapest way that fits, and returns false when either image is null.
bool S_SAT_Plugin::imgCpy2Target(Request* request, IImageBuffer* src, IImageBuffer* dst) {
    (void)request;
    MY_LOGD("%s +", __FUNCTION__);
    if (!src || !dst) {
        MY_LOGE("no image to copy: src=%p dst=%p", static_cast<void*>(src), static_cast<void*>(dst));
        return false;
    }
    MY_LOGD("src1=%p w:%04d-h:%04d\t ; out=w:%04d-h:%04d,src1_bufSize:%zu, src1_stride:%zu", static_cast<void*>(src),
            src->getImgSize().w, src->getImgSize().h, dst->getImgSize().w, dst->getImgSize().h,
            src->getBufSizeInBytes(0), src->getBufStridesInBytes(0));
    // Both size and format must match for the plain copy, which neither scales nor converts.
    if (src->getImgSize() == dst->getImgSize() && src->getImgFormat() == dst->getImgFormat()) {
        ChiKeloAlgoNode::copyImage(src, dst);
    } else {
        // Another size or another format: the MDP scales and converts.
        MY_LOGD("execute pure mdp start");
        bool ok = VSDOF::util::excuteDpIspStream(mMdpStream.get(), src, dst, 0, 0);
        MY_LOGD("execute pure mdp end");
        if (!ok) MY_LOGE("excuteMDP fail: Cannot perform MDP operation on target1.");
    }
    if (mDumpBuffer) {
        // The cache is synchronised first so that the file, written by the CPU, shows what is
        // really in the buffer.
        dst->syncCache();
        save2file(dst, 4, mIO.hal1);
    }
    return true;
}

// Valid indices are 1 to 4; slot 0 of the name table is a null placeholder, so the range check
// must stay ahead of the lookup.
void S_SAT_Plugin::save2file(IImageBuffer* buffer, int index, const IMetadata* metadata) {
    MY_LOGD("%s +", __FUNCTION__);
    // The copied output of a fallback frame has no name of its own; it is
    // named after what it holds.
    static const char* const kNames[5] = {nullptr, "Ori_Main1", "Ori_Main2", "Output", "Fallback_Output"};
    if (!buffer || index < 1 || index > 4) return;
    // The hint collects naming details from the metadata and then from the buffer, and both have
    // to be in place before the file name is generated from it.
    TuningUtils::extract(&mDumpNamingHint, metadata);
    TuningUtils::extract(&mDumpNamingHint, buffer);
    char name[1024];
    TuningUtils::genFileName_YUV(name, sizeof(name), &mDumpNamingHint, -1, kNames[index]);
    if (!buffer->saveToFile(name)) MY_LOGE("cannot save %s", name);
}
