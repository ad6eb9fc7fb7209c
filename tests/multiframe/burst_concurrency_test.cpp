// The burst frame under threads: aborts and negotiations arriving from other
// HAL threads while a burst is being processed must wait for the running
// process() instead of racing with its collection (ThreadSanitizer reports
// the race), and no completion may be lost. The overlap is made by
// construction: the other thread's call is made while the burst's last frame
// is held inside the algorithm, and the test sees that call wait there.
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/LogCapture.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <memory>
#include <thread>
#include <vector>

#include "keloalgo/KeloRegistration.h"
#include "multiframe/BurstProvider.h"
#include "support/Ledger.h"
#include "support/SecondThread.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using kelostandin::Op;

// One provider is used by two threads at once: the test's own thread drives twenty full bursts
// through it, while a second thread keeps aborting a request and negotiating through a driver of
// its own. The member is as small as the burst frame allows, with eight frames and one batch on
// the last of them, so what is exercised is the collection state both threads reach.
pthread_mutex_t concburstlock = PTHREAD_MUTEX_INITIALIZER;

namespace {

const kelo::mf::BurstTraits kTraits = {
    "CNC", "ConcBurstProvider", 0x0602, &concburstlock, "CNCPlugin", "vendor.debug.camera.cnc.",
    NODE_INSTANCE_ID_SHOT_RAW, KELO_ALGO_MULTIFRAME_RAW, 1, "cnc", "_16bit.raw", "error return!", false, true, true};

class ConcMember : public kelo::mf::BurstProvider {
public:
    ConcMember() : BurstProvider(kTraits) { Initialize(); }
    const Property& property() override {
        static const Property p = kelo::mf::makeBurstProperty("CNC", 1, 1, 2, 3, 4);
        return p;
    }
    MERROR negotiate(Selection& sel) override {
        // The other thread can arrive here in the middle of a burst, so negotiation runs under the
        // member's burst lock.
        std::lock_guard<std::recursive_mutex> g(mBurstLock);
        sel.mRequestCount = 8;
        requireBurstBuffers(sel, eImgFmt_BAYER10, eImgFmt_BAYER16_UNPAK);
        return 0;
    }
    int updateParameters(void*, void*) override { return 0; }

protected:
    kelo::mf::BatchRange batchAt(int i, int n) const override {
        // With n = 8, index 7 gives the range 0 to 7 and the indices before it give none.
        return i + 1 == n ? kelo::mf::BatchRange::of(0, i) : kelo::mf::BatchRange::none();
    }
};

}  // namespace

struct ArrivingCall {
    const char* name;
    int abortFrame;  // frame of the burst to abort, 200: a request never collected, -1: negotiate instead
    size_t notFoundLines;
};

// Catches abort or negotiate running without the instance's lock: each
// arrives on another thread while the burst's last frame is inside the
// algorithm and must not return before that process() does. The abort then
// finds the burst over (its request completed, not aborted); every request
// completes once with 0, nothing is held.
TEST(BurstConcurrency, AbortsAndNegotiationsWaitForARunningProcess) {
    const ArrivingCall table[] = {
        {"abort of a collected request", 2, 1u},
        {"abort of a request never collected", 200, 1u},
        {"negotiate of a frame", -1, 0u},
    };
    auto provider = std::make_shared<Interceptor<MultiFrame, ConcMember>>("ConcMember");
    for (const ArrivingCall& c : table) {
        SCOPED_TRACE(c.name);
        camhal::LogCapture log;
        kelostandin::reset();
        camhal::BurstDriver d(provider);
        camhal::BurstDriver side(provider);
        side.expectOutcomes = false;
        ASSERT_EQ(d.negotiate(), 0);
        int held = 0;
        bool returnedEarly = false;
        std::unique_ptr<testsupport::SecondThread> other;
        kelostandin::setArrivalHook(Op::ShotStreamProcessV2, [&] {
            ++held;
            other.reset(new testsupport::SecondThread([&] {
                if (c.abortFrame < 0) {
                    MultiFrame::Selection sel;
                    sel.mRequestIndex = 1;
                    provider->negotiate(sel);
                } else if (c.abortFrame < d.count()) {
                    std::vector<camhal::BurstDriver::RequestPtr> reqs{d.frame(c.abortFrame).request};
                    provider->abort(reqs);
                } else {
                    side.abort({c.abortFrame});
                }
            }));
            returnedEarly = other->returnedOrBlocked();
        });
        d.run();
        kelostandin::setArrivalHook(Op::ShotStreamProcessV2, nullptr);
        ASSERT_EQ(held, 1);
        other->join();
        EXPECT_FALSE(returnedEarly) << "the call did not wait for the running process()";
        EXPECT_EQ(d.completed().size(), 8u);
        for (auto& r : d.completed()) EXPECT_EQ(r.second, 0);
        EXPECT_TRUE(d.aborted().empty());
        EXPECT_EQ(log.count("Desire abort request["), c.notFoundLines);
        EXPECT_EQ(d.outstandingBuffers(), 0);
    }
}
