#pragma once
// Probes for the contracts of a burst member that the whole-burst tests do not
// look at: what a request still holds when its outcome is reported, and the
// count every frame's negotiation announces by itself.
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/ProviderDriver.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace support {

// For its scope, sees every outcome (onCompleted or onAborted) of a MultiFrame
// request at the moment it is reported: how many of the request's buffers were
// still acquired then, and runs `onOutcome` there (a test checks what else is
// true at that moment). Outcomes may arrive on any thread.
class OutcomeProbe : public camhal::DriverObserver<NSCam::NSPipelinePlugin::MultiFrame> {
public:
    typedef NSCam::NSPipelinePlugin::MultiFrame MultiFrame;
    typedef NSCam::NSPipelinePlugin::PipelinePlugin<MultiFrame>::RequestPtr RequestPtr;
    typedef NSCam::NSPipelinePlugin::PipelinePlugin<MultiFrame>::Selection Selection;

    struct Outcome {
        RequestPtr request;
        MERROR status = 0;
        bool aborted = false;
        int heldBuffers = 0;  // the request's input and output still acquired
    };

    OutcomeProbe() : mPrevious(current()) { current() = this; }
    ~OutcomeProbe() override { current() = mPrevious; }
    OutcomeProbe(const OutcomeProbe&) = delete;
    OutcomeProbe& operator=(const OutcomeProbe&) = delete;

    std::function<void(const Outcome&)> onOutcome;

    std::vector<Outcome> outcomes() const {
        std::lock_guard<std::mutex> g(mLock);
        return mOutcomes;
    }
    // Buffers still acquired over every outcome seen.
    int heldAtOutcomes() const {
        int n = 0;
        for (const Outcome& o : outcomes()) n += o.heldBuffers;
        return n;
    }

    void finished(const std::string&, const RequestPtr& req, MERROR status, bool aborted) override {
        Outcome o;
        o.request = req;
        o.status = status;
        o.aborted = aborted;
        if (req) o.heldBuffers = held(req->mIBufferFull) + held(req->mOBufferFull);
        if (onOutcome) onOutcome(o);
        std::lock_guard<std::mutex> g(mLock);
        mOutcomes.push_back(o);
    }
    void negotiated(const std::string&, const Selection&, MERROR, int64_t) override {}
    void processing(const std::string&, const RequestPtr&) override {}
    void processed(const std::string&, const RequestPtr&, MERROR, int64_t) override {}
    void called(const std::string&, const char*, int64_t) override {}

private:
    static int held(const NSCam::NSPipelinePlugin::BufferHandlePtr& h) {
        auto t = std::dynamic_pointer_cast<camhal::TestBufferHandle>(h);
        return t ? t->outstanding() : 0;
    }

    DriverObserver* mPrevious;
    mutable std::mutex mLock;
    std::vector<Outcome> mOutcomes;
};

// Negotiates a burst frame by frame as the HAL would, except that every
// selection comes with mRequestCount pre-filled with `stale` (a value no
// member plans), so a frame that does not announce the count itself shows.
// Returns the count each frame announced; stops after frame 0's count (at
// most 32 frames), or at the first refusal.
template <class Provider>
std::vector<int> announcedCounts(Provider& provider, MINT32 sensorId, const NSCam::IMetadata& control,
                                 MUINT8 stale = 0xA5) {
    std::vector<int> out;
    int n = 1;
    for (int i = 0; i < n; ++i) {
        NSCam::NSPipelinePlugin::MultiFrame::Selection sel;
        sel.mSensorId = sensorId;
        sel.mRequestIndex = static_cast<MUINT8>(i);
        sel.mRequestCount = stale;
        sel.mIMetadataApp.setControl(std::make_shared<NSCam::IMetadata>(control));
        if (provider.negotiate(sel) != 0) break;
        out.push_back(sel.mRequestCount);
        if (i == 0) n = sel.mRequestCount < 32 ? sel.mRequestCount : 32;
    }
    return out;
}

}  // namespace support
