// The super-resolution zoom provider: registration, negotiation per frame,
// the burst collection and the frame stage. The parameter translation lives
// in SuperSrZoomParams.cpp.
#include "cp_supersensor_zoom/SuperSrZoom.h"

#include <NSCam/FeatureBits.h>
#include <NSCam/ImageFormat.h>
#include <NSCam/metadata/Tags.h>
#include <cutils/properties.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstring>

#include "cp_supersensor_zoom/SuperSrZoomLog.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/KeloRegistration.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

pthread_mutex_t zoomprocesslock;

KELO_REGISTER_PROVIDER(MultiFrame, SuperSensorZoom, &zoomprocesslock);

namespace {

constexpr MINT kUsage = eBUFFER_USAGE_HW_CAMERA_READWRITE | eBUFFER_USAGE_SW_READ_OFTEN;
constexpr int kAlgoFormatNV21 = 1;

VImageInfo2 imageRecord(const IImageBuffer* img) {
    VImageInfo2 r;
    std::memset(&r, 0, sizeof(r));
    r.width = img->getImgSize().w;
    r.height = img->getImgSize().h;
    for (size_t p = 0; p < 2 && p < img->getPlaneCount(); ++p) {
        r.stride[p] = static_cast<MINT32>(img->getBufStridesInBytes(p));
        r.scanline[p] = static_cast<MINT32>(img->getBufScanlines(p));
        r.planeSize[p] = r.stride[p] * r.scanline[p];
        r.fd[p] = img->getFD(p);
    }
    r.format = kAlgoFormatNV21;
    return r;
}

void* planeVA(const IImageBuffer* img, size_t p) {
    return p < img->getPlaneCount() ? reinterpret_cast<void*>(img->getBufVA(p)) : nullptr;
}

bool isLastFrame(const SuperSensorZoom::Request& r) {
    // A count of 0 (or an index past it) cannot be waited for: the frame ends the burst.
    return r.mRequestIndex + 1 >= r.mRequestCount;
}

}  // namespace

SuperSensorZoom::SuperSensorZoom() : mParams(CameraAlgoParams::create()) {
    m_enable = property_get_int32("vendor.debug.camera.superzoom.enable", -1);
    mDumpEnable = property_get_int32("vendor.debug.camera.superzoom.dump", 0);
    m_nodeInstanceId = NODE_INSTANCE_ID_SHOT_YUV;
    Initialize();
    // A burst never grows the collections past their first use.
    mRequests.reserve(kBurstFrames);
    mHeld.reserve(kBurstFrames);
    mFinished.reserve(kBurstFrames);
    mInputImages.reserve(kBurstFrames);
    mOutputImages.reserve(1);
}

SuperSensorZoom::~SuperSensorZoom() {
    kelo::MutexLock lock(zoomprocesslock);
    dropBurst("provider destroyed");
}

const SuperSensorZoom::Property& SuperSensorZoom::property() {
    static const Property prop = [] {
        Property p;  // the HAL's defaults, then this provider's values
        p.mName = "TP_SRZOOM";
        p.mFeatures = TP_FEATURE_SRZOOM;
        p.mField16 = 6;
        p.mField20 = 1;
        p.mField24 = 0;
        p.mField28 = 0;
        p.mField29 = 0;
        p.mField30 = 255;
        p.mField31 = 1;
        return p;
    }();
    return prop;
}

MERROR SuperSensorZoom::negotiate(Selection& sel) {
    try {
        MetadataPtr control = sel.mIMetadataApp.getControl();
        MINT32 currentmode = 0;
        if (control) kelo::tryGetMetadata<MINT32>(control.get(), KELO_CONTROL_CURRENTMODE, currentmode);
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
        if (sel.mRequestIndex == 0) {
            mStartTime = getCurTime();
            mOpenId = sel.mSensorId;
        }
        sel.mRequestCount = kBurstFrames;

        sel.mIBufferFull.setRequired(true).addAcceptedFormat(eImgFmt_NV21).addAcceptedSize(eImgSize_Full);
        sel.mIMetadataDynamic.setRequired(true);
        sel.mIMetadataApp.setRequired(true);
        sel.mIMetadataHal.setRequired(true);
        // One output for the whole burst: the first frame carries it.
        if (sel.mRequestIndex == 0) {
            sel.mOBufferFull.setRequired(true).addAcceptedFormat(eImgFmt_NV21).addAcceptedSize(eImgSize_Full);
            sel.mOMetadataApp.setRequired(true);
            sel.mOMetadataHal.setRequired(true);
        } else {
            sel.mOBufferFull.setRequired(false);
            sel.mOMetadataApp.setRequired(false);
            sel.mOMetadataHal.setRequired(false);
        }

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

void SuperSensorZoom::init() {
    kelo::MutexLock lock(zoomprocesslock);
}

void SuperSensorZoom::uninit() {
    kelo::MutexLock lock(zoomprocesslock);
    dropBurst("uninit");
}

MERROR SuperSensorZoom::process(RequestPtr request, RequestCallbackPtr callback) {
    kelo::MutexLock lock(zoomprocesslock);
    prctl(PR_SET_NAME, "superZoomPlugin", 0, 0, 0);
    try {
        if (callback) mCallback = callback;
        if (!request) {
            MY_LOGE("SuperZoom process: null request");
            return android::BAD_VALUE;
        }
        // A new burst never inherits what an unfinished one left.
        if (request->mRequestIndex == 0) dropBurst("a new burst began");

        MY_LOGD("SuperZoom ProcessRequest pRequest=%p,  pCallback=%p", static_cast<void*>(request.get()),
                static_cast<void*>(callback.get()));
        mFrame = Held{request.get(), false, false};
        ProcessRequest(request.get(), callback.get());
        mRequests.push_back(request);
        mHeld.push_back(mFrame);
        MY_LOGD("SuperZoom process collected request(%d/%d)", request->mRequestIndex + 1, request->mRequestCount);
        if (!isLastFrame(*request)) return android::OK;

        completeBurst(callback);
        return android::OK;
    } catch (...) {
        MY_LOGE("SuperZoom process failed; the burst is dropped");
        dropBurst("process failed");
        return android::UNKNOWN_ERROR;
    }
}

void SuperSensorZoom::completeBurst(const RequestCallbackPtr& callback) {
    MY_LOGD("SuperZoom process collected all requests count: %d, mInputImages.count:%d, mOuputImages.count:%d",
            static_cast<int>(mRequests.size()), static_cast<int>(mInputImages.size()),
            static_cast<int>(mOutputImages.size()));
    RequestCallback* cb = callback ? callback.get() : mCallback.get();
    if (!cb)
        MY_LOGE("SuperZoom no callback to complete %d request(s); their buffers are released",
                static_cast<int>(mRequests.size()));
    for (size_t i = 0; i < mRequests.size(); ++i) {
        const RequestPtr& r = mRequests[i];
        MY_LOGD("SuperZoom process collected request(%d/%d) callback: %p, Call onCompleted", r->mRequestIndex + 1,
                r->mRequestCount, static_cast<void*>(cb));
        releaseHeld(mHeld[i], *r, true);
        if (cb) cb->onCompleted(r, mBurstStatus);
    }
    mFinished.clear();
    for (const RequestPtr& r : mRequests) mFinished.push_back(r);
    resetBurst();
    MY_LOGE("SuperZoom process all time %ld ms", static_cast<long>(getCurTime() - mStartTime));
}

void SuperSensorZoom::releaseHeld(Held& held, const Request& r, bool log) {
    if (held.input && r.mIBufferFull) {
        if (log)
            MY_LOGD("SuperZoom process collected request(%d/%d) mIBufferFull release", r.mRequestIndex + 1,
                    r.mRequestCount);
        r.mIBufferFull->release();
    }
    if (held.output && r.mOBufferFull) {
        if (log)
            MY_LOGD("SuperZoom process collected request(%d/%d) mOBufferFull release", r.mRequestIndex + 1,
                    r.mRequestCount);
        r.mOBufferFull->release();
    }
    held.input = held.output = false;
}

void SuperSensorZoom::resetBurst() {
    mRequests.clear();
    mHeld.clear();
    mInputImages.clear();
    mOutputImages.clear();
    mFirstInput = nullptr;
    mOutput = nullptr;
    mBurstStatus = android::OK;
}

void SuperSensorZoom::dropBurst(const char* why) {
    if (mRequests.empty() && mInputImages.empty() && mOutputImages.empty()) {
        resetBurst();
        return;
    }
    MY_LOGW("SuperZoom drops an unfinished burst (%s): %d request(s) released and reported aborted", why,
            static_cast<int>(mRequests.size()));
    if (!mCallback && !mRequests.empty())
        MY_LOGE("SuperZoom no callback to report %d aborted request(s)", static_cast<int>(mRequests.size()));
    for (size_t i = 0; i < mRequests.size(); ++i) {
        releaseHeld(mHeld[i], *mRequests[i], false);
        if (mCallback) mCallback->onAborted(mRequests[i]);
    }
    resetBurst();
}

bool SuperSensorZoom::finished(const RequestPtr& r) const {
    for (const auto& w : mFinished)
        if (w.lock() == r) return true;
    return false;
}

void SuperSensorZoom::abort(std::vector<RequestPtr>& requests) {
    kelo::MutexLock lock(zoomprocesslock);
    try {
        if (!mCallback) MY_LOGW("callbackptr is null");
        bool broken = false;
        for (const RequestPtr& r : requests) {
            auto it = std::find(mRequests.begin(), mRequests.end(), r);
            if (it == mRequests.end()) {
                MY_LOGW("Desire abort request[%d] is not found", r ? r->mRequestIndex : -1);
                // A frame of the burst under way that will never come.
                if (r && !mRequests.empty() && r->mRequestIndex >= mRequests.size() && !finished(r)) broken = true;
                continue;
            }
            const size_t i = static_cast<size_t>(it - mRequests.begin());
            releaseHeld(mHeld[i], *r, false);
            mRequests.erase(it);
            mHeld.erase(mHeld.begin() + static_cast<std::ptrdiff_t>(i));
            if (mCallback) mCallback->onAborted(r);
            broken = true;
        }
        if (mRequests.empty())
            MY_LOGD("abort() cleans all the requests");
        else
            MY_LOGW("abort() does not clean all the requests");
        // The burst can no longer complete: what it still holds goes now.
        if (broken) dropBurst("a frame was aborted");
    } catch (...) {
        MY_LOGE("SuperZoom abort failed");
    }
}

int SuperSensorZoom::updateMetaData(void* request, void* callback) {
    auto* r = static_cast<Request*>(request);
    MY_LOGD("mRequestIndex %d, mRequestCount %d, pRequest %p, pCallback=%p", r->mRequestIndex, r->mRequestCount,
            request, callback);
    return 0;
}

int SuperSensorZoom::processFrame(void* request, void* callback) {
    auto* r = static_cast<Request*>(request);
    MY_LOGD("mRequestIndex %d, mRequestCount %d, pRequest %p, pCallback=%p", r->mRequestIndex, r->mRequestCount,
            request, callback);
    if (r->mIBufferFull) {
        IImageBuffer* in = r->mIBufferFull->acquire(kUsage);
        if (!in) {
            MY_LOGE("SuperZoom[IN] index: %d, acquire failed", r->mRequestIndex);
        } else {
            mFrame.input = true;
            MY_LOGD("[IN] index: %d Full image VA: 0x%p size:(%d,%d) fmt: 0x%x planecount: %zu", r->mRequestIndex,
                    planeVA(in, 0), in->getImgSize().w, in->getImgSize().h, in->getImgFormat(),
                    in->getPlaneCount());
            if (r->mRequestIndex == 0) mFirstInput = in;
            mInputImages.push_back(imageRecord(in));
            const VImageInfo2& v = mInputImages.back();
            MY_LOGD("%s: SuperZoom[IN] index: %d, inputImage (%d x %d), stride[0]=%d, scanline[0]=%d,  stride[1]=%d, "
                    "scanline[1]=%d, planeSize[0]=%d, planeSize[1]=%d, fd[0]=%d, fd[1]=%d, pInData[0]=%p, "
                    "pInData[1]=%p, format=%d",
                    __FUNCTION__, r->mRequestIndex, v.width, v.height, v.stride[0], v.scanline[0], v.stride[1],
                    v.scanline[1], v.planeSize[0], v.planeSize[1], v.fd[0], v.fd[1], planeVA(in, 0), planeVA(in, 1),
                    v.format);
            if (mDumpEnable) dumpInput(*r, *in);
        }
    }
    if (r->mOBufferFull) {
        IImageBuffer* out = r->mOBufferFull->acquire(kUsage);
        if (!out) {
            MY_LOGE("SuperZoom[OUT] index: %d, acquire failed", r->mRequestIndex);
        } else {
            mFrame.output = true;
            MY_LOGD("[OUT] Full image VA: 0x%p size:(%d,%d) fmt: 0x%x planecount: %zu", planeVA(out, 0),
                    out->getImgSize().w, out->getImgSize().h, out->getImgFormat(), out->getPlaneCount());
            mOutput = out;
            mOutputImages.push_back(imageRecord(out));
            const VImageInfo2& v = mOutputImages.back();
            MY_LOGD("%s: SuperZoom[OUT] ouputImage (%d x %d), stride[0]=%d, scanline[0]=%d, stride[1]=%d, "
                    "scanline[1]=%d, planeSize[0]=%d, planeSize[1]=%d, fd[0]=%d,fd[1]=%d, pOutData[0]=%p, "
                    "pOutData[1]=%p, foramt=%d",
                    __FUNCTION__, v.width, v.height, v.stride[0], v.scanline[0], v.stride[1], v.scanline[1],
                    v.planeSize[0], v.planeSize[1], v.fd[0], v.fd[1], planeVA(out, 0), planeVA(out, 1), v.format);
            if (mDumpEnable) prepareOutputDump(*r, *out);
        }
    }
    if (!isLastFrame(*r)) return 0;

    MY_LOGD("SuperZoom process algo begin!");
    const int64_t begin = getCurTime();
    int st = keloalgointerfacefuncs::getInstance()->ops->shot_stream_process_v2(
        &mInputImages, &mOutputImages, KELO_ALGO_MULTIFRAME_YUV, mParams.get(), pipelineCameraId);
    if (st == STATE_FAIL) {
        MY_LOGE("SuperZoom process algo :shot_stream_process_v2 STATE_FAIL!");
        if (mFirstInput && mOutput) {
            copyImage(mFirstInput, mOutput);
        } else {
            // Nothing can be delivered: the burst's requests report the failure.
            MY_LOGE("SuperZoom cannot deliver the first input: %s missing", mFirstInput ? "output" : "first input");
            mBurstStatus = android::UNKNOWN_ERROR;
        }
    }
    if (mDumpEnable && mOutput) saveOutputDump();
    MY_LOGD("SuperZoom process algo end!");
    MY_LOGE("SuperZoom process algo time %ld ms", static_cast<long>(getCurTime() - begin));
    return 0;
}
