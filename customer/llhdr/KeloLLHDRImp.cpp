/*
 * Plans, tags and translates a low-light HDR burst on top of BurstProvider, which holds the state
 * shared between calls. negotiate runs per frame: frame 0 reads the sensor facts and builds the
 * plan, and each frame then gets its own exposure record attached as HAL metadata.
 * updateParameters later reads that record back and fills the library's block from frame 0 and
 * from the short frame. batchAt releases the burst for processing once the short frame is in.
 * Frame 0 has to be negotiated first, since the later frames rely on the plan it leaves behind.
 */
#include "llhdr/KeloLLHDRImp.h"

#include <NSCam/FeatureBits.h>
#include <NSCam/ImageFormat.h>
#include <NSCam/metadata/Tags.h>

#include <cstring>
#include <memory>

#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/KeloRegistration.h"
#include "llhdr/KeloLLHDRLog.h"

using namespace NSCam;
namespace llhdr = kelo::llhdr;

// Initialised at load by the registration at the end of this unit and destroyed at unload; the
// traits below carry its address to the burst frame.
pthread_mutex_t llhdrprocesslock;

namespace {

// Positional initialisers: their order has to follow the field order of BurstTraits.
const kelo::mf::BurstTraits kLlhdrTraits = {
    "LLHDR", KELO_LOG_TAG, KELO_LOG_MODULE, &llhdrprocesslock, "LLHDRPlugin", "vendor.debug.camera.llhdr.",
    NODE_INSTANCE_ID_SHOT_RAW, KELO_ALGO_MULTIFRAME_RAW, 1, "llhdr", "_16bit.raw", "error return!",
    true, false, true};

// The lambda runs once at load, so the plan can be const while options not named here keep the
// defaults of PlanOptions.
const kelo::mf::PlanOptions kLlhdrPlan = [] {
    kelo::mf::PlanOptions o;
    o.ispUser = "SNS provider";
    o.hal3AUser = "LLHDR provider";
    o.shading = kelo::mf::PlanShading::Table3A;
    o.evMode = 2;
    o.evCap = llhdr::kMaxFrames;
    o.records = kelo::mf::PlanRecords::EvCapture;
    o.delayFrame = true;
    o.refreshBlock = true;
    return o;
}();

constexpr MINT kRawFormat = eImgFmt_BAYER16_UNPAK;  // 0x2213, input and output

}  // namespace

KeloLLHDRProviderImp::KeloLLHDRProviderImp() : BurstProvider(kLlhdrTraits) {
    // llhdr::selected forces the provider on only for 1; the default of -1 leaves the choice to
    // the camera mode.
    m_enable = readSwitch("enable", -1);
    m_dump = readSwitch("dump", 0);
    m_enablelog = readSwitch("log", 0);
    m_enablelog = 1;
    MY_LOGE("LLHDR m_enable: %d, m_dump: %d, m_enablelog: %d", m_enable, m_dump, m_enablelog);
    Initialize();
}

const KeloLLHDRProviderImp::Property& KeloLLHDRProviderImp::property() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const Property p =
        kelo::mf::makeBurstProperty("THIRD_PARTY_LLHDR", NSCam::TP_FEATURE_LLHDR, 7, 7, 1, 255);
    return p;
}

// The frame's index alone decides: index 3 yields no batch, index 6 yields 0 to 6.
// updateParameters writes the short exposure for the same kShortFrame, so both must keep using
// that constant.
kelo::mf::BatchRange KeloLLHDRProviderImp::batchAt(int index, int count) const {
    (void)count;
    // One batch, frames 0 to 6, when frame 6 arrives; shorter bursts get none.
    return index == llhdr::kShortFrame ? kelo::mf::BatchRange::of(0, llhdr::kShortFrame)
                                       : kelo::mf::BatchRange::none();
}

// processFrame's lines with the low-light HDR texts.
void KeloLLHDRProviderImp::logFrameStart(int i, int n, const void* request, const void* callback) const {
    logWordedFrameStart(i, n, request, callback);
}

void KeloLLHDRProviderImp::logInputImage(int i, const IImageBuffer& in, const VImageInfo2& r) const {
    logWordedInputImage(i, in, r);
}

void KeloLLHDRProviderImp::logOutputImage(const IImageBuffer& out, const VImageInfo2& r) const {
    logWordedOutputImage(out, r);
}

// The plan is left in members instead of being returned; negotiate then picks its records from
// m_CurrentCapParams by frame index.
bool KeloLLHDRProviderImp::getCurrentCaptureParam(int sensorId, bool useFrontGrab) {
    return buildCapturePlan(kLlhdrPlan, sensorId, useFrontGrab);
}

// Uses mOpenId, so negotiate sets that first. Without a provider both readers are skipped and
// negotiation still goes on, as nothing is reported back.
void KeloLLHDRProviderImp::readSensorFacts() {
    kelo::SensorStatic s = kelo::readSensorStatic(mOpenId);
    if (!s.hasProvider) {
        MY_LOGE_AS("negotiate", "LLHDR pMetadataProvider.get() == NULL, mOpenId: %d", mOpenId);
        return;
    }
    readColorFilter(s);
    readSensorTexts(s);
}

MERROR KeloLLHDRProviderImp::negotiate(Selection& sel) {
    try {
        // Held until negotiate returns, so the plan cannot change between the checks and the copy
        // below for anyone taking the same lock. Being recursive, it can be locked again on this
        // thread by a helper.
        std::lock_guard<std::recursive_mutex> g(mBurstLock);
        NSPipelinePlugin::MetadataPtr control = sel.mIMetadataApp.getControl();
        MINT32 currentMode = 0;
        // Without control metadata the mode stays 0, and only the enable switch can select the
        // provider.
        if (control) kelo::tryGetMetadata<MINT32>(control.get(), KELO_CONTROL_CURRENTMODE, currentMode);
        if (!llhdr::selected(currentMode, m_enable)) return android::BAD_VALUE;

        const int index = sel.mRequestIndex;
        // Per-burst state is renewed only here; frames 1 and up reuse the sensor id, facts and
        // plan.
        if (index == 0) {
            mStartTime = getCurTime();
            mOpenId = sel.mSensorId;
            readSensorFacts();
            if (!getCurrentCaptureParam(mOpenId, false)) {
                MY_LOGE("LLHDR get capture param fail.");
                return android::BAD_VALUE;
            }
        }
        sel.mRequestCount = static_cast<MUINT8>(mFrameCount);
        MY_LOGD("LLHDR inputFormat=0x%lx, outputFormat=0x%lx", static_cast<unsigned long>(kRawFormat),
                static_cast<unsigned long>(kRawFormat));
        requireBurstBuffers(sel, kRawFormat, kRawFormat);
        // The buffer formats are already required at this point, so a frame without control
        // metadata is accepted but carries no exposure record.
        if (!control) {
            MY_LOGE("LLHDR sel.mIMetadataApp.getControl() == NULL!");
            return android::OK;
        }
        MY_LOGD("LLHDR request(%d/%d)", index, sel.mRequestCount);
        if (m_CurrentCapParams.empty()) {
            MY_LOGE("m_CurrentCapParams is NULL, Pls check it!");
            return android::BAD_VALUE;
        }
        // With 5 records planned, index 4 is the last one accepted; index 5 is declined before it
        // can read past the vector.
        if (static_cast<size_t>(index) >= m_CurrentCapParams.size()) {
            MY_LOGE("LLHDR request(%d/%d) has no exposure record (%zu planned)", index, sel.mRequestCount,
                    m_CurrentCapParams.size());
            return android::BAD_VALUE;
        }
        NS3Av3::CaptureParam_T record;
        std::memcpy(&record, &m_CurrentCapParams[static_cast<size_t>(index)], sizeof(record));
        auto app = std::make_shared<IMetadata>();
        auto hal = std::make_shared<IMetadata>();
        // The flag is true for the last frame only: with a count of 7, index 6 gives 6 + 1 == 7.
        addFrameFlags(hal.get(), index + 1 == sel.mRequestCount);
        llhdr::addFrameSettings(sel, app.get(), hal.get(), record);
        sel.mIMetadataApp.setAddtional(app);
        sel.mIMetadataHal.setAddtional(hal);
        return android::OK;
    } catch (...) {
        // Turns any exception into a plain refusal, so none leaves negotiate for the HAL.
        MY_LOGE("LLHDR negotiate failed on an exception: declined");
        return android::BAD_VALUE;
    }
}

int KeloLLHDRProviderImp::updateParameters(void* request, void* callback) {
    auto* req = static_cast<Request*>(request);
    if (!req) return android::BAD_VALUE;
    const int i = req->mRequestIndex, n = req->mRequestCount;
    MY_LOGD("LLHDR mRequestIndex %d, mRequestCount %d, pRequest %p, pCallback=%p", i, n, request, callback);
    // Named locals, so the guards outlast every use of the pointers taken from them below.
    kelo::MetaGuard app(req->mIMetadataApp), hal(req->mIMetadataHal), dynamic(req->mIMetadataDynamic);

    llhdr::ReadBack rb = llhdr::readCaptureParam(hal.get(), i);
    if (rb.found && (m_dump || m_enablelog)) {
        MY_LOGD("=========RequestID:%d IMetadataHal =========ev(%f)", i, static_cast<double>(planEV(i)));
        MY_LOGD("u4Eposuretime   (%u)", rb.record.u4Eposuretime);
        MY_LOGD("u4AfeGain       (%u)", rb.record.u4AfeGain);
        MY_LOGD("u4IspGain       (%u)", rb.record.u4IspGain);
        MY_LOGD("u4RealISO       (%u)", rb.record.u4RealISO);
    }
    const llhdr::AppValues values = llhdr::readAppValues(app.get());
    // Runs even when rb.found is false; the record then holds just what ReadBack starts with.
    if (i == llhdr::kShortFrame) {
        llhdr::writeShortFrameFields(mParams, rb.record);
        return android::OK;
    }
    // Frames 1 to 5 stop here: their records are read back and logged but change nothing in the
    // block.
    if (i != 0) return android::OK;
    RawFrameZero z;
    z.index = i;
    z.count = n;
    z.shotMode = llhdr::kShotMode;
    z.orientation = values.orientation;
    z.dumpTimestamp = values.dumpTimestamp;
    z.faces = halFaceInfo(hal.get());
    writeRawFrameZero(z, hal.get(), dynamic.get());
    return android::OK;
}

// Writes no metadata. A null request only drops the log line and still gives OK, whereas
// updateParameters rejects it.
int KeloLLHDRProviderImp::updateMetaData(void* request, void* callback) {
    auto* req = static_cast<Request*>(request);
    if (req)
        MY_LOGD("LLHDR mRequestIndex %d, mRequestCount %d, pRequest %p, pCallback=%p", req->mRequestIndex,
                req->mRequestCount, request, callback);
    return android::OK;
}

// Statics of one unit are initialised in order of definition, so registering last means the traits
// and the plan are ready when the registry receives the factory.
KELO_REGISTER_PROVIDER(MultiFrame, KeloLLHDRProviderImp, &llhdrprocesslock);
