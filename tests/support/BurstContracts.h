#pragma once
// Probes for the contracts of a burst member that the whole-burst tests do not
// look at: what a request still holds when its outcome is reported, the
// count every frame's negotiation announces by itself, and a new burst's
// negotiation against a running batch.
#include <NS3Av3/IHal3A.h>
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Handles.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <functional>
#include <memory>
#include <utility>
#include <mutex>
#include <string>
#include <vector>

#include "support/Latch.h"
#include "support/LocalTime.h"
#include "support/LockProbe.h"
#include "support/SecondThread.h"

namespace support {

// Sees, through the driver's onOutcome, every outcome (onCompleted or
// onAborted) of a burst's request at the moment it is reported: how many of
// the request's buffers were still acquired then, and runs `each` there (a
// test checks what else is true at that moment). Made after the driver's
// negotiate() and before its first process(); outcomes may arrive on any
// thread, and the record outlives the probe (the provider may report late).
class OutcomeProbe {
public:
    struct Outcome {
        int index = -1;  // frame of the burst; -1 for a request of no frame
        MERROR status = 0;
        bool aborted = false;
        int heldBuffers = 0;  // the request's input and output still acquired
    };

    explicit OutcomeProbe(camhal::BurstDriver& driver) : mState(std::make_shared<State>()) {
        std::vector<std::shared_ptr<camhal::TestBufferHandle>> buffers;
        for (const camhal::BurstDriver::Frame& f : driver.frames()) {
            buffers.push_back(f.input);
            buffers.push_back(f.output);
        }
        std::shared_ptr<State> state = mState;
        driver.onOutcome = [state, buffers](int index, MERROR status, bool aborted) {
            Outcome o;
            o.index = index;
            o.status = status;
            o.aborted = aborted;
            for (size_t k = 0; index >= 0 && k < 2; ++k)
                if (const auto& b = buffers.at(2 * static_cast<size_t>(index) + k)) o.heldBuffers += b->outstanding();
            std::function<void(const Outcome&)> each;
            {
                std::lock_guard<std::mutex> g(state->lock);
                each = state->each;
            }
            if (each) each(o);
            std::lock_guard<std::mutex> g(state->lock);
            state->outcomes.push_back(o);
        };
    }

    void each(std::function<void(const Outcome&)> fn) {
        std::lock_guard<std::mutex> g(mState->lock);
        mState->each = std::move(fn);
    }
    std::vector<Outcome> outcomes() const {
        std::lock_guard<std::mutex> g(mState->lock);
        return mState->outcomes;
    }

private:
    struct State {
        std::mutex lock;
        std::function<void(const Outcome&)> each;
        std::vector<Outcome> outcomes;
    };
    std::shared_ptr<State> mState;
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

// What a new burst's negotiation did while a running burst's batch was held
// inside the algorithm.
struct NegotiationDuringBatch {
    bool reachedAlgorithm = false;  // the running burst's batch came to the algorithm
    bool askedWhileInside = false;  // the new plan's EV query came while the batch was inside
    bool askedAfter = false;        // ... came at all
    MERROR result = -1;             // the new negotiate's answer
};

// Runs the negotiated `running` burst; when its batch arrives inside the
// algorithm, `next`'s negotiate starts on a SecondThread and is looked at
// once it has returned or sleeps (waiting), so the two overlap by
// construction. `plan` answers the EV query a new plan asks first: an answer
// while the batch is inside is a negotiate that did not wait for it.
inline NegotiationDuringBatch negotiateDuringBatch(camhal::BurstDriver& running, camhal::BurstDriver& next,
                                                   camhal::CtrlReply plan) {
    NegotiationDuringBatch out;
    testsupport::Latch inside, asked;
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, [plan, &inside, &asked](const camhal::CtrlCall& c) {
        const MINT32 r = plan(c);
        if (inside.isOpen()) asked.open();
        return r;
    });
    std::unique_ptr<testsupport::SecondThread> negotiator;
    kelostandin::setArrivalHook(kelostandin::Op::ShotStreamProcessV2, [&] {
        inside.open();
        if (!negotiator) negotiator.reset(new testsupport::SecondThread([&] { out.result = next.negotiate(); }));
        negotiator->returnedOrBlocked();
        out.askedWhileInside = asked.isOpen();
    });
    running.run();
    if (negotiator) negotiator->join();
    kelostandin::setArrivalHook(kelostandin::Op::ShotStreamProcessV2, {});
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, plan);
    out.reachedAlgorithm = negotiator != nullptr;
    out.askedAfter = asked.isOpen();
    return out;
}

// Runs the negotiated burst `d` and checks, from another thread as each batch
// arrives inside the algorithm, that both the family mutex (named
// `familyName` in failures) and the capture lock are held; `batches` is how
// many batches the burst makes, and the family mutex is free again after.
template <class FamilyMutex, class CaptureMutex>
void expectEachBatchUnderLocks(camhal::BurstDriver& d, FamilyMutex& family, const char* familyName,
                               CaptureMutex& capture, size_t batches) {
    std::vector<std::pair<bool, bool>> seen;  // (family, capture) per batch
    kelostandin::setArrivalHook(kelostandin::Op::ShotStreamProcessV2, [&] {
        seen.emplace_back(testsupport::heldElsewhere(family), testsupport::heldElsewhere(capture));
    });
    d.run();
    kelostandin::setArrivalHook(kelostandin::Op::ShotStreamProcessV2, {});
    ASSERT_EQ(seen.size(), batches);
    for (size_t k = 0; k < seen.size(); ++k) {
        EXPECT_TRUE(seen[k].first) << "batch " << k << ": " << familyName;
        EXPECT_TRUE(seen[k].second) << "batch " << k << ": g_shot_process_Lock";
    }
    EXPECT_FALSE(testsupport::heldElsewhere(family)) << familyName << " released when the burst is done";
}

// Runs the negotiated burst `d` with `options` and checks that `completed`
// requests completed and `aborted` were aborted, each reported with none of
// its buffers still acquired, and nothing left acquired at the end.
inline void expectBuffersReleasedBeforeEachOutcome(camhal::BurstDriver& d,
                                                   const camhal::BurstDriver::RunOptions& options, size_t completed,
                                                   size_t aborted) {
    OutcomeProbe probe(d);
    d.run(options);
    EXPECT_EQ(d.completed().size(), completed);
    EXPECT_EQ(d.aborted().size(), aborted);
    ASSERT_EQ(probe.outcomes().size(), completed + aborted);
    for (const auto& o : probe.outcomes())
        EXPECT_EQ(o.heldBuffers, 0) << "frame " << o.index << (o.aborted ? " aborted" : " completed");
    EXPECT_EQ(d.outstandingBuffers(), 0);
}

// Checks that every 3A and ISP command the burst sent went to `sensor`.
inline void expectCommandsToSensor(MINT32 sensor) {
    for (const auto& call : camhal::hal3ACalls()) EXPECT_EQ(call.sensorId, sensor) << "3A command " << call.cmd;
    for (const auto& call : camhal::halISPCalls()) EXPECT_EQ(call.sensorId, sensor) << "ISP command " << call.cmd;
}

// Runs a one-batch burst per local-time text and checks the block's dump
// timestamp as the shared reader reads it (base 0: "0x1f" is 31, "017" is 15,
// and a long text is cut to its first fifteen digits). `makeDriver` gives a
// fresh driver with the member's control and whatever 3A script it needs.
inline void expectDumpTimestampsReadInBaseZero(const std::function<camhal::BurstDriver()>& makeDriver) {
    const struct {
        const char* text;
        MUINT64 value;
    } cases[] = {{"0x1f", 31}, {"017", 15}, {"20261223185959123", 202612231859591ull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        kelostandin::reset();
        camhal::BurstDriver d = makeDriver();
        d.appControl += localTime(c.text);
        ASSERT_EQ(d.negotiate(), 0);
        d.run();
        auto shots = kelostandin::calls(kelostandin::Op::ShotStreamProcessV2);
        ASSERT_EQ(shots.size(), 1u);
        ASSERT_TRUE(shots[0].params);
        EXPECT_EQ(shots[0].params->dumpTimestamp, c.value);
    }
}

}  // namespace support
