// A night burst aborted from a second HAL thread while one of its frames is
// inside the algorithm. Catches the collection and the abort racing on the
// burst's lists (ThreadSanitizer reports it), an abort that does not wait for
// the running process() (it then misses the frame in process, which completes
// later instead), a request reported twice or never, a buffer left held, and
// a status outside the defined ones.
//
// The overlap is made, not hoped for: the frame's algorithm call waits on a
// latch that the aborting thread opens just before it aborts, and the HAL
// thread hands over no further frame until the abort has returned, so what is
// aborted and what completes is the same on any scheduler.
#include <chrono>
#include <thread>

#include "sns_fixture.h"
#include "support/Latch.h"

namespace snstest {
namespace {

struct AbortCase {
    int heldFrame;     // the frame whose algorithm call the abort lands on
    int aborted;       // frames 0 .. aborted - 1 are aborted
    MERROR completed;  // status of the frames processed after the abort
};

TEST_F(SnsTest, BurstAbortedFromAnotherThreadWhileFramesAreProcessed) {
    kelostandin::scriptIdle(Op::ShotStreamProcessV2);  // the provider's own work, not the merge
    scriptPlan(16);  // batches on frames 6, 11, 12, 13, 14 and 15
    const AbortCase cases[] = {
        {6, 7, android::BAD_VALUE},  // the later frames are collected without their burst's start
        {11, 12, android::BAD_VALUE},
        {12, 13, android::BAD_VALUE},
        {15, 0, 0},  // the abort waits for the last frame, which completes the burst: nothing is left to abort
    };
    for (const AbortCase& c : cases) {
        SCOPED_TRACE(c.heldFrame);
        camhal::BurstDriver d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        ASSERT_EQ(d.count(), 16);
        testsupport::Latch inside, aborting;
        int current = -1;  // the frame in process(), written and read on the HAL thread only
        kelostandin::setArrivalHook(Op::ShotStreamProcessV2, [&] {
            if (current != c.heldFrame) return;
            inside.open();
            aborting.wait();
            // The abort is under way on the other thread; the outcome below
            // does not depend on whether it reaches the burst before this call
            // returns, this only makes that the usual case.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        std::thread aborter([&] {
            inside.wait();
            aborting.open();
            std::vector<int> all;
            for (int i = 0; i < d.count(); ++i) all.push_back(i);
            d.abort(all);
        });
        d.init();
        for (int i = 0; i < d.count(); ++i) {
            current = i;
            d.process(i);
            if (i == c.heldFrame) aborter.join();
        }
        if (aborter.joinable()) aborter.join();
        d.uninit();
        kelostandin::setArrivalHook(Op::ShotStreamProcessV2, {});

        EXPECT_TRUE(inside.isOpen()) << "the abort landed on a frame inside the algorithm";
        std::vector<int> aborted, completed;
        for (const auto& r : d.aborted()) aborted.push_back(d.indexOf(r));
        for (const auto& r : d.completed()) {
            completed.push_back(d.indexOf(r.first));
            EXPECT_EQ(r.second, c.completed) << "frame " << d.indexOf(r.first);
        }
        std::vector<int> expectAborted, expectCompleted;
        for (int i = 0; i < d.count(); ++i) (i < c.aborted ? expectAborted : expectCompleted).push_back(i);
        EXPECT_EQ(aborted, expectAborted);
        EXPECT_EQ(completed, expectCompleted);
        EXPECT_EQ(d.outstandingBuffers(), 0);
        for (int i = 0; i < d.count(); ++i) EXPECT_EQ(camhal::ledgerOutcomes(d.frame(i).request), 1) << "frame " << i;
    }
    kelostandin::scriptIdle(Op::ShotStreamProcessV2, 0);
}

}  // namespace
}  // namespace snstest
