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
    mFdTolerance = clampToInt32(property_get_int64("vendor.debug.hdr.3rdflow.fd.tolerence", 500000000));
    MY_LOGE("HDR m_enable: %d, m_dump: %d, m_enablelog: %d", m_enable, m_dump, m_enablelog);
    Initialize();
}

const KeloHDRProviderImpl::Property& KeloHDRProviderImpl::property() {
    static const Property p =
        kelo::mf::makeBurstProperty("THIRD_PARTY_HDR", NSCam::TP_FEATURE_HDR, 6, 0, 2, 255);
    return p;
}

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

void KeloHDRProviderImpl::readSensorFacts() {
    android::sp<IMetadataProvider> provider = NSMetadataProviderManager::valueFor(mOpenId);
    if (provider == nullptr) {
        MY_LOGE("HDR pMetadataProvider.get() == NULL, mOpenId: %d", mOpenId);
        return;
    }
    const IMetadata& st = provider->getMtkStaticCharacteristics();
    IMetadata::IEntry step = st.entryFor(MTK_CONTROL_AE_COMPENSATION_STEP);
    if (!step.isEmpty() && step.type() == TYPE_MRational) {
        mAECompensationStep = step.itemAt<MRational>(0);
        if (mAECompensationStep.denominator >= 1)
            mfExpCompStep = static_cast<float>(mAECompensationStep.numerator) /
                            static_cast<float>(mAECompensationStep.denominator);
        MY_LOGD("HDR mAECompensationStep(%d/%d), mfExpCompStep: %f ", mAECompensationStep.numerator,
                mAECompensationStep.denominator, mfExpCompStep);
    } else {
        MY_LOGE("HDR !no static info: MTK_CONTROL_AE_COMPENSATION_STEP");
    }
    IMetadata::IEntry range = st.entryFor(MTK_CONTROL_AE_COMPENSATION_RANGE);
    if (!range.isEmpty() && range.type() == TYPE_MINT32) {
        for (size_t k = 0; k < 2 && k < range.count(); ++k) {
            mAECompensationRange[k] = range.itemAt<MINT32>(k);
            MY_LOGD("HDR mAECompensationRange[%d]: %d, count=%d", static_cast<int>(k), mAECompensationRange[k],
                    static_cast<int>(range.count()));
        }
    } else {
        MY_LOGE("HDR !no static info: MTK_CONTROL_AE_COMPENSATION_RANGE");
    }
    kelo::SensorStatic s = kelo::readSensorStatic(mOpenId);
    if (s.hasFacing) {
        cameraFacingShot = s.facing;
        pipelineCameraId = kelo::pipelineCameraIdForFacing(s.facing);
        MY_LOGD("%s: cameraFacingShot : %d, mOpenId: %d", __FUNCTION__, cameraFacingShot, mOpenId);
    } else {
        MY_LOGE("%s: !no static info: MTK_SENSOR_INFO_FACING(ANDROID_LENS_FACING), mOpenId: %d", __FUNCTION__,
                mOpenId);
    }
}

MERROR KeloHDRProviderImpl::negotiate(Selection& sel) {
    try {
        std::lock_guard<std::recursive_mutex> g(mBurstLock);
        NSPipelinePlugin::MetadataPtr control = sel.mIMetadataApp.getControl();
        hdr::Controls ctl = hdr::readControls(control.get());
        if (!hdr::selected(ctl, m_enable)) return android::BAD_VALUE;

        const int index = sel.mRequestIndex;
        if (index == 0) {
            mStartTime = getCurTime();
            mOpenId = sel.mSensorId;
            readSensorFacts();
            if (!getCurrentCaptureParam(mOpenId, true, ctl.flicker)) {
                MY_LOGE("HDR get capture param fail.");
                return android::BAD_VALUE;
            }
        }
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
            hdr::addFrameSettings(app.get(), hal.get(), hasComp ? &aeExpComp : nullptr);
            sel.mIMetadataApp.setAddtional(app);
            sel.mIMetadataHal.setAddtional(hal);
        } else {
            MY_LOGE("sel.mIMetadataApp.getControl() == NULL!");
        }
        hdr::attachDummyFrames(sel, mDelayedFrameCount, last);
        return android::OK;
    } catch (...) {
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
