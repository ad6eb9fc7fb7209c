// A night burst aborted from a second HAL thread while its frames are being
// processed. Catches the collection and the abort racing on the burst's lists
// (ThreadSanitizer reports it), a request reported twice or never, a buffer
// left held, and a status outside the defined ones.
#include <atomic>
#include <chrono>
#include <thread>

#include "sns_fixture.h"

namespace snstest {
namespace {

TEST_F(SnsTest, BurstAbortedFromAnotherThreadWhileFramesAreProcessed) {
    kelostandin::setRecording(false);
    kelostandin::scriptIdle(Op::ShotStreamProcessV2);  // the provider's own work, not the merge
    // At least 24 bursts, and on until aborts have landed during a frame's
    // processing a few times (bounded by two seconds).
    std::atomic<int> overlaps{0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int bursts = 0, completed = 0, aborted = 0, badStatus = 0, held = 0;
    for (; bursts < 24 || (overlaps < 12 && std::chrono::steady_clock::now() < until); ++bursts) {
        camhal::BurstDriver d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        ASSERT_EQ(d.count(), 10);
        d.init();
        std::atomic<int> processed{0};
        std::atomic<bool> ready{false}, burstDone{false};
        const int abortAt = bursts % d.count();  // after this many frames
        std::thread aborter([&] {
            ready = true;
            while (processed < abortAt) std::this_thread::yield();
            std::vector<int> all;
            for (int i = 0; i < d.count(); ++i) all.push_back(i);
            d.abort(all);
            // The abort ran while the other thread was still in the burst.
            if (!burstDone) ++overlaps;
        });
        while (!ready) std::this_thread::yield();
        for (int i = 0; i < d.count(); ++i) {
            d.process(i);
            ++processed;
        }
        burstDone = true;
        aborter.join();
        d.uninit();  // whatever the abort left collected is released and reported here
        held += d.outstandingBuffers();
        for (const auto& c : d.completed()) {
            ++completed;
            if (c.second != 0 && c.second != android::BAD_VALUE) ++badStatus;
        }
        aborted += static_cast<int>(d.aborted().size());
        for (int i = 0; i < d.count(); ++i) EXPECT_EQ(camhal::ledgerOutcomes(d.frame(i).request), 1) << "frame " << i;
    }
    kelostandin::scriptIdle(Op::ShotStreamProcessV2, 0);
    kelostandin::setRecording(true);
    EXPECT_EQ(completed + aborted, bursts * 10) << "every request reported exactly once";
    EXPECT_GT(aborted, 0);
    EXPECT_GT(completed, 0);
    EXPECT_EQ(badStatus, 0);
    EXPECT_EQ(held, 0);
}

}  // namespace
}  // namespace snstest
