// The raw noise-reduction provider: registration, switches, the tuning
// library, negotiation per frame and the plan. The parameter translation is
// in RawNrTranslation.cpp.
#include "rawnr/KeloRAWNRImp.h"

#include <NSCam/FeatureBits.h>
#include <NSCam/ImageFormat.h>
#include <NSCam/NSMetadataProviderManager.h>
#include <NSCam/metadata/Tags.h>
#include <dlfcn.h>

#include <cstring>
#include <limits>
#include <memory>

#include "keloalgo/HalObjects.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/KeloRegistration.h"
#include "rawnr/KeloRAWNRLog.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
namespace rawnr = kelo::rawnr;

// The traits table below and the registration on the last line both take the address of this one
// mutex, so the burst base and the registered provider name the same lock. Keep the two uses in
// step if it is renamed or split.
pthread_mutex_t rawnrprocesslock;

namespace {

// Values are matched to BurstTraits by position, not by name. A field added or moved there must be
// added or moved here too; two neighbouring bools swapped by mistake would still compile.
const kelo::mf::BurstTraits kRawnrTraits = {
    "RAWNR",                             // text
    KELO_LOG_TAG,                        // log tag
    KELO_LOG_MODULE,                     // module
    &rawnrprocesslock,                   // family mutex
    "RAWNRPlugin",                       // thread name
    "vendor.debug.camera.rawnr.",        // property prefix
    NODE_INSTANCE_ID_SHOT_RAW,           // node id
    KELO_ALGO_MULTIFRAME_RAW,            // algorithm type
    1,                                   // record planes
    "rawnr",                             // dump folder and word
    "_16bit.raw",                        // dump suffix
    "mInputImages.size() dont match!",   // range error lead
    true,                                // batch records logged
    false,                               // start time in the first negotiate
    true,                                // ProcessRequest line with the index
    true,                                // output dumped and ordered after every frame's pass
    true,                                // abort lines carry the word
};

const kelo::mf::PlanOptions kRawnrPlan = [] {
    kelo::mf::PlanOptions o;
    o.ispUser = "RAWNR provider";
    o.hal3AUser = "RAWNR provider";
    o.shading = kelo::mf::PlanShading::FourPlanes;
    // Makes the count come from planFrameCount instead of the 3A's custom EV reply. The options
    // for EV mode, EV cap, records, delay frame and block refresh have no effect in this mode, so
    // they stay at their defaults.
    o.countFromMember = true;
    return o;
}();

constexpr MINT kInputFormat = eImgFmt_BAYER10;         // 0x2201
constexpr MINT kOutputFormat = eImgFmt_BAYER14_UNPAK;  // 0x2215
constexpr const char* kLowLight3AUser = "LLSHDR provider";

// dlerror returns null when no error is pending and clears the error once read. The substitute
// text keeps a null pointer from reaching a %s, and each failure can be fetched only once.
const char* loaderError() {
    const char* e = dlerror();
    return e ? e : "(no loader error)";
}

}  // namespace

KeloRAWNRProviderImp::KeloRAWNRProviderImp() : BurstProvider(kRawnrTraits) {
    // The default -1 means no override: negotiate compares the switch with 1 only, so -1 and 0
    // both leave the decision to the app's request.
    m_enable = readSwitch("enable", -1);
    m_dump = readSwitch("dump", 0);
    m_enablelog = readSwitch("log", 0);  // kept as read; nothing depends on it
    MY_LOGE("RAWNR m_enable: %d, m_dump: %d, m_enablelog: %d", m_enable, m_dump, m_enablelog);
    mTuningLib = dlopen(rawnr::kTuningLibrary, RTLD_NOW);
    if (mTuningLib) {
        MY_LOGD("load dynamic lib : %s Success", rawnr::kTuningLibrary);
        // Drops any error left from earlier loader calls, so that the text logged after a failed
        // dlsym belongs to that lookup.
        dlerror();
        getLowlightMergeNumSAT =
            reinterpret_cast<rawnr::GetLowlightMergeNumSATFn>(dlsym(mTuningLib, "getLowlightMergeNumSAT"));
        if (getLowlightMergeNumSAT)
            MY_LOGD("dlsym getLowlightMergeNumSAT Success");
        else
            MY_LOGE("dlsym getLowlightMergeNumSAT error %s", loaderError());
    } else {
        // Construction carries on without the library. The function pointer stays null,
        // planFrameCount then refuses to give a count, and the provider declines bursts instead of
        // failing to register.
        MY_LOGE("load dynamic lib : %s fail dlerror: %s", rawnr::kTuningLibrary, loaderError());
    }
    Initialize();
}

KeloRAWNRProviderImp::~KeloRAWNRProviderImp() {
    // The pointer leads into the library's code, so it is cleared before dlclose can unmap that
    // code.
    getLowlightMergeNumSAT = nullptr;
    if (mTuningLib) dlclose(mTuningLib);
    mTuningLib = nullptr;
}

const KeloRAWNRProviderImp::Property& KeloRAWNRProviderImp::property() {
    static const Property p = kelo::mf::makeBurstProperty("THIRD_PARTY_RAWNR", TP_FEATURE_RAWNR, 6, 7, 1, 255);
    return p;
}

// One batch covers the whole burst whatever index is asked: a count of 6 gives the range 0 to 5,
// and a count of 0 gives no range.
kelo::mf::BatchRange KeloRAWNRProviderImp::batchAt(int index, int count) const {
    (void)index, (void)count;
    // Asked on every frame; the range fails until the whole burst is collected.
    return mFrameCount >= 1 ? kelo::mf::BatchRange::of(0, mFrameCount - 1) : kelo::mf::BatchRange::none();
}

// The single gate to mFrameEV. mLowLightEVs is 0 outside low-light mode, so every index fails
// there and entries left from an earlier burst are not read. On false, *ev is untouched.
bool KeloRAWNRProviderImp::lowLightEV(int i, float* ev) const {
    if (i < 0 || i >= mLowLightEVs || i >= rawnr::kMaxLowLightFrames) return false;
    *ev = mFrameEV[static_cast<size_t>(i)];
    return true;
}

float KeloRAWNRProviderImp::frameEV(int index) const {
    float ev = 0.f;  // a frame without an EV of its own is named with 0
    return lowLightEV(index, &ev) ? ev : 0.f;
}

bool KeloRAWNRProviderImp::getCurrentCaptureParam(int sensorId, bool useFrontGrab) {
    return buildCapturePlan(kRawnrPlan, sensorId, useFrontGrab);
}

// Turns sensor facts and the current ISO into a frame count through the tuning library. *count is
// written only on success; each false return leaves it as it was, and the plan then fails.
bool KeloRAWNRProviderImp::planFrameCount(NS3Av3::IHal3A* hal3A, MINT32 sensorId, int32_t* count) {
    if (!getLowlightMergeNumSAT) {
        MY_LOGE_AS("getCurrentCaptureParam", "getLowlightMergeNumSAT is NULL, setCaptureNum failed");
        return false;
    }
    if (!hal3A || !count) return false;
    const kelo::SensorStatic st = kelo::readSensorStatic(sensorId);
    if (!st.hasProvider) {
        MY_LOGE_AS("getCurrentCaptureParam", "RAWNR pMetadataProvider.get() == NULL, sensorId: %d", sensorId);
        return false;
    }
    if (!st.hasFacing) {
        MY_LOGE_AS("getCurrentCaptureParam", "cameraFace !no static info: MTK_SENSOR_INFO_FACING");
        return false;
    }
    MY_LOGD_AS("getCurrentCaptureParam", "cameraFace : %d, sensorId: %d", st.facing, sensorId);
    if (!st.hasType) {
        MY_LOGE_AS("getCurrentCaptureParam", "cameraTypeShot !no static info: COM_KELO_CHI_OVERRIDE_CAMERATYPE");
        return false;
    }
    // The library takes a C string: at most 15 characters and the terminator.
    char type[kelo::kCameraTypeLen] = {};
    std::memcpy(type, st.type, sizeof(type) - 1);
    MY_LOGD_AS("getCurrentCaptureParam", "cameraTypeShot: %s, count=%d", type, st.typeCount);
    NSCam::SNS::SNSCaptureParam exposure = kelo::mf::freshCaptureParam();
    // The 3A's record occupies the head of the struct and ends before ltmFlag, as the size assert
    // in CaptureBracketing.h ensures. The struct starts zeroed, so if the control fills nothing
    // the ISO below is 0.
    hal3A->send3ACtrl(NS3Av3::E3ACtrl_GetExposureParam, reinterpret_cast<MINTPTR>(&exposure), 0);
    // The record holds the ISO unsigned while the library takes it signed. Clamping turns
    // 3000000000 into 2147483647, where a plain cast would give a negative ISO.
    const MINT32 iso = exposure.u4RealISO > static_cast<MUINT32>(std::numeric_limits<MINT32>::max())
                           ? std::numeric_limits<MINT32>::max()
                           : static_cast<MINT32>(exposure.u4RealISO);
    MY_LOGD_AS("getCurrentCaptureParam", "RAWNR isoValue :%d", iso);
    // The second argument is the front flag: facing 0 is passed as 1, any other facing as 0.
    int32_t n = getLowlightMergeNumSAT(sensorId, st.facing == 0 ? 1 : 0, type, 0, 0, iso, 20, 0, 0, 0);
    MY_LOGD_AS("getCurrentCaptureParam", "captureNum:%d from getLowlightMergeNumSAT", n);
    if (n < 1) {
        MY_LOGE_AS("getCurrentCaptureParam", "RAWNR the tuning library plans %d frames: no burst", n);
        return false;
    }
    // The count later goes into the 8-bit mRequestCount. A plan of 300 becomes 255 here; uncut,
    // the cast would leave 44.
    if (n > rawnr::kMaxBurstFrames) {
        MY_LOGE_AS("getCurrentCaptureParam", "RAWNR the tuning library plans %d frames: cut to %d", n, rawnr::kMaxBurstFrames);
        n = rawnr::kMaxBurstFrames;
    }
    // A count from the library brings no EVs. In low-light mode readLowLightPlan runs after this
    // and fills them.
    mLowLightEVs = 0;
    *count = n;
    return true;
}

// Runs before the switch test in negotiate, so declined frames pass through it too. The facing
// returned serves only log lines, and 0 also stands for one that could not be read.
MUINT8 KeloRAWNRProviderImp::readFrameStatics(MINT32 sensorId) {
    MUINT8 facing = 0;
    android::sp<IMetadataProvider> provider = NSMetadataProviderManager::valueFor(sensorId);
    if (!provider.get()) {
        MY_LOGE_AS("negotiate", "RAWNR pMetadataProvider.get() == NULL, cameraId: %d", sensorId);
        return facing;
    }
    const IMetadata& meta = provider->getMtkStaticCharacteristics();
    if (kelo::tryGetMetadata<MUINT8>(&meta, MTK_SENSOR_INFO_FACING, facing))
        MY_LOGD_AS("negotiate", "cameraFacingShot : %d, cameraId: %d", facing, sensorId);
    else
        MY_LOGE_AS("negotiate", "cameraFacingShot !no static info: MTK_SENSOR_INFO_FACING");
    readAECompensationStep(meta);
    return facing;
}

// Replaces the tuning library's count with the 3A's and stores one EV per frame. The caller holds
// mBurstLock, which guards the count and the EVs as they change together.
bool KeloRAWNRProviderImp::readLowLightPlan(MINT32 sensorId) {
    // Created only here, where it is used, and gone on every path out.
    auto hal3A = kelo::createHal3A(sensorId, kLowLight3AUser);
    if (!hal3A) {
        MY_LOGE_AS("negotiate", "LLSHDR create IHal3A instance failed");
        return false;
    }
    float evs[kelo::mf::kMaxPlanFrames];
    const MINT32 reply = queryCustomEV(*hal3A.get(), rawnr::kLowLightEvMode, evs);
    // A reply of 8 is cut to 6 and a reply of 4 stays 4. Zero or a negative reply passes through
    // and is declined below.
    const int count = reply < rawnr::kMaxLowLightFrames ? reply : rawnr::kMaxLowLightFrames;
    // Cleared before the check and set again only after the loop, so a declined reply leaves no
    // old EVs marked as valid.
    mLowLightEVs = 0;
    if (count < 1) {
        MY_LOGE_AS("negotiate", "RAWNR low-light mode: the 3A plans %d frames: declined", reply);
        return false;
    }
    mFrameCount = count;
    for (int i = 0; i < count; ++i) {
        mFrameEV[static_cast<size_t>(i)] = evs[i];
        MY_LOGD_AS("negotiate", "RAWNR need to execute %f  snsCaptureparam.capture_frame_num = %d ", static_cast<double>(evs[i]),
                count);
    }
    mLowLightEVs = count;
    return true;
}

// Builds fresh app and HAL metadata for one request and attaches both at the end; outside
// low-light mode the app part is attached empty. It reads mRequestCount, so negotiate must set
// that first.
void KeloRAWNRProviderImp::addFrameMetadata(Selection& sel, bool lowLight) {
    const int i = sel.mRequestIndex, n = sel.mRequestCount;
    MY_LOGD_AS("negotiate", "RAWNR request(%d/%d)", i + 1, n);
    auto app = std::make_shared<IMetadata>();
    auto hal = std::make_shared<IMetadata>();
    kelo::setEntry<MINT32>(hal.get(), MTK_ISP_LTM_BIT_MODE, 14);
    MY_LOGD_AS("negotiate", "RAWNR Meta MTK_ISP_LTM_BIT_MODE RAWNR 14");
    kelo::setEntry<MINT32>(hal.get(), MTK_KELO_RAW14_FLAG, 1);
    MY_LOGD_AS("negotiate", "Set MTK_KELO_RAW14_FLAG to 1!");
    if (lowLight) {
        float ev = 0.f;
        MINT32 aeExpComp = 0;
        if (!lowLightEV(i, &ev)) {
            MY_LOGE_AS("negotiate", "RAWNR request(%d/%d) has no EV of its own (%d planned): no exposure compensation", i + 1, n,
                    mLowLightEVs);
        } else if (evToCompensation(ev, &aeExpComp)) {
            kelo::setEntry<MINT32>(app.get(), ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, aeExpComp);
            MY_LOGD_AS("negotiate", "RAWNR request(%d/%d), ev: %f, mfExpCompStep: %f, aeExpComp: %d", i + 1, n,
                    static_cast<double>(ev), static_cast<double>(mfExpCompStep), aeExpComp);
        }
        // Stands outside the EV branches, so a low-light frame gets the hint even when it has no
        // EV or the conversion fails.
        kelo::setEntry<MINT32>(app.get(), MTK_CONTROL_CAPTURE_TUNING_HINT, rawnr::kTuningHint);
        MY_LOGD_AS("negotiate", "RAWNR tuningHint: %d", rawnr::kTuningHint);
    }
    sel.mIMetadataApp.setAddtional(app);
    sel.mIMetadataHal.setAddtional(hal);
}

MERROR KeloRAWNRProviderImp::negotiate(Selection& sel) {
    try {
        std::lock_guard<std::recursive_mutex> g(mBurstLock);
        MetadataPtr control = sel.mIMetadataApp.getControl();
        MINT32 isRawnrCapture = 0, llsmode = 0;
        if (control) {
            kelo::tryGetMetadata<MINT32>(control.get(), KELO_CONTROL_RAWNR_CAPTURE, isRawnrCapture);
            kelo::tryGetMetadata<MINT32>(control.get(), KELO_CONTROL_LLS_MODE, llsmode);
        }
        const MUINT8 facing = readFrameStatics(sel.mSensorId);
        // Either trigger is enough: a request value of 1 or the switch at 1. The test comes before
        // any burst state is touched, so a declined frame leaves a running plan alone.
        if (isRawnrCapture != 1 && m_enable != 1) {
            MY_LOGD("RAWNR No need to execute RAWNR: m_enable=%d, isRawnrCapture:%d cameraFacingShot:%d ", m_enable,
                    isRawnrCapture, facing);
            return android::BAD_VALUE;
        }
        MY_LOGD("RAWNR need to execute RAWNR: m_enable=%d, isRawnrCapture:%d cameraFacingShot:%d   llsmode:%d",
                m_enable, isRawnrCapture, facing, llsmode);
        const bool lowLight = llsmode == 1;
        const int i = sel.mRequestIndex;
        // Only the first request builds the plan; later ones rely on the state it left. This also
        // happens in low-light mode, so a failed plan declines the burst before the 3A is asked
        // for EVs.
        if (i == 0) {
            mStartTime = getCurTime();
            mOpenId = sel.mSensorId;
            mLowLightEVs = 0;
            if (!getCurrentCaptureParam(mOpenId, false)) {
                MY_LOGE("RAWNR get capture param fail.");
                return android::BAD_VALUE;
            }
        }
        // Asked again for every low-light request, so count and EVs follow the latest reply. The
        // index check must come after it: if the reply drops from 6 to 4, index 4 is declined.
        if (lowLight && !readLowLightPlan(sel.mSensorId)) return android::BAD_VALUE;
        if (i >= mFrameCount) {
            MY_LOGE("RAWNR request(%d/%d) is past the burst: declined", i + 1, mFrameCount);
            return android::BAD_VALUE;
        }
        // The cast loses nothing, since the library's count is cut to 255 and the low-light count
        // to 6.
        sel.mRequestCount = static_cast<MUINT8>(mFrameCount);
        MY_LOGD("RAWNR inputFormat=0x%lx, outputFormat=0x%lx", static_cast<unsigned long>(kInputFormat),
                static_cast<unsigned long>(kOutputFormat));
        requireBurstBuffers(sel, kInputFormat, kOutputFormat);
        if (!sel.mIMetadataApp.getControl())
            MY_LOGE("RAWNR sel.mIMetadataApp.getControl() == NULL!");
        else
            addFrameMetadata(sel, lowLight);
        sel.mField316 = lowLight ? 0 : 1;
        sel.mField320 = rawnr::kSelectionWord320;
        sel.mField328 = rawnr::kSelectionWord328;
        return android::OK;
    } catch (...) {
        // Stops exceptions from leaving the plugin interface and reports them like an ordinary
        // decline. Unwinding has already released the lock, but burst fields written before the
        // throw keep their new values.
        MY_LOGE("RAWNR negotiate failed on an exception; the provider stays out of the frame");
        return android::BAD_VALUE;
    }
}

// Only logs; no metadata is changed. A null request skips the line and still returns OK.
int KeloRAWNRProviderImp::updateMetaData(void* request, void* callback) {
    auto* req = static_cast<Request*>(request);
    if (req)
        MY_LOGD("RAWNR mRequestIndex %d, mRequestCount %d, pRequest %p, pCallback=%p", req->mRequestIndex,
                req->mRequestCount, request, callback);
    return android::OK;
}

KELO_REGISTER_PROVIDER(MultiFrame, KeloRAWNRProviderImp, &rawnrprocesslock);
