// The burst frame under threads: aborts and negotiations arriving from other
// HAL threads while a burst is being processed must not race with its
// collection (ThreadSanitizer reports it) nor lose a completion.
#include <camhal_testing/BurstDriver.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <atomic>
#include <thread>

#include "keloalgo/KeloRegistration.h"
#include "multiframe/BurstProvider.h"
#include "support/Ledger.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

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

TEST(BurstConcurrency, AbortsOfStrangersAndNegotiationsDuringBursts) {
    kelostandin::setRecording(false);
    auto provider = std::make_shared<Interceptor<MultiFrame, ConcMember>>("ConcMember");
    std::atomic<bool> stop{false};
    std::thread other([&] {
        camhal::BurstDriver side(provider);
        side.expectOutcomes = false;
        while (!stop.load()) {
            // Request 200 stands for one outside the running burst, so each burst must still
            // report all eight completions.
            side.abort({200});
            MultiFrame::Selection sel;
            sel.mRequestIndex = 1;
            provider->negotiate(sel);
        }
    });
    for (int burst = 0; burst < 20; ++burst) {
        camhal::BurstDriver d(provider);
        ASSERT_EQ(d.negotiate(), 0);
        d.run();
        EXPECT_EQ(d.completed().size(), 8u);
        EXPECT_EQ(d.outstandingBuffers(), 0);
    }
    // The loop ends only on this flag, so it is set before the join; the thread uses locals of
    // this test by reference.
    stop = true;
    other.join();
    kelostandin::setRecording(true);
}
