// The burst frame: collection, algorithm passes, completion, abort. Lines go
// out under the member's tag with the member's word (traits).
#include "multiframe/BurstProvider.h"

#include <cutils/properties.h>
#include <errno.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "keloalgo/ImageInfo2.h"
#include "keloalgo/KeloRegistration.h"

#include "multiframe/BurstLog.h"

namespace kelo {
namespace mf {

namespace {

// The same usage serves collectInput and collectOutput, and it covers CPU reads as well as camera
// hardware access.
constexpr MINT kUsage = NSCam::eBUFFER_USAGE_HW_CAMERA_READWRITE | NSCam::eBUFFER_USAGE_SW_READ_OFTEN;
// The trailing slash is needed, because makeDumpDir appends the folder name directly: "sns" gives
// "/data/vendor/camera_dump/sns".
constexpr const char* kDumpRoot = "/data/vendor/camera_dump/";
constexpr size_t kReserve = 32;  // a burst's requests and records without reallocation

}  // namespace

// Word 20 and byte 31 have no parameter here, so every member keeps the defaults given below for
// them.
MultiFrame::Property makeBurstProperty(const char* name, MUINT64 features, MUINT8 field16, MUINT8 field28,
                                       MUINT8 field29, MUINT8 field30) {
    MultiFrame::Property p;  // the HAL's defaults: word 20 = 1, bytes 28..31 = 1, 0, 0, 1
    p.mName = name;
    p.mFeatures = features;
    p.mField16 = field16;
    p.mField28 = field28;
    p.mField29 = field29;
    p.mField30 = field30;
    return p;
}

// The traits are kept by reference, so the object passed in must outlive the provider; the
// members' static trait tables fit this.
BurstProvider::BurstProvider(const BurstTraits& traits) : mTraits(traits) {
    m_nodeInstanceId = traits.nodeId;
    mRequests.reserve(kReserve);
    mHeld.reserve(kReserve);
    // The spare pair gets the same capacity because endBurst swaps it in as the next burst's
    // collection lists.
    mSpareRequests.reserve(kReserve);
    mSpareHeld.reserve(kReserve);
    mInputImages.reserve(kReserve);
    mInputFrames.reserve(kReserve);
    mOutputImages.reserve(4);
    mBatch.reserve(kReserve);
    // The provider takes ownership of the block from here on; the destructor deletes it.
    mParams = CameraAlgoParams::create().release();
}

BurstProvider::~BurstProvider() {
    std::lock_guard<std::recursive_mutex> g(mBurstLock);
    if (!mRequests.empty()) {
        MY_LOGE("%s destroyed with %zu requests of an unfinished burst: released, reported aborted", mTraits.text,
                mRequests.size());
        // With no callback passed, endBurst falls back to mCallback, the last non-null one given
        // to process().
        endBurst(nullptr, true, 0);
    }
    delete mParams;
    mParams = nullptr;
}

int32_t BurstProvider::readSwitch(const char* name, int32_t def) const {
    // Not PROPERTY_KEY_MAX (32): "vendor.debug.camera.llhdr.enable" alone
    // needs 33 bytes, and a cut name would read another property.
    char key[128];
    std::snprintf(key, sizeof(key), "%s%s", mTraits.propertyPrefix, name);
    return property_get_int32(key, def);
}

// Counts requests that finished ProcessRequest; the one still being processed is added only
// afterwards, and aborted ones are gone.
size_t BurstProvider::collectedCount() const {
    std::lock_guard<std::recursive_mutex> g(mBurstLock);
    return mRequests.size();
}

// One output serves the whole burst, so only frame 0 asks for an output buffer and output
// metadata. On later frames without a handle collectOutput returns null and m_pOImgBuffer keeps
// frame 0's buffer.
void BurstProvider::requireBurstBuffers(Selection& sel, int inputFormat, int outputFormat) {
    using NSCam::NSPipelinePlugin::eImgSize_Full;
    sel.mIBufferFull.setRequired(true).addAcceptedFormat(inputFormat).addAcceptedSize(eImgSize_Full);
    sel.mIMetadataDynamic.setRequired(true);
    sel.mIMetadataApp.setRequired(true);
    sel.mIMetadataHal.setRequired(true);
    if (sel.mRequestIndex == 0) {
        sel.mOBufferFull.setRequired(true).addAcceptedFormat(outputFormat).addAcceptedSize(eImgSize_Full);
        sel.mOMetadataApp.setRequired(true);
        sel.mOMetadataHal.setRequired(true);
    } else {
        sel.mOBufferFull.setRequired(false);
        sel.mOMetadataApp.setRequired(false);
        sel.mOMetadataHal.setRequired(false);
    }
}

void BurstProvider::init() {
    // The lock lasts only for this statement: the call waits for whoever holds the family mutex,
    // then goes on without it.
    if (mTraits.familyMutex) MutexLock l(*mTraits.familyMutex);
}

void BurstProvider::uninit() {
    if (!mTraits.familyMutex) return;
    MutexLock l(*mTraits.familyMutex);
    // Taken after the family mutex, the same order as in process(). Taking the two in opposite
    // orders on two threads could deadlock.
    std::lock_guard<std::recursive_mutex> g(mBurstLock);
    if (!mRequests.empty()) {
        MY_LOGE("%s uninit with %zu requests of an unfinished burst: released, reported aborted", mTraits.text,
                mRequests.size());
        endBurst(nullptr, true, 0);
    }
    // Needed for the case without collected requests, where endBurst, which also resets, has not
    // run.
    resetBurst();
}

// Takes one frame of a burst. Frame 0 flushes leftovers and resets, each frame is run through
// ProcessRequest and then collected, and the last one settles the status and completes every
// request together. Until then the buffers stay acquired, because a later frame's batch may still
// read them.
MERROR BurstProvider::process(RequestPtr request, RequestCallbackPtr callback) {
    if (!request) {
        MY_LOGE("%s process without a request", mTraits.text);
        return android::BAD_VALUE;
    }
    if (!mTraits.familyMutex) return android::BAD_VALUE;
    try {
        // The family mutex serialises all providers whose traits point to the same mutex; the
        // burst lock covers only this instance.
        MutexLock family(*mTraits.familyMutex);
        std::lock_guard<std::recursive_mutex> g(mBurstLock);
        ::prctl(PR_SET_NAME, mTraits.threadName, 0, 0, 0);
        const int i = request->mRequestIndex, n = request->mRequestCount;
        if (i == 0) {
            // Leftovers go to the callback of the burst they came with.
            if (!mRequests.empty()) {
                MY_LOGE("%s burst start: %zu requests of an unfinished burst released, reported aborted",
                        mTraits.text, mRequests.size());
                endBurst(nullptr, true, 0);
            }
            // Runs even when no request was left over, because the image lists, mFramesRun and
            // mBurstStatus are kept apart from mRequests.
            resetBurst();
        }
        // Must follow the flush above, or the old burst's requests would be reported to the new
        // callback. A null callback leaves the previous one in place as the fallback for endBurst.
        if (callback) mCallback = callback;
        if (i == 0 && mTraits.startTimeInProcess) mStartTime = getCurTime();
        if (mTraits.processLineWithIndex)
            MY_LOGD("%s ProcessRequest(%d/%d) pRequest=%p,  pCallback=%p", mTraits.text, i + 1, n, request.get(),
                    callback.get());
        else
            MY_LOGD("%s ProcessRequest pRequest=%p,  pCallback=%p", mTraits.text, request.get(), callback.get());
        // Cleared for each frame, then filled by collectInput and collectOutput during
        // ProcessRequest. It is pushed right after the request, so mHeld[k] always describes
        // mRequests[k].
        mCurrent = Held();
        ProcessRequest(request.get(), callback.get());
        mRequests.push_back(request);
        mHeld.push_back(mCurrent);
        MY_LOGD("%s process collected request(%d/%d)", mTraits.text, i + 1, n);
        // An index at or past the count also ends the burst, so that nothing waits forever.
        if (i + 1 < n) return android::OK;

        MY_LOGD("%s process collected all requests count: %zu, mInputImages.count:%zu, mOuputImages.count:%zu",
                mTraits.text, mRequests.size(), mInputImages.size(), mOutputImages.size());
        // With a count of 0 the loop below checks nothing, so the burst has to start out as
        // incomplete.
        bool complete = n >= 1;
        int ran = 0;
        // Counts frames marked by markFramesRun, whatever the algorithm returned for them. For
        // example, if a batch 0..6 is due on frame 6 and frame 3 had no input, shotRawProcess
        // rejects the whole range before marking, so ran is 0 of 7 and the burst is incomplete.
        for (int f = 0; f < n && f < static_cast<int>(mFramesRun.size()); ++f) {
            if (mFramesRun.test(static_cast<size_t>(f)))
                ++ran;
            else
                complete = false;
        }
        // Read before onBurstEnd and before the reset in endBurst, so a failure counts only if it
        // was set while the frames were processed.
        MERROR status = mBurstStatus;
        if (!complete) {
            MY_LOGE("%s burst incomplete: %d of %d frames reached the algorithm; the output gets the first input",
                    mTraits.text, ran, n);
            // Has to happen before endBurst, which releases both buffers and clears these
            // pointers. Either one may be null when its acquire failed.
            if (mFirstInput && m_pOImgBuffer) copyImage(mFirstInput, m_pOImgBuffer);
            status = android::BAD_VALUE;
        }
        onBurstEnd();
        endBurst(callback, false, status);
        MY_LOGE("%s process all time %ld ms", mTraits.text, static_cast<long>(getCurTime() - mStartTime));
        // OK says only that the request was taken. The outcome of the burst, BAD_VALUE included,
        // reaches the caller through onCompleted.
        return android::OK;
    } catch (...) {
        MY_LOGE("%s process failed on an exception; the request is not collected", mTraits.text);
        return android::BAD_VALUE;
    }
}

// Releases only what the flags say was acquired, so a handle whose acquire failed is left alone.
// fn is the operation name shown in the log lines.
void BurstProvider::releaseHeld(const RequestPtr& r, const Held& h, const char* fn) {
    if (h.input && r->mIBufferFull) {
        MY_LOGD_AS(fn, "%s process collected request(%d/%d) mIBufferFull release", mTraits.text,
                   r->mRequestIndex + 1, r->mRequestCount);
        r->mIBufferFull->release();
    }
    if (h.output && r->mOBufferFull) {
        MY_LOGD_AS(fn, "%s process collected request(%d/%d) mOBufferFull release", mTraits.text,
                   r->mRequestIndex + 1, r->mRequestCount);
        r->mOBufferFull->release();
    }
}

// Clears the per-burst images and results but not mRequests, mHeld or mCallback, which endBurst
// and abort handle themselves. The two image pointers are not owned; they are nulled so that
// nothing uses them after their requests release the buffers.
void BurstProvider::resetBurst() {
    mInputImages.clear();
    mInputFrames.clear();
    mOutputImages.clear();
    mBatch.clear();
    mFramesRun.reset();
    mFirstInput = nullptr;
    m_pOImgBuffer = nullptr;
    mBurstStatus = android::OK;
}

// Every request leaves through here, except those that abort removes one by one. The burst state
// is detached and reset first, then each request has its buffers released and is reported.
void BurstProvider::endBurst(const RequestCallbackPtr& cb, bool aborted, MERROR status) {
    RequestCallbackPtr use = cb ? cb : mCallback;
    // The lists are taken first: a callback that re-enters abort finds no burst.
    // The collections take the spare storage, so a burst allocates nothing.
    std::vector<RequestPtr> reqs;
    std::vector<Held> held;
    reqs.swap(mRequests);
    held.swap(mHeld);
    // Storage rotates between two sets: if this burst filled A, the next one collects into B, and
    // A becomes the spare at the end of this function.
    mRequests.swap(mSpareRequests);
    mHeld.swap(mSpareHeld);
    resetBurst();
    if (!use && !reqs.empty())
        MY_LOGE("%s no callback: %zu requests of the burst cannot be reported", mTraits.text, reqs.size());
    // A completion is the last process() call's work, and its lines say so.
    const char* fn = aborted ? __FUNCTION__ : "process";
    for (size_t k = 0; k < reqs.size(); ++k) {
        const RequestPtr& r = reqs[k];
        MY_LOGD_AS(fn, "%s process collected request(%d/%d) callback: %p, Call %s", mTraits.text,
                   r->mRequestIndex + 1, r->mRequestCount, use.get(), aborted ? "onAborted" : "onCompleted");
        // Comes before the check for a callback, so buffers are given back even when nobody can be
        // told about the request.
        releaseHeld(r, held[k], fn);
        if (!use) continue;
        if (aborted)
            use->onAborted(r);
        else
            use->onCompleted(r, status);
    }
    // Drops the request references but keeps the capacity, so the spare holds storage only.
    reqs.clear();
    held.clear();
    // The spare is empty here unless a callback ended another burst meanwhile and already refilled
    // it; in that case this storage is simply freed on return.
    if (mSpareRequests.capacity() == 0) mSpareRequests.swap(reqs);
    if (mSpareHeld.capacity() == 0) mSpareHeld.swap(held);
}

// Each request is matched by pointer against the collected ones; unknown or null entries are
// logged and skipped. Losing any collected frame ends the rest of the burst as aborted too.
void BurstProvider::abort(std::vector<RequestPtr>& requests) {
    std::lock_guard<std::recursive_mutex> g(mBurstLock);
    // The member's word, where its lines carry one, goes before the text.
    const char* word = mTraits.abortLinesWorded ? mTraits.text : "";
    const char* gap = mTraits.abortLinesWorded ? " " : "";
    if (!mCallback) MY_LOGW("%s%scallbackptr is null", word, gap);
    bool removed = false;
    for (const RequestPtr& r : requests) {
        size_t k = 0;
        while (k < mRequests.size() && mRequests[k].get() != r.get()) ++k;
        if (!r || k == mRequests.size()) {
            MY_LOGW("%s%sDesire abort request[%d] is not found", word, gap, r ? r->mRequestIndex : -1);
            continue;
        }
        // Copied before the erase below destroys the entry. Both lists are erased at the same k to
        // stay in step.
        Held h = mHeld[k];
        mRequests.erase(mRequests.begin() + static_cast<std::ptrdiff_t>(k));
        mHeld.erase(mHeld.begin() + static_cast<std::ptrdiff_t>(k));
        releaseHeld(r, h, __FUNCTION__);
        // The request has already left the lists, so an abort re-entered from this callback cannot
        // release or report it a second time.
        if (mCallback) mCallback->onAborted(r);
        removed = true;
    }
    if (mRequests.empty())
        MY_LOGD("%s%sabort() cleans all the requests", word, gap);
    else
        MY_LOGW("abort() does not clean all the requests");
    MY_LOGD("abort begin clear mInputImages.count:%zu, mOuputImages.count:%zu", mInputImages.size(),
            mOutputImages.size());
    // A burst that lost a collected frame cannot complete: the rest goes too.
    // An abort of requests the burst never collected leaves it running.
    if (removed || mRequests.empty()) {
        // For example, with frames 0, 1 and 2 collected, aborting frame 1 reports it above and
        // frames 0 and 2 here.
        if (!mRequests.empty()) endBurst(nullptr, true, 0);
        resetBurst();
    }
    MY_LOGD("abort end clear mInputImages and mOuputImages");
}

// Returns null both when the request has no input handle and when the acquire fails; in either
// case nothing is recorded and the frame index stays missing from mInputFrames.
NSCam::IImageBuffer* BurstProvider::collectInput(const Request& r) {
    if (!r.mIBufferFull) return nullptr;
    NSCam::IImageBuffer* in = r.mIBufferFull->acquire(kUsage);
    if (!in) {
        MY_LOGE("%s [IN] index: %d acquire failed, the frame has no input", mTraits.text, r.mRequestIndex);
        return nullptr;
    }
    // Set only after a successful acquire, since this flag is what later makes releaseHeld call
    // release.
    mCurrent.input = true;
    if (r.mRequestIndex == 0) mFirstInput = in;
    mInputImages.push_back(imageInfo2(in, inputRecordFormat(), static_cast<size_t>(mTraits.recordPlanes)));
    // Pushed together with the image record, so both lists share positions. If frame 2 fails to
    // acquire, the list reads 0, 1, 3, and position 2 belongs to frame 3, which is why batches
    // search by frame index.
    mInputFrames.push_back(r.mRequestIndex);
    return in;
}

NSCam::IImageBuffer* BurstProvider::collectOutput(const Request& r) {
    if (!r.mOBufferFull) return nullptr;
    NSCam::IImageBuffer* out = r.mOBufferFull->acquire(kUsage);
    if (!out) {
        MY_LOGE("%s [OUT] index: %d acquire failed, the frame has no output", mTraits.text, r.mRequestIndex);
        return nullptr;
    }
    mCurrent.output = true;
    // Stays set for the rest of the burst, so a pass started by a later frame, the fallback copies
    // and the output dump all reach it.
    m_pOImgBuffer = out;
    mOutputImages.push_back(imageInfo2(out, outputRecordFormat(), static_cast<size_t>(mTraits.recordPlanes)));
    return out;
}

// Clamps to the bitset: a range -1..300 marks 0..255.
void BurstProvider::markFramesRun(int first, int last) {
    for (int f = std::max(first, 0); f <= last && f < static_cast<int>(mFramesRun.size()); ++f)
        mFramesRun.set(static_cast<size_t>(f));
}

// Collects the frame's buffers first and only then asks batchAt, so a batch may include the frame
// that triggers it. Failures of a buffer or a pass do not change the return value; process() finds
// them through the unmarked frames.
int BurstProvider::processFrame(void* request, void* callback) {
    auto* req = static_cast<Request*>(request);
    if (!req) return android::BAD_VALUE;
    const int i = req->mRequestIndex, n = req->mRequestCount;
    logFrameStart(i, n, request, callback);
    if (NSCam::IImageBuffer* in = collectInput(*req)) {
        // back() is the record collectInput has just pushed; it is valid only because a non-null
        // return means a push took place.
        logInputImage(i, *in, mInputImages.back());
        if (m_dump) dumpInput(*req, in);
    }
    if (NSCam::IImageBuffer* out = collectOutput(*req)) {
        logOutputImage(*out, mOutputImages.back());
        // Only the file name is fixed here. The pixels are saved further down, after the algorithm
        // has written them.
        if (m_dump) prepareOutputDump(*req, out);
    }
    const BatchRange b = batchAt(i, n);
    if (b.first >= 0) {
        MY_LOGD("%s process collected frame(%d/%d) shotRawProcess", mTraits.text, i + 1, n);
        // The result is not needed here: a rejected range leaves its frames unmarked, and
        // process() then reports the burst as incomplete.
        shotRawProcess(request, callback, b.first, b.last);
    }
    if (i + 1 < n && !mTraits.outputAfterEveryFrame) return android::OK;

    // This runs before process() copies the first input for an incomplete burst, so the dump does
    // not show that fallback.
    if (m_dump && m_pOImgBuffer && !mOutputDumpPath.isEmpty()) {
        m_pOImgBuffer->saveToFile(mOutputDumpPath.c_str());
        MY_LOGI("%s dump[out] %s", mTraits.text, mOutputDumpPath.c_str());
    }
    // Applies to one-plane raw records only, where the output must carry the sensor's colour
    // order; two-plane records skip it.
    if (mTraits.recordPlanes == 1) {
        if (m_pOImgBuffer) {
            const int order = convertBayerFilter2SensorFormatOrder(bayerFilter);
            m_pOImgBuffer->setColorArrange(order);
            MY_LOGD("set m_pOImgBuffer bayer order: bayerFilter : %s(%d), sensorFormat: %s(%d)",
                    bayerFilterTypeToStr(bayerFilter), bayerFilter, sensorFormatOrderToStr(order), order);
        } else {
            MY_LOGE("Set m_pOImgBuffer bayer order failed!");
        }
    }
    MY_LOGD("%s process end!", mTraits.text);
    return android::OK;
}

int BurstProvider::updateMetaData(void* request, void* callback) {
    auto* req = static_cast<Request*>(request);
    if (req)
        MY_LOGD("%s updateMetaData request(%d/%d),pRequest %p, pCallback=%p", mTraits.text, req->mRequestIndex + 1,
                req->mRequestCount, request, callback);
    return android::OK;
}

// Builds the batch from the collected records and runs the algorithm into the output list. The
// range is all or nothing: for 7..9 with only 7 and 8 collected it returns BAD_VALUE without
// calling the algorithm. An algorithm failure still returns OK, after the first input is copied to
// the output.
int BurstProvider::shotRawProcess(void* request, void* callback, int firstIdx, int lastIdx) {
    (void)callback;
    auto* req = static_cast<Request*>(request);
    const int i = req ? req->mRequestIndex : 0, n = req ? req->mRequestCount : 0;
    // The frames are taken by their index: a missing frame fails the range
    // instead of shifting a later frame into its place.
    bool ok = firstIdx >= 0 && lastIdx >= firstIdx && lastIdx < static_cast<int>(mFramesRun.size());
    mBatch.clear();
    for (int f = firstIdx; ok && f <= lastIdx; ++f) {
        size_t k = 0;
        while (k < mInputFrames.size() && mInputFrames[k] != f) ++k;
        if (k == mInputFrames.size()) {
            ok = false;
            break;
        }
        mBatch.push_back(mInputImages[k]);
    }
    // Only a batch that runs has its records logged: a member that asks on
    // every frame would otherwise log the burst's records over and over.
    for (int f = firstIdx; ok && mTraits.logBatchRecords && f <= lastIdx; ++f)
        MY_LOGE("%s shotRawProcess index:%d, firstIdx(%d), lastIdx(%d), (%d/%d), inputNum(%zu)", mTraits.text, f,
                firstIdx, lastIdx, i + 1, n, mInputImages.size());
    // Returns before markFramesRun, so these frames still count as not run. A member may ask again
    // on a later frame, when the range may be complete.
    if (!ok) {
        mBatch.clear();
        MY_LOGD("%s firstIdx(%d), lastIdx(%d), inputNum(%zu),", mTraits.rangeErrorLead, firstIdx, lastIdx,
                mInputImages.size());
        return android::BAD_VALUE;
    }
    logPassBegin(i, n);
    const int64_t t0 = getCurTime();
    const int r = keloalgointerfacefuncs::getInstance()->ops->shot_stream_process_v2(
        &mBatch, &mOutputImages, mTraits.algoType, mParams, pipelineCameraId);
    // Marks the frames even on STATE_FAIL. Such a burst is not incomplete: the copy below supplies
    // its output and it completes with mBurstStatus.
    markFramesRun(firstIdx, lastIdx);
    if (r == STATE_FAIL && mFirstInput && m_pOImgBuffer) copyImage(mFirstInput, m_pOImgBuffer);
    logPassEnd(i, n, r, getCurTime() - t0);
    mBatch.clear();
    return android::OK;
}

// The defaults are night shot's lines, named for the operations that write them.
void BurstProvider::logFrameStart(int i, int n, const void* request, const void* callback) const {
    MY_LOGD_AS("processFrame", "%s processFrame request(%d/%d), pRequest %p, pCallback=%p", mTraits.text, i + 1, n,
               request, callback);
}

// Writes the buffer's own view and then the record's, so a mismatch in size or layout between them
// shows in the log.
void BurstProvider::logInputImage(int i, const NSCam::IImageBuffer& in, const VImageInfo2& rec) const {
    const NSCam::MSize sz = in.getImgSize();
    void* va = reinterpret_cast<void*>(in.getBufVA(0));
    MY_LOGD_AS("processFrame", "[IN] index: %d Full image VA: %p size:(%d,%d) fmt: 0x%x planecount: %zu, fd: %d", i,
               va, sz.w, sz.h, in.getImgFormat(), in.getPlaneCount(), in.getFD(0));
    MY_LOGD_AS("processFrame",
               "%s: %s[IN] index: %d, inputImage (%d x %d), stride=%d, scanline=%d, planeSize[0]=%d, fd[0]=%d, "
               "pInData[0]=%p",
               "processFrame", mTraits.text, i, rec.width, rec.height, rec.stride[0], rec.scanline[0],
               rec.planeSize[0], rec.fd[0], va);
}

void BurstProvider::logOutputImage(const NSCam::IImageBuffer& out, const VImageInfo2& rec) const {
    const NSCam::MSize sz = out.getImgSize();
    void* va = reinterpret_cast<void*>(out.getBufVA(0));
    MY_LOGD_AS("processFrame", "[OUT] Full image VA: 0x%p size:(%d,%d) fmt: 0x%x planecount: %zu, fd: %d", va, sz.w,
               sz.h, out.getImgFormat(), out.getPlaneCount(), out.getFD(0));
    MY_LOGD_AS("processFrame",
               "%s: %s[OUT] ouputImage (%d x %d), stride=%d, scanline=%d, planeSize[0]=%d, fd[0]=%d, pOutData[0]=%p",
               "processFrame", mTraits.text, rec.width, rec.height, rec.stride[0], rec.scanline[0], rec.planeSize[0],
               rec.fd[0], va);
}

// The "<word> [IN] ..." form of the lines that low-light HDR and raw NR speak.
void BurstProvider::logWordedFrameStart(int i, int n, const void* request, const void* callback) const {
    // Prints the index as it comes, while logFrameStart counts from one: the first of seven frames
    // reads "0, mRequestCount 7" here and "(1/7)" there.
    MY_LOGD_AS("processFrame", "%s  mRequestIndex %d, mRequestCount %d, pRequest %p, pCallback=%p", mTraits.text, i,
               n, request, callback);
}

void BurstProvider::logWordedInputImage(int i, const NSCam::IImageBuffer& in, const VImageInfo2& r) const {
    const NSCam::MSize sz = in.getImgSize();
    void* va = reinterpret_cast<void*>(in.getBufVA(0));
    MY_LOGD_AS("processFrame", "%s [IN] index: %d Full image VA: %p size:(%d,%d) fmt: 0x%x planecount: %zu, fd: %d",
               mTraits.text, i, va, sz.w, sz.h, in.getImgFormat(), in.getPlaneCount(), in.getFD(0));
    MY_LOGD_AS("processFrame",
               "%s [IN] index: %d, inputImage (%d x %d), stride=%d, scanline=%d, planeSize[0]=%d, fd[0]=%d, "
               "pInData[0]=%p",
               mTraits.text, i, r.width, r.height, r.stride[0], r.scanline[0], r.planeSize[0], r.fd[0], va);
}

void BurstProvider::logWordedOutputImage(const NSCam::IImageBuffer& out, const VImageInfo2& r) const {
    const NSCam::MSize sz = out.getImgSize();
    void* va = reinterpret_cast<void*>(out.getBufVA(0));
    MY_LOGD_AS("processFrame", "%s [OUT] Full image VA: 0x%p size:(%d,%d) fmt: 0x%x planecount: %zu, fd: %d",
               mTraits.text, va, sz.w, sz.h, out.getImgFormat(), out.getPlaneCount(), out.getFD(0));
    MY_LOGD_AS("processFrame",
               "%s [OUT] ouputImage (%d x %d), stride=%d, scanline=%d, planeSize[0]=%d, fd[0]=%d, pOutData[0]=%p",
               mTraits.text, r.width, r.height, r.stride[0], r.scanline[0], r.planeSize[0], r.fd[0], va);
}

void BurstProvider::logPassBegin(int i, int n) const {
    // The index is that of the frame whose arrival started the pass, not the batch's first: a
    // batch 0..6 started by frame 6 of 7 logs frame(7/7).
    MY_LOGD_AS("shotRawProcess", "%s shot_stream_process_v2 begin frame(%d/%d)", mTraits.text, i + 1, n);
}

// The default drops the duration; it is passed for members that override this hook and want to log
// it.
void BurstProvider::logPassEnd(int i, int n, int result, int64_t ms) const {
    (void)ms;
    if (result == STATE_FAIL)
        MY_LOGE_AS("shotRawProcess", "%s shot_stream_process_v2 STATE_FAIL! frame(%d/%d)", mTraits.text, i + 1, n);
    else
        MY_LOGD_AS("shotRawProcess", "%s shot_stream_process_v2 end! frame(%d/%d)", mTraits.text, i + 1, n);
}

namespace {
// The feature's dump folder; false (after its line) when it cannot be had.
bool makeDumpDir(char* dir, size_t n, const char* name, mode_t mode) {
    std::snprintf(dir, n, "%s%s", kDumpRoot, name);
    // mkdir creates one level at a time, so the root comes first. A folder that already exists
    // counts as success.
    if (::mkdir(kDumpRoot, mode) != 0 && errno != EEXIST) return false;
    return ::mkdir(dir, mode) == 0 || errno == EEXIST;
}
}  // namespace

// An input's name carries its EV from frameEV, giving for instance
// "<dir>/<time>_sns_sensor(0)_ev(-2.000000)"; an output merges several frames, so it has none.
void BurstProvider::dumpPrefix(const Request& r, bool input, const char* dir, char* out, size_t n) const {
    if (input)
        std::snprintf(out, n, "%s/%ld_%s_sensor(%d)_ev(%f)", dir, static_cast<long>(getCurTime()), mTraits.dumpName,
                      r.mSensorId, static_cast<double>(frameEV(r.mRequestIndex)));
    else
        std::snprintf(out, n, "%s/%ld_%s_sensor(%d)", dir, static_cast<long>(getCurTime()), mTraits.dumpName,
                      r.mSensorId);
}

void BurstProvider::dumpPath(const Request& r, const NSCam::IImageBuffer* img, bool input, char* path,
                             size_t n) const {
    char dir[256], prefix[512];
    // A folder that cannot be created is only logged, and the path is still built.
    if (!makeDumpDir(dir, sizeof(dir), mTraits.dumpName, dumpDirMode())) MY_LOGI_AS("processFrame", "mkdir ");
    dumpPrefix(r, input, dir, prefix, sizeof(prefix));
    const NSCam::MSize sz = img->getImgSize();
    // The prefix, which a member may override, is cut at 400 characters so that the index, size
    // and suffix still fit the callers' 512 bytes. Frame 3 at 4000x3000 ends in
    // "_Input_3_4000x3000" plus the suffix.
    std::snprintf(path, n, "%.400s_%s_%d_%dx%d%s", prefix, input ? "Input" : "Output", r.mRequestIndex, sz.w, sz.h,
                  mTraits.dumpSuffix);
}

void BurstProvider::dumpInput(const Request& r, NSCam::IImageBuffer* img) {
    char path[512];
    dumpPath(r, img, true, path, sizeof(path));
    // Saved at once, before this frame's batch is started, so the file shows the input as it was
    // received.
    img->saveToFile(path);
    MY_LOGI_AS("processFrame", "%s dump[in] %s", mTraits.text, path);
}

void BurstProvider::prepareOutputDump(const Request& r, NSCam::IImageBuffer* img) {
    char path[512];
    dumpPath(r, img, false, path, sizeof(path));
    // The path is copied out of the local buffer and kept, since the save may only happen on a
    // later frame.
    mOutputDumpPath.setTo(path);
}

}  // namespace mf
}  // namespace kelo
