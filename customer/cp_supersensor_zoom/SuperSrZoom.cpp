// The super-resolution zoom provider: registration, negotiation per frame and
// the frame stage. The parameter translation lives in SuperSrZoomParams.cpp;
// collection, completion and abort are the burst frame's.
#include "cp_supersensor_zoom/SuperSrZoom.h"

#include <NSCam/FeatureBits.h>
#include <NSCam/ImageFormat.h>
#include <NSCam/metadata/Tags.h>

#include <mutex>

#include "cp_supersensor_zoom/SuperSrZoomLog.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/KeloRegistration.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

// Merges a burst of NV21 frames into one zoomed still. negotiate runs per frame, accepts it by
// switch or camera mode, and records start time and sensor on the first one. processFrame also
// runs per frame: it collects images through the burst base class, returns early until the last
// index, then makes a single library call over everything collected. If that call fails, the first
// input is copied to the output. The collected images, output pointer and burst status are members
// that persist between these calls. This mutex is given both to the registration and to the burst
// traits.
pthread_mutex_t zoomprocesslock;

KELO_REGISTER_PROVIDER(MultiFrame, SuperSensorZoom, &zoomprocesslock);

namespace {

// Filled by position, so the entries must follow the member order of BurstTraits. The three flags
// at the end would swap meaning without a compile error if that order changed.
const kelo::mf::BurstTraits kTraits = {
    "SuperZoom",                        // text
    KELO_LOG_TAG,                       // logTag
    KELO_LOG_MODULE,                    // logModule
    &zoomprocesslock,                   // familyMutex
    "superZoomPlugin",                  // threadName
    "vendor.debug.camera.superzoom.",   // propertyPrefix
    NODE_INSTANCE_ID_SHOT_YUV,          // nodeId
    KELO_ALGO_MULTIFRAME_YUV,           // algoType
    2,                                  // recordPlanes: NV21
    "superzoom",                        // dumpName
    ".yuv",                             // dumpSuffix
    "error return!",                    // rangeErrorLead
    false,                              // logBatchRecords
    false,                              // startTimeInProcess: negotiate takes it
    false,                              // processLineWithIndex
};

void* planeVA(const IImageBuffer* img, size_t p) {
    return p < img->getPlaneCount() ? reinterpret_cast<void*>(img->getBufVA(p)) : nullptr;
}

}  // namespace

SuperSensorZoom::SuperSensorZoom() : BurstProvider(kTraits) {
    // Read once at construction. Just the value 1 forces the provider on; -1 and 0 alike leave the
    // decision to the camera mode, so 0 is no off switch.
    m_enable = readSwitch("enable", -1);
    m_dump = readSwitch("dump", 0);
    Initialize();
}

const SuperSensorZoom::Property& SuperSensorZoom::property() {
    static const Property prop =
        kelo::mf::makeBurstProperty("TP_SRZOOM", TP_FEATURE_SRZOOM, kBurstFrames, 0, 0, 255);
    return prop;
}

kelo::mf::BatchRange SuperSensorZoom::batchAt(int index, int count) const {
    (void)index, (void)count;
    // No partial batches: the whole burst goes to the algorithm in one call from processFrame.
    return kelo::mf::BatchRange::none();
}

mode_t SuperSensorZoom::dumpDirMode() const {
    // Owner and group only: the frames are the user's pictures.
    return 0770;
}

void SuperSensorZoom::dumpPrefix(const Request& r, bool input, const char* dir, char* out, size_t n) const {
    (void)input;
    std::snprintf(out, n, "%s/superzoom_sensor(%d)", dir, r.mSensorId);
}

MERROR SuperSensorZoom::negotiate(Selection& sel) {
    try {
        MetadataPtr control = sel.mIMetadataApp.getControl();
        MINT32 currentmode = 0;
        if (control) kelo::tryGetMetadata<MINT32>(control.get(), KELO_CONTROL_CURRENTMODE, currentmode);
        // Goes through the unsigned 32-bit type so that a negative mode is logged as eight hex
        // digits and not sign-extended to sixteen.
        const unsigned long mode = static_cast<MUINT32>(currentmode);
        const unsigned long clearzoom = static_cast<unsigned long>(CAMERA_MODE_CLEARZOOM);
        if (m_enable == 1 || (currentmode & CAMERA_MODE_CLEARZOOM) != 0) {
            MY_LOGD("SuperZoom ON, m_enable=%d, currentmode=0x%lx, CAMERA_MODE_CLEARZOOM=0x%lx", m_enable, mode,
                    clearzoom);
        } else {
            MY_LOGD("SuperZoom OFF, m_enable=%d, currentmode=0x%lx, CAMERA_MODE_CLEARZOOM=0x%lx, return BAD_VALUE!",
                    m_enable, mode, clearzoom);
            return android::BAD_VALUE;
        }
        // Later frames of the burst must not restart the clock or change the sensor id, so both
        // are taken at index 0, under the burst lock.
        if (sel.mRequestIndex == 0) {
            std::lock_guard<std::recursive_mutex> g(mBurstLock);
            mStartTime = getCurTime();
            mOpenId = sel.mSensorId;
        }
        sel.mRequestCount = kBurstFrames;
        // One output for the whole burst: the first frame carries it.
        requireBurstBuffers(sel, eImgFmt_NV21, eImgFmt_NV21);
        // Depends on the app metadata being there: a frame switched on by m_enable alone, without
        // it, is accepted but gets no extra HAL entry.
        if (control) {
            auto additional = std::make_shared<IMetadata>();
            kelo::setEntry<MINT32>(additional.get(), MTK_KELO_DISABLE_ISP_SMOOTH, 1);
            MY_LOGD("Set MTK_KELO_DISABLE_ISP_SMOOTH to 1!");
            sel.mIMetadataHal.setAddtional(additional);
        }
        return android::OK;
    } catch (...) {
        MY_LOGE("negotiate failed; the frame is declined");
        return android::BAD_VALUE;
    }
}

int SuperSensorZoom::updateMetaData(void* request, void* callback) {
    auto* r = static_cast<Request*>(request);
    if (r)
        MY_LOGD("mRequestIndex %d, mRequestCount %d, pRequest %p, pCallback=%p", r->mRequestIndex, r->mRequestCount,
                request, callback);
    return 0;
}

int SuperSensorZoom::processFrame(void* request, void* callback) {
    auto* r = static_cast<Request*>(request);
    if (!r) return android::BAD_VALUE;
    const int n = r->mRequestCount;
    MY_LOGD("mRequestIndex %d, mRequestCount %d, pRequest %p, pCallback=%p", r->mRequestIndex, n, request, callback);
    if (IImageBuffer* in = collectInput(*r)) {
        MY_LOGD("[IN] index: %d Full image VA: 0x%p size:(%d,%d) fmt: 0x%x planecount: %zu", r->mRequestIndex,
                planeVA(in, 0), in->getImgSize().w, in->getImgSize().h, in->getImgFormat(), in->getPlaneCount());
        // back() is this frame's record because collectInput has just succeeded; after a null
        // result it could be an earlier frame's, or the vector could be empty.
        const VImageInfo2& v = mInputImages.back();
        MY_LOGD("%s: SuperZoom[IN] index: %d, inputImage (%d x %d), stride[0]=%d, scanline[0]=%d,  stride[1]=%d, "
                "scanline[1]=%d, planeSize[0]=%d, planeSize[1]=%d, fd[0]=%d, fd[1]=%d, pInData[0]=%p, "
                "pInData[1]=%p, format=%d",
                __FUNCTION__, r->mRequestIndex, v.width, v.height, v.stride[0], v.scanline[0], v.stride[1],
                v.scanline[1], v.planeSize[0], v.planeSize[1], v.fd[0], v.fd[1], planeVA(in, 0), planeVA(in, 1),
                v.format);
        if (m_dump) dumpInput(*r, in);
    }
    if (IImageBuffer* out = collectOutput(*r)) {
        MY_LOGD("[OUT] Full image VA: 0x%p size:(%d,%d) fmt: 0x%x planecount: %zu", planeVA(out, 0),
                out->getImgSize().w, out->getImgSize().h, out->getImgFormat(), out->getPlaneCount());
        const VImageInfo2& v = mOutputImages.back();
        MY_LOGD("%s: SuperZoom[OUT] ouputImage (%d x %d), stride[0]=%d, scanline[0]=%d, stride[1]=%d, "
                "scanline[1]=%d, planeSize[0]=%d, planeSize[1]=%d, fd[0]=%d,fd[1]=%d, pOutData[0]=%p, "
                "pOutData[1]=%p, foramt=%d",
                __FUNCTION__, v.width, v.height, v.stride[0], v.scanline[0], v.stride[1], v.scanline[1],
                v.planeSize[0], v.planeSize[1], v.fd[0], v.fd[1], planeVA(out, 0), planeVA(out, 1), v.format);
        // Just prepares the path. The pixels do not exist until the algorithm has run, so the file
        // is written near the end of this method.
        if (m_dump) prepareOutputDump(*r, out);
    }
    // With n = 4, indexes 0 to 2 leave here and index 3 goes on, as 3 + 1 is not below 4.
    if (r->mRequestIndex + 1 < n) return 0;

    // A burst short of a frame, or without its output, does not run: the
    // frame then delivers the first input with a failure status.
    if (n < 1 || mInputImages.size() != static_cast<size_t>(n)) {
        MY_LOGE("SuperZoom %zu of %d input frames collected; the algorithm does not run", mInputImages.size(), n);
        return 0;
    }
    if (!m_pOImgBuffer) {
        MY_LOGE("SuperZoom the burst has no output image; the algorithm does not run");
        mBurstStatus = android::BAD_VALUE;
        return 0;
    }
    MY_LOGD("SuperZoom process algo begin!");
    const int64_t begin = getCurTime();
    const int st = keloalgointerfacefuncs::getInstance()->ops->shot_stream_process_v2(
        &mInputImages, &mOutputImages, KELO_ALGO_MULTIFRAME_YUV, mParams, pipelineCameraId);
    // Marks the full range, 0 to 3 for four frames, before the result is examined, so a burst
    // whose algorithm failed counts as run too.
    markFramesRun(0, n - 1);
    if (st == STATE_FAIL) {
        MY_LOGE("SuperZoom process algo :shot_stream_process_v2 STATE_FAIL!");
        // The output was already checked above, so a missing first input is what leads to the else
        // branch. A successful fallback leaves mBurstStatus untouched.
        if (mFirstInput && m_pOImgBuffer) {
            copyImage(mFirstInput, m_pOImgBuffer);
        } else {
            MY_LOGE("SuperZoom cannot deliver the first input: %s missing", mFirstInput ? "output" : "first input");
            mBurstStatus = android::BAD_VALUE;
        }
    }
    // Runs after the fallback, so following a failure the dump shows the copied first input.
    if (m_dump && !mOutputDumpPath.isEmpty()) {
        m_pOImgBuffer->saveToFile(mOutputDumpPath.c_str());
        MY_LOGD("SuperZoom dump[out] %s", mOutputDumpPath.c_str());
    }
    MY_LOGD("SuperZoom process algo end!");
    // The interval also covers the fallback copy and the dump, so it exceeds the algorithm's own
    // time when either took place.
    MY_LOGE("SuperZoom process algo time %ld ms", static_cast<long>(getCurTime() - begin));
    return 0;
}
