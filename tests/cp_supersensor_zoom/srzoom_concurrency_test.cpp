// The super-resolution zoom provider called from several HAL threads at once.
#include <atomic>
#include <thread>

#include "srzoom_fixture.h"

namespace srztest {
namespace {

// Catches: abort and negotiate racing a burst in process (a request
// completed and aborted, a buffer released twice or never, a torn member).
TEST_F(SrZoomTest, AbortAndNegotiateRaceBurstsInProcess) {
    make();
    constexpr int kBursts = 40;
    std::atomic<bool> done{false};
    std::vector<std::vector<Frame>> bursts(kBursts);
    for (int b = 0; b < kBursts; ++b)
        for (int i = 0; i < 6; ++i) bursts[b].push_back(frame(i));
    std::atomic<int> published{-1};

    std::thread negotiator([&] {
        IMetadata control = zoomApp().build();
        int i = 0;
        while (!done) {
            auto sel = selection(i++ % 6, &control);
            EXPECT_EQ(drv.negotiate(sel), 0);
        }
    });
    std::thread aborter([&] {
        int n = 0;
        while (!done) {
            int b = published.load();
            if (b >= 0 && (n++ % 3) == 0) drv.abort({bursts[b][(n / 3) % 6].req});
            std::this_thread::yield();
        }
    });
    for (int b = 0; b < kBursts; ++b) {
        published = b;
        for (int i = 0; i < 6; ++i) drv.process(bursts[b][i].req);
    }
    done = true;
    negotiator.join();
    aborter.join();

    // Every request got exactly one outcome (the ledger checks it too) and
    // nothing is held.
    const size_t outcomes = completed().size() + aborted().size();
    EXPECT_EQ(outcomes, size_t(kBursts) * 6);
    EXPECT_EQ(camhal::outstandingBufferAcquires(), 0);
    EXPECT_EQ(impl().collectedCount(), 0u);
}

}  // namespace
}  // namespace srztest
