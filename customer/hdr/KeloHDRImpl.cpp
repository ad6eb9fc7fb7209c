/*
 * Implements the HDR plugin on top of the shared burst provider. Request 0 of a burst notes the
 * sensor, reads its facts and builds the capture plan; later requests reuse that plan's frame
 * count and EVs, so request 0 has to be negotiated first. An accepted request gets its buffer
 * formats and, when it carries app control metadata, its own exposure settings. updateParameters
 * then passes the request's metadata on for translation into the algorithm parameters, and batchAt
 * holds the merge back until the last frame is in.
 */
#include "hdr/KeloHDRImpl.h"

#include <NSCam/FeatureBits.h>
#include <NSCam/ImageFormat.h>
#include <NSCam/NSMetadataProviderManager.h>
#include <NSCam/metadata/Tags.h>
#include <cutils/properties.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "hdr/KeloHDRLog.h"
#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/KeloRegistration.h"
#include "keloalgo/SensorStatic.h"

using namespace NSCam;
namespace hdr = kelo::hdr;

// The burst traits below and the provider registration at the end both receive the address of this
// one mutex, so both refer to the same lock. It has to stay a single object with static lifetime.
pthread_mutex_t hdrprocesslock;

namespace {

const kelo::mf::BurstTraits kHdrTraits = {
    "HDR", KELO_LOG_TAG, KELO_LOG_MODULE, &hdrprocesslock, "HDRPlugin", "vendor.debug.camera.hdr.",
    NODE_INSTANCE_ID_SHOT_YUV, KELO_ALGO_MULTIFRAME_YUV, 2, "hdr", ".yuv", "error return!",
    false, false, false};

const kelo::mf::PlanOptions kHdrPlan = [] {
    kelo::mf::PlanOptions o;
    o.ispUser = nullptr;  // no black offsets
    o.hal3AUser = "HDR provider";
    o.textIn3AFailure = false;
    o.shading = kelo::mf::PlanShading::None;
    o.evMode = 1;
    o.evCap = hdr::kMaxFrames;
    o.records = kelo::mf::PlanRecords::Zero;
    o.delayFrame = false;
    o.refreshBlock = true;
    return o;
}();

// Limits a 64-bit value to the int32_t range before the narrowing cast, so an oversized value
// saturates instead of wrapping: 3000000000 becomes 2147483647, where a bare cast would typically
// give a negative number.
int32_t clampToInt32(int64_t v) {
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, std::numeric_limits<int32_t>::min()),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

KeloHDRProviderImpl::KeloHDRProviderImpl() : BurstProvider(kHdrTraits) {
    m_enable = readSwitch("enable", -1);
    m_dump = readSwitch("dump", 0);
    m_enablelog = readSwitch("log", 0);
    m_enablelog = 1;
    // The tolerance is read once, at construction, so a changed property reaches only a provider
    // constructed later. The default applies when the property is absent.
    mFdTolerance = clampToInt32(property_get_int64("vendor.debug.hdr.3rdflow.fd.tolerence", 500000000));
    MY_LOGE("HDR m_enable: %d, m_dump: %d, m_enablelog: %d", m_enable, m_dump, m_enablelog);
    Initialize();
}

const KeloHDRProviderImpl::Property& KeloHDRProviderImpl::property() {
    static const Property p =
        kelo::mf::makeBurstProperty("THIRD_PARTY_HDR", NSCam::TP_FEATURE_HDR, 6, 0, 2, 255);
    return p;
}

// With a count of 4, indexes 0 to 2 return none() and index 3 returns of(0, 3), so the pass covers
// the whole burst. A burst of one frame gets its range at once, since 0 + 1 equals 1.
kelo::mf::BatchRange KeloHDRProviderImpl::batchAt(int index, int count) const {
    // Every frame at once, after the last one.
    return index + 1 == count ? kelo::mf::BatchRange::of(0, index) : kelo::mf::BatchRange::none();
}

float KeloHDRProviderImpl::frameEV(int index) const { return planEV(index); }

bool KeloHDRProviderImpl::getCurrentCaptureParam(int sensorId, bool useFrontGrab, int flicker) {
    (void)flicker;
    return buildCapturePlan(kHdrPlan, sensorId, useFrontGrab);
}

void KeloHDRProviderImpl::onBurstEnd() { hdr::notifyBurstDone(mOpenId); }

// processFrame's lines with the HDR texts: both planes of the NV21 records.
void KeloHDRProviderImpl::logFrameStart(int i, int n, const void* request, const void* callback) const {
    MY_LOGD_AS("processFrame", "HDR  mRequestIndex %d, mRequestCount %d, pRequest %p, pCallback=%p", i, n, request,
               callback);
}

void KeloHDRProviderImpl::logInputImage(int i, const IImageBuffer& in, const VImageInfo2& r) const {
    const MSize sz = in.getImgSize();
    void* va0 = reinterpret_cast<void*>(in.getBufVA(0));
    void* va1 = reinterpret_cast<void*>(in.getBufVA(1));
    MY_LOGD_AS("processFrame", "HDR [IN] index: %d Full image VA: 0x%p size:(%d,%d) fmt: 0x%x planecount: %zu", i, va0,
               sz.w, sz.h, in.getImgFormat(), in.getPlaneCount());
    MY_LOGD_AS("processFrame",
               "HDR [IN] index: %d, inputImage (%d x %d), stride[0]=%d, scanline[0]=%d, stride[1]=%d, scanline[1]=%d, "
               "planeSize[0]=%d, planeSize[1]=%d, fd[0]=%d, fd[1]=%d, pInData[0]=%p, pInData[1]=%p",
               i, r.width, r.height, r.stride[0], r.scanline[0], r.stride[1], r.scanline[1], r.planeSize[0],
               r.planeSize[1], r.fd[0], r.fd[1], va0, va1);
}

void KeloHDRProviderImpl::logOutputImage(const IImageBuffer& out, const VImageInfo2& r) const {
    const MSize sz = out.getImgSize();
    void* va0 = reinterpret_cast<void*>(out.getBufVA(0));
    void* va1 = reinterpret_cast<void*>(out.getBufVA(1));
    MY_LOGD_AS("processFrame", "HDR [OUT] Full image VA: 0x%p size:(%d,%d) fmt: 0x%x planecount: %zu", va0, sz.w,
               sz.h, out.getImgFormat(), out.getPlaneCount());
    MY_LOGD_AS("processFrame",
               "HDR [OUT] ouputImage (%d x %d), stride[0]=%d, scanline[0]=%d, stride[1]=%d, scanline[1]=%d, "
               "planeSize[0]=%d, planeSize[1]=%d, fd[0]=%d,fd[1]=%d, pOutData[0]=%p, pOutData[1]=%p",
               r.width, r.height, r.stride[0], r.scanline[0], r.stride[1], r.scanline[1], r.planeSize[0],
               r.planeSize[1], r.fd[0], r.fd[1], va0, va1);
}

void KeloHDRProviderImpl::logPassBegin(int, int) const { MY_LOGD_AS("processFrame", "HDR process algo begin!"); }

void KeloHDRProviderImpl::logPassEnd(int, int, int result, int64_t ms) const {
    if (result == STATE_FAIL) MY_LOGE_AS("processFrame", "HDR process algo :shot_stream_process_v2 STATE_FAIL!");
    MY_LOGD_AS("processFrame", "HDR process algo end!");
    MY_LOGD_AS("processFrame", "HDR process algo time %ld ms", static_cast<long>(ms));
}

// Needs mOpenId set beforehand, because both the provider lookup and the static read use it. A
// failed lookup returns early and a missing facing is only logged, so cameraFacingShot and
// pipelineCameraId then keep whatever they held before.
void KeloHDRProviderImpl::readSensorFacts() {
    android::sp<IMetadataProvider> provider = NSMetadataProviderManager::valueFor(mOpenId);
    if (provider == nullptr) {
        MY_LOGE_AS("negotiate", "HDR pMetadataProvider.get() == NULL, mOpenId: %d", mOpenId);
        return;
    }
    readAECompensation(provider->getMtkStaticCharacteristics());
    kelo::SensorStatic s = kelo::readSensorStatic(mOpenId);
    if (s.hasFacing) {
        cameraFacingShot = s.facing;
        pipelineCameraId = kelo::pipelineCameraIdForFacing(s.facing);
        MY_LOGD_AS("negotiate", "%s: cameraFacingShot : %d, mOpenId: %d", "negotiate", cameraFacingShot, mOpenId);
    } else {
        MY_LOGE_AS("negotiate", "%s: !no static info: MTK_SENSOR_INFO_FACING(ANDROID_LENS_FACING), mOpenId: %d", "negotiate",
                mOpenId);
    }
}

MERROR KeloHDRProviderImpl::negotiate(Selection& sel) {
    try {
        std::lock_guard<std::recursive_mutex> g(mBurstLock);
        NSPipelinePlugin::MetadataPtr control = sel.mIMetadataApp.getControl();
        hdr::Controls ctl = hdr::readControls(control.get());
        // Runs before negotiate writes any member, so a request declined here leaves the start
        // time, sensor and plan as they were.
        if (!hdr::selected(ctl, m_enable)) return android::BAD_VALUE;

        const int index = sel.mRequestIndex;
        // Request 0 opens the burst. The sensor id has to be stored before readSensorFacts, which
        // looks it up, and the plan has to exist before the frame count is used below.
        if (index == 0) {
            mStartTime = getCurTime();
            mOpenId = sel.mSensorId;
            readSensorFacts();
            if (!getCurrentCaptureParam(mOpenId, true, ctl.flicker)) {
                MY_LOGE("HDR get capture param fail.");
                return android::BAD_VALUE;
            }
        }
        // Stops a later request that arrives without a usable plan, and also a plan that was built
        // with zero frames. Without it the request count could be 0, and then no index would count
        // as the last.
        if (mFrameCount < 1) {
            MY_LOGE("HDR request(%d) without a plan (no first frame negotiated): declined", index);
            return android::BAD_VALUE;
        }
        sel.mRequestCount = static_cast<MUINT8>(mFrameCount);
        requireBurstBuffers(sel, eImgFmt_NV21, eImgFmt_NV21);
        const bool last = index + 1 == sel.mRequestCount;
        if (control) {
            auto app = std::make_shared<IMetadata>();
            auto hal = std::make_shared<IMetadata>();
            const float ev = planEV(index);
            MINT32 aeExpComp = 0;
            const bool hasComp = evToCompensation(ev, &aeExpComp);
            if (hasComp)
                MY_LOGD("HDR request(%d/%d), ev: %f, mfExpCompStep: %f, aeExpComp: %d", index, sel.mRequestCount, ev,
                        mfExpCompStep, aeExpComp);
            addFrameFlags(hal.get(), last);
            // A null pointer marks an EV that could not be converted, which keeps that case apart
            // from a valid compensation of 0.
            hdr::addFrameSettings(app.get(), hal.get(), hasComp ? &aeExpComp : nullptr);
            sel.mIMetadataApp.setAddtional(app);
            sel.mIMetadataHal.setAddtional(hal);
        } else {
            MY_LOGE("sel.mIMetadataApp.getControl() == NULL!");
        }
        // Stands outside the metadata branch, so it also runs for a request without app control
        // metadata.
        hdr::attachDummyFrames(sel, mDelayedFrameCount, last);
        return android::OK;
    } catch (...) {
        // No exception leaves negotiate; the caller sees a declined request instead. The lock
        // guard belongs to the try block, so mBurstLock is already released when this handler
        // runs.
        MY_LOGE("HDR negotiate failed on an exception: declined");
        return android::BAD_VALUE;
    }
}

int KeloHDRProviderImpl::updateParameters(void* request, void* callback) {
    (void)callback;
    auto* req = static_cast<Request*>(request);
    if (!req) return android::BAD_VALUE;
    kelo::MetaGuard app(req->mIMetadataApp), hal(req->mIMetadataHal), dynamic(req->mIMetadataDynamic);
    hdr::translateFrame(mParams, mExposures, req->mRequestIndex, req->mRequestCount, app.get(), hal.get(),
                        dynamic.get(), mFdTolerance);
    return android::OK;
}

int KeloHDRProviderImpl::updateMetaData(void* request, void* callback) {
    auto* req = static_cast<Request*>(request);
    if (req)
        MY_LOGD("mRequestIndex %d, mRequestCount %d, pRequest %p, pCallback=%p", req->mRequestIndex,
                req->mRequestCount, request, callback);
    return android::OK;
}

KELO_REGISTER_PROVIDER(MultiFrame, KeloHDRProviderImpl, &hdrprocesslock);
