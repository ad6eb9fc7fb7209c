/*
 * Drives a provider through a multi-frame burst: it negotiates frame by frame, builds a request
 * with its own buffers and metadata for each accepted frame, then hands the requests over and
 * watches their outcomes. Negotiation must come first, and run() does not call it, because it
 * fills the frame list and the count that processing, aborting and probing read. Each frame holds
 * on to its handles and request, so buffer balances can still be read after the provider is done.
 */
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Ledger.h>

#include <string>
#include <utility>

namespace camhal {

using NSCam::IMetadata;

BurstDriver::BurstDriver(ProviderPtr provider) : mDriver(std::move(provider)) {}

// The first frame asks with a count of 0, and the count the provider leaves there sets the burst's
// length. An answer of 4 carries the loop on through frames 1 to 3; an answer of 0 ends it with
// status 0, one frame kept and no request built. A failing frame stops the loop and stays in the
// list without a request, while earlier frames keep theirs.
MERROR BurstDriver::negotiate() {
    mFrames.clear();
    mDummies.clear();
    mCount = 0;
    IMetadata halAdded;
    int n = 1;
    for (int i = 0; i < n; ++i) {
        Frame f;
        f.sel.mSensorId = sensorId;
        f.sel.mRequestIndex = static_cast<MUINT8>(i);
        f.sel.mRequestCount = static_cast<MUINT8>(i == 0 ? 0 : laterFramesCount >= 0 ? laterFramesCount : mCount);
        if (!controlMissing) {
            auto control = std::make_shared<IMetadata>(appControl);
            if (editApp) editApp(i, *control);
            f.sel.mIMetadataApp.setControl(control);
        }
        f.negotiated = mDriver.negotiate(f.sel);
        mFrames.push_back(std::move(f));
        Frame& cur = mFrames.back();
        if (cur.negotiated != 0) return cur.negotiated;
        if (i == 0) {
            mCount = cur.sel.mRequestCount;
            n = mCount;
        }
        // HAL additions pile up over the burst: frame 2 gets those of frames 0, 1 and 2. Adding
        // comes before building, or a frame would miss its own.
        if (auto add = cur.sel.mIMetadataHal.getAddtional()) halAdded += *add;
        if (i < mCount) buildRequest(i, halAdded);
        if (i + 1 == mCount) addDummies(cur.sel, halAdded);
    }
    return 0;
}

// Called after the last frame, so halAdded holds the whole burst's additions. The dummy settings
// are laid on last, over the control and the base.
void BurstDriver::addDummies(const MultiFrame::Selection& last, const IMetadata& halAdded) {
    for (int k = 0; k < last.mDummyFrameCount; ++k) {
        DummyFrame d;
        if (auto c = last.mIMetadataApp.getControl()) d.app = *c;
        if (auto a = last.mIMetadataApp.getDummy()) d.app += *a;
        d.hal = halBase;
        d.hal += halAdded;
        if (auto h = last.mIMetadataHal.getDummy()) d.hal += *h;
        mDummies.push_back(std::move(d));
    }
}

void BurstDriver::buildRequest(int i, const IMetadata& halAdded) {
    Frame& f = mFrames.at(static_cast<size_t>(i));
    auto req = std::make_shared<MultiFrame::Request>();
    req->mSensorId = sensorId;
    req->mRequestIndex = static_cast<MUINT8>(i);
    req->mRequestCount = static_cast<MUINT8>(mCount);
    const std::string tag = "frame " + std::to_string(i);
    if (f.sel.mIBufferFull.getRequired()) {
        const auto& fmts = f.sel.mIBufferFull.getFormats();
        // Only the first negotiated format is used, BAYER10 when there is none. If no image could
        // be allocated the handle is still made, and its acquire returns null.
        auto img = allocImage(fmts.empty() ? NSCam::eImgFmt_BAYER10 : fmts[0], imageSize);
        if (img && fillInput) fillInput(i, *img);
        f.input = bufferHandle(img, tag + " input");
        req->mIBufferFull = f.input;
    }
    if (f.sel.mOBufferFull.getRequired()) {
        const auto& fmts = f.sel.mOBufferFull.getFormats();
        auto img = allocImage(fmts.empty() ? NSCam::eImgFmt_BAYER10 : fmts[0], imageSize);
        f.output = bufferHandle(img, tag + " output");
        req->mOBufferFull = f.output;
    }
    if (withMetadataHandles) {
        IMetadata app = f.sel.mIMetadataApp.getControl() ? *f.sel.mIMetadataApp.getControl() : IMetadata();
        // App additions are this frame's alone, unlike the accumulated HAL ones.
        if (auto add = f.sel.mIMetadataApp.getAddtional()) app += *add;
        IMetadata hal = halBase;
        hal += halAdded;
        if (editHal) editHal(i, hal);
        IMetadata dyn = dynamicBase;
        if (editDynamic) editDynamic(i, dyn);
        f.app = metadataHandle(std::move(app), tag + " app");
        f.hal = metadataHandle(std::move(hal), tag + " hal");
        f.dynamic = metadataHandle(std::move(dyn), tag + " dynamic");
        req->mIMetadataApp = f.app;
        req->mIMetadataHal = f.hal;
        req->mIMetadataDynamic = f.dynamic;
        if (f.sel.mOMetadataApp.getRequired()) req->mOMetadataApp = f.outApp = metadataHandle(IMetadata(), tag + " out app");
        if (f.sel.mOMetadataHal.getRequired()) req->mOMetadataHal = f.outHal = metadataHandle(IMetadata(), tag + " out hal");
    }
    f.request = req;
}

MERROR BurstDriver::process(int i, bool withCallback) {
    Frame& f = frame(i);
    f.processed = true;
    // Recorded here under the frame's name, so the inner driver is told not to record an
    // expectation of its own (the last argument below).
    if (expectOutcomes) ledgerExpectOutcome(f.request, "frame " + std::to_string(i));
    // The probe has to be in place before the first request reaches the provider, since setting it
    // is not synchronised.
    if (onOutcome && !mProbeSet) probeOutcomes();
    return mDriver.process(f.request, withCallback, false);
}

// Every request exists by now. The probe keeps copies of what it needs, so a
// driver moved or destroyed while the provider still holds the callback
// leaves nothing dangling.
void BurstDriver::probeOutcomes() {
    mProbeSet = true;
    std::vector<const void*> requests;
    for (const Frame& f : mFrames) requests.push_back(f.request.get());
    auto hook = onOutcome;
    callback()->setProbe([hook, requests](const RequestPtr& r, MERROR status, bool aborted) {
        // Stays -1 when the reported request is null or not one of the burst's, such as a stranger
        // made by abort().
        int index = -1;
        for (size_t i = 0; i < requests.size(); ++i)
            if (r && requests[i] == r.get()) index = static_cast<int>(i);
        hook(index, status, aborted);
    });
}

void BurstDriver::run(const RunOptions& o) {
    init();
    for (int i = 0; i < count(); ++i) {
        // A dropped frame skips the rest of the body, so an abort or uninit tied to its index does
        // not happen either.
        if (o.drop.count(i)) continue;
        process(i, o.noCallback.count(i) == 0);
        if (i == o.abortAfter) abort(o.abortFrames);
        if (i == o.uninitAfter) {
            uninit();
            return;
        }
    }
    uninit();
}

void BurstDriver::abort(const std::vector<int>& frames) {
    std::vector<RequestPtr> reqs;
    for (int i : frames) {
        if (i >= 0 && i < count() && frame(i).request) {
            reqs.push_back(frame(i).request);
        } else {
            // An index with no built request stands for one the provider was never given. Keeping
            // it in mStrangers leaves it alive after this call.
            auto r = std::make_shared<MultiFrame::Request>();
            r->mRequestIndex = static_cast<MUINT8>(i);
            mStrangers.push_back(r);
            reqs.push_back(r);
        }
    }
    mDriver.abort(reqs);
}

int BurstDriver::indexOf(const RequestPtr& r) const {
    for (size_t i = 0; i < mFrames.size(); ++i)
        if (mFrames[i].request && mFrames[i].request.get() == r.get()) return static_cast<int>(i);
    return -1;
}

// Counts image handles only; metadata still held does not show here.
int BurstDriver::outstandingBuffers() const {
    int n = 0;
    for (const Frame& f : mFrames) {
        if (f.input) n += f.input->outstanding();
        if (f.output) n += f.output->outstanding();
    }
    return n;
}

}  // namespace camhal
