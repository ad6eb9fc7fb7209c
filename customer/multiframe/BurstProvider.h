#pragma once
// The burst frame shared by the bracketed multi-frame providers (night shot,
// HDR, low-light HDR, raw noise reduction; the super-resolution zoom burst has
// the same shape). It owns the collection and completion protocol:
//
//   negotiate(frame i)   the member's own: plan on frame 0 (CaptureBracketing.h),
//                        then per frame mRequestCount, buffers (requireBurstBuffers)
//                        and the additional app/HAL metadata.
//   process(frame i)     frame: family mutex, thread name, ProcessRequest (the
//                        member's updateParameters, the frame's processFrame, the
//                        member's updateMetaData), collect; on the last frame
//                        release every buffer and complete every request once.
//   abort / uninit       frame: release what is held, report what is collected.
//
// Writing a member:
//
//   class KeloXProviderImpl : public kelo::mf::BurstProvider {
//   public:
//       KeloXProviderImpl() : BurstProvider(kXTraits) { ...read switches...; Initialize(); }
//       const Property& property() override;              // makeBurstProperty(...)
//       MERROR negotiate(Selection& sel) override;         // member's rules
//       int updateParameters(void* req, void* cb) override; // member's translation
//   protected:
//       BatchRange batchAt(int index, int count) const override;  // which frames run now
//   };
//
// Optional hooks: inputRecordFormat / outputRecordFormat (the algorithm's image
// format codes), onBurstEnd (runs on the last frame before the buffers go, e.g.
// HDR's 3A control 0x200), frameEV (the EV named in the input dump),
// updateMetaData (log line).
//
// The member's negotiate, in order: take mBurstLock; read the app control and
// decide (-22 to stay out); on mRequestIndex 0 set mOpenId, read the sensor's
// statics (keloalgo/SensorStatic.h, pipelineCameraId from the facing) and
// build the plan with buildCapturePlan(PlanOptions) - the options carry what
// differs: ISP user (null: no black offsets), 3A user, shading source (3A
// table, or 3A table unless a built-in row's key is in the driver name), EV
// mode and cap, a forced count, per-frame records (the same exposure, one
// E3ACtrl_GetEvCapture per EV, or zero records), delay frame, block refresh;
// then sel.mRequestCount = mFrameCount, requireBurstBuffers, and the frame's
// additional app/HAL metadata (evToCompensation for the EV, planEV(i) for the
// EV of frame i). The batch rules of the members, as batchAt:
//   night shot  6: 0-6; 9 (raw14): 7-9; 11: 7-11; 12 and later: i alone
//   LLHDR       6: 0-6
//   raw NR      every frame: 0..mFrameCount-1 (fails the range until complete)
//   HDR, zoom   last frame: 0..count-1
// A member whose records carry two planes (NV21) sets recordPlanes 2 in its
// traits; one-plane members get the output colour order set on the last frame
// (on every frame with outputAfterEveryFrame).
//
// Guarantees every member gets:
//   - each collected request completes exactly once: through the callback of
//     the last process() call, else the last non-empty one, else an error line;
//   - a burst whose frames did not all reach an algorithm pass completes with
//     BAD_VALUE and the first input copied to the output; batches take their
//     frames by frame index, never by list position;
//   - abort of a collected request, uninit and destruction mid-burst release
//     every held buffer, report every collected request aborted and reset the
//     burst; frame 0 of a burst flushes whatever an unfinished one left;
//   - only buffers actually acquired are released, each once.
#include <NSCam/IImageBuffer.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <pthread.h>
#include <sys/types.h>
#include <utils/String8.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "kelo3rd/CameraAlgoParams.h"
#include "multiframe/CaptureBracketing.h"
#include "keloalgo/ChiKeloAlgoNode.h"
#include "keloalgo/SensorStatic.h"
#include "kelo3rd/keloalgointerfacefuncs.h"

namespace kelo {
namespace mf {

// What varies between the members at the level of the frame.
struct BurstTraits {
    const char* text;            // the member's word in its lines: "SNS", "LLHDR", ...
    const char* logTag;          // "SuperNightShotProvider"
    uint32_t logModule;          // unified-logger module id and filter bits
    pthread_mutex_t* familyMutex;
    const char* threadName;      // "SNSPlugin"
    const char* propertyPrefix;  // "vendor.debug.camera.sns."
    int32_t nodeId;              // NODE_INSTANCE_ID_SHOT_RAW / _SHOT_YUV
    int algoType;                // shot_stream_process_v2 algorithm type
    int recordPlanes;            // planes filled in an image record: 1 raw, 2 NV21
    const char* dumpName;        // folder under the dump root and file-name word: "sns"
    const char* dumpSuffix;      // "_16bit.raw" or ".yuv"
    const char* rangeErrorLead;  // "error return!" (raw NR: "mInputImages.size() dont match!")
    bool logBatchRecords;        // each record of a batch gets an error-level line
    bool startTimeInProcess;     // mStartTime taken by frame 0's process (else the member's negotiate)
    bool processLineWithIndex;   // "ProcessRequest(%d/%d)" (HDR: without the index)
    // The output's dump and colour order after every frame's pass (raw NR),
    // not only after the last frame's.
    bool outputAfterEveryFrame = false;
    // The abort lines "callbackptr is null", "Desire abort request[%d] is not
    // found" and "abort() cleans all the requests" carry the member's word.
    bool abortLinesWorded = false;
};

// The 3A values of a frame's dynamic metadata (BurstProvider::readFrameExposure).
struct FrameExposure {
    float sensorGain = 1.f, ispGain = 1.f, adrcGain = 1.f;  // x1/1024, x1/4096, x1/1000
    float luxIndex = 100.f, expIndex = 0.f;
    float exposureMs = 33.f;
    MINT32 iso = 0;
};

// Frames first..last (inclusive) run the algorithm now; first < 0: none.
struct BatchRange {
    int first = -1;
    int last = -1;
    static BatchRange none() { return BatchRange(); }
    static BatchRange of(int f, int l) {
        BatchRange r;
        r.first = f;
        r.last = l;
        return r;
    }
};

using MultiFrame = NSCam::NSPipelinePlugin::MultiFrame;
using MultiFrameProvider = NSCam::NSPipelinePlugin::PipelinePlugin<MultiFrame>::IProvider;

// The MultiFrame property record as the HAL creates it, with the member's values.
MultiFrame::Property makeBurstProperty(const char* name, MUINT64 features, MUINT8 field16, MUINT8 field28,
                                       MUINT8 field29, MUINT8 field30);

class BurstProvider : public MultiFrameProvider, public ChiKeloAlgoNode {
public:
    explicit BurstProvider(const BurstTraits& traits);
    ~BurstProvider() override;

    void init() override;
    void uninit() override;
    MERROR process(RequestPtr request, RequestCallbackPtr callback) override;
    void abort(std::vector<RequestPtr>& requests) override;

    int processFrame(void* request, void* callback) override;
    int updateMetaData(void* request, void* callback) override;

    // Runs the algorithm on the collected input frames firstIdx..lastIdx: 0,
    // or -22 when one of them is not collected.
    int shotRawProcess(void* request, void* callback, int firstIdx, int lastIdx);

    const BurstTraits& traits() const { return mTraits; }
    // Requests collected in the current burst.
    size_t collectedCount() const;

protected:
    virtual BatchRange batchAt(int index, int count) const = 0;
    virtual int inputRecordFormat() const { return 6; }
    virtual int outputRecordFormat() const { return 9; }
    virtual void onBurstEnd() {}
    virtual float frameEV(int index) const { return (void)index, 0.f; }
    // The lines of processFrame, for members whose texts differ from night
    // shot's (the defaults): a frame's start, each collected image after its
    // record is made, and an algorithm pass before and after (its result and
    // the node time it took, in ms).
    virtual void logFrameStart(int index, int count, const void* request, const void* callback) const;
    virtual void logInputImage(int index, const NSCam::IImageBuffer& img, const VImageInfo2& rec) const;
    virtual void logOutputImage(const NSCam::IImageBuffer& img, const VImageInfo2& rec) const;
    virtual void logPassBegin(int index, int count) const;
    virtual void logPassEnd(int index, int count, int result, int64_t ms) const;
    // The "<word> [IN] index: ..." form of the frame's lines, for the
    // members that speak it (low-light HDR, raw NR).
    void logWordedFrameStart(int index, int count, const void* request, const void* callback) const;
    void logWordedInputImage(int index, const NSCam::IImageBuffer& img, const VImageInfo2& rec) const;
    void logWordedOutputImage(const NSCam::IImageBuffer& img, const VImageInfo2& rec) const;

    // ---- the exposure plan (CaptureBracketing.cpp): asks the HAL's ISP and 3A
    // for the burst and fills mBlackLevel, mShadingGain, mFrameEV, mFrameCount,
    // m_CurrentCapParams and mParams. False, after its error line, when the
    // plan cannot be had (the member then declines with -22).
    bool buildCapturePlan(const PlanOptions& options, MINT32 sensorId, bool useFrontGrab);
    // The count of a plan whose options say countFromMember, asked with the
    // plan's 3A object; false (after its error line) when there is none.
    virtual bool planFrameCount(NS3Av3::IHal3A* hal3A, MINT32 sensorId, int32_t* count) {
        (void)hal3A, (void)sensorId, (void)count;
        return false;
    }
    // E3ACtrl_GetKELOCustomEVSetting with `mode` and a zeroed 68-byte reply:
    // the reply's frame count, its 16 EVs into `evs`.
    static MINT32 queryCustomEV(NS3Av3::IHal3A& hal3A, MINT32 mode, float (&evs)[kMaxPlanFrames]);
    // The plan's EV of frame i; 0 outside the plan.
    float planEV(int i) const;
    // An EV in AE compensation steps, truncated toward zero; false (after an
    // error line) when the sensor's step is missing, zero or negative.
    bool evToCompensation(float ev, MINT32* out) const;
    void dumpCaptureParam(const NSCam::SNS::SNSCaptureParam& p, const char* title) const;

    // ---- the sensor's static facts (BurstStatics.cpp), read on frame 0
    // The AE compensation step and range into mAECompensationStep,
    // mfExpCompStep (only from a denominator of at least 1) and
    // mAECompensationRange; each missing entry logs its line.
    void readAECompensation(const NSCam::IMetadata& staticMeta);
    // The step alone (a member that does not use the range).
    void readAECompensationStep(const NSCam::IMetadata& staticMeta);
    // Facing (and pipelineCameraId), camera type and composition texts from
    // the shared reads; each missing one logs its line and keeps its value.
    // `op` names the operation in the lines (the reads serve it).
    void readSensorTexts(const kelo::SensorStatic& st, const char* op = "negotiate");
    // The colour filter arrangement into bayerFilter, with the member's word
    // in its lines (low-light HDR, raw NR); kept when the entry is missing.
    void readColorFilter(const kelo::SensorStatic& st, const char* op = "negotiate");

    // ---- frame 0's block fields of a raw member (RawBurstParams.cpp; raw NR
    // writes them on every frame): the
    // 3A values of the dynamic metadata (gains 1, lux index 100, exposure
    // index 0, 33 ms without it), the AWB gains normalised to green (0
    // without HAL metadata or with a green gain of 0), the member's faces,
    // shot mode, orientation and timestamp, and the burst's facts (sensor,
    // texts, black level, frame count, colour filter, shading).
    struct RawFrameZero {
        int index = 0, count = 0;
        MINT64 shotMode = 0;
        MINT32 orientation = 270;
        MUINT64 dumpTimestamp = 0;
        _tagKeloFaceInfo faces{};
        bool summaryLine = true;  // the "sensorGainNormal" line after the 3A values
        bool frameCount = true;   // multiFrameCount written (raw NR leaves it)
    };
    void writeRawFrameZero(const RawFrameZero& z, const NSCam::IMetadata* hal, const NSCam::IMetadata* dynamic);

    // The HAL instructions every member's frame carries: KELO_NOT_LAST_FRAME
    // (0 on the last frame), HAL_PRIVATE_FLAG_0 and _1 = 1, and
    // MTK_3A_ISP_BYPASS_LCE from "vendor.debug.camera.bypasslce" (default 1).
    void addFrameFlags(NSCam::IMetadata* hal, bool lastFrame) const;

    // ---- what a member's translation reads of a frame (FrameReads.cpp); the
    // lines carry the member's word.
    // The 3A values of the dynamic metadata: the defaults without it, 0 for
    // an entry it lacks.
    FrameExposure readFrameExposure(const NSCam::IMetadata* dynamic) const;
    // R / G, B / G and 1 from the HAL's AWB gains; zeros without HAL metadata
    // or with a green gain of 0 (then with a line).
    void normalisedAwb(const NSCam::IMetadata* hal, float out[3]) const;
    // The first ten MTK_FEATURE_FACE_RECTANGLES of the HAL metadata, as they come.
    _tagKeloFaceInfo halFaceInfo(const NSCam::IMetadata* hal) const;

    // Buffer and metadata requirements of frame `index` (negotiate step 6).
    static void requireBurstBuffers(Selection& sel, int inputFormat, int outputFormat);
    // "<prefix>name" read as an int32 with a default.
    int32_t readSwitch(const char* name, int32_t def) const;

    // For members with a processFrame of their own (the super-resolution zoom):
    // the frame's input / output acquired (usage 0x60003) and collected (its
    // record, its frame index, what the burst releases); null, after an error
    // line, when the acquire fails; null when the request has no such handle.
    NSCam::IImageBuffer* collectInput(const Request& r);
    NSCam::IImageBuffer* collectOutput(const Request& r);
    // Frames first..last reached an algorithm pass.
    void markFramesRun(int first, int last);
    // A failure of the burst's own last-frame work: a burst that is otherwise
    // complete completes with it (0 until then; reset with the burst).
    MERROR mBurstStatus = 0;

    // Dumps under "/data/vendor/camera_dump/<dumpName>". The member may name
    // the files (the prefix before "_Input_..." / "_Output_...") and choose
    // the folder's mode.
    void dumpInput(const Request& r, NSCam::IImageBuffer* img);
    void prepareOutputDump(const Request& r, NSCam::IImageBuffer* img);
    virtual void dumpPrefix(const Request& r, bool input, const char* dir, char* out, size_t n) const;
    virtual mode_t dumpDirMode() const { return 0777; }

    const BurstTraits& mTraits;
    int32_t m_enable = -1;
    int32_t m_dump = 0;
    int32_t m_enablelog = 1;
    int32_t mOpenId = 0;
    int32_t mFrameCount = 0;
    int32_t bayerFilter = -1;
    int64_t mStartTime = 0;
    RequestCallbackPtr mCallback;
    std::vector<RequestPtr> mRequests;
    VImageInfo2List mInputImages;
    VImageInfo2List mOutputImages;
    NSCam::IImageBuffer* mFirstInput = nullptr;
    NSCam::IImageBuffer* m_pOImgBuffer = nullptr;
    android::String8 mOutputDumpPath;
    CameraAlgoParams* mParams = nullptr;
    // The plan and the sensor's facts it depends on.
    std::array<float, kMaxPlanFrames> mFrameEV{};
    int32_t mBlackLevel[4] = {1024, 1024, 1024, 1024};
    float mShadingGain[kShadingFloats] = {};
    std::vector<NSCam::SNS::SNSCaptureParam> m_CurrentCapParams;
    NSCam::MRational mAECompensationStep{0, 1};
    int32_t mAECompensationRange[2] = {0, 0};
    float mfExpCompStep = 0.f;
    int32_t cameraFacingShot = 0;
    char cameraTypeShot[kelo::kCameraTypeLen] = {};
    char cameraCompositionShot[kelo::kCameraCompositionLen] = {};
    MUINT32 mDelayedFrameCount = 0;
    // Serialises negotiate, process, abort and uninit of this instance; a
    // callback of the HAL may re-enter abort on the same thread.
    mutable std::recursive_mutex mBurstLock;

private:
    struct Held {
        bool input = false;
        bool output = false;
    };
    // Ends the burst: releases what each collected request holds and reports
    // it (completed with `status`, or aborted) through `cb`.
    void endBurst(const RequestCallbackPtr& cb, bool aborted, MERROR status);
    void releaseHeld(const RequestPtr& r, const Held& h, const char* fn);
    void resetBurst();
    // The dump file of the frame's input or output (its folder created); the
    // dump lines are processFrame's.
    void dumpPath(const Request& r, const NSCam::IImageBuffer* img, bool input, char* path, size_t n) const;

    std::vector<Held> mHeld;             // per entry of mRequests
    std::vector<RequestPtr> mSpareRequests;  // storage the next burst's lists take
    std::vector<Held> mSpareHeld;
    std::vector<int> mInputFrames;       // frame index of each entry of mInputImages
    VImageInfo2List mBatch;              // reused for each algorithm pass
    std::bitset<256> mFramesRun;         // frames that reached an algorithm pass
    Held mCurrent;                       // what processFrame acquired for the frame in process
    float mShadingScratch[kShadingFloats] = {};  // the 3A's table while the plan is built
};

}  // namespace mf
}  // namespace kelo
