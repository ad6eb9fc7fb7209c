// The super-resolution zoom provider called from several HAL threads at once.
#include <atomic>
#include <set>
#include <thread>

#include "srzoom_fixture.h"
#include "support/Latch.h"

namespace srztest {
namespace {

// Catches: abort and negotiate racing a burst in process (a request
// completed and aborted, a buffer released twice or never, a torn member).
// The first bursts hold their fusion inside the library until an abort of
// one of their requests and a negotiate have started on the other threads,
// so those calls meet a burst in process by construction (and wait for it:
// the burst completes whole); after them the threads run freely.
TEST_F(SrZoomTest, AbortAndNegotiateRaceBurstsInProcess) {
    make();
    constexpr int kBursts = 40;
    constexpr int kHeld = 8;
    std::atomic<bool> done{false};
    std::vector<std::vector<Frame>> bursts(kBursts);
    for (int b = 0; b < kBursts; ++b)
        for (int i = 0; i < 6; ++i) bursts[b].push_back(frame(i));
    std::atomic<int> published{-1};

    testsupport::Latch inside[kHeld], abortStarted[kHeld], negotiateStarted[kHeld], abortDone[kHeld],
        negotiateDone[kHeld];
    std::atomic<int> fusions{0};
    kelostandin::setArrivalHook(kelostandin::Op::ShotStreamProcessV2, [&] {
        const int b = fusions++;
        if (b >= kHeld) return;
        inside[b].open();
        EXPECT_TRUE(abortStarted[b].wait()) << "burst " << b;
        EXPECT_TRUE(negotiateStarted[b].wait()) << "burst " << b;
    });

    std::thread negotiator([&] {
        IMetadata control = zoomApp().build();
        for (int b = 0; b < kHeld; ++b) {
            if (!inside[b].wait()) return;
            negotiateStarted[b].open();
            auto sel = selection(b % 6, &control);
            EXPECT_EQ(drv.negotiate(sel), 0);
            negotiateDone[b].open();
        }
        int i = 0;
        while (!done) {
            auto sel = selection(i++ % 6, &control);
            EXPECT_EQ(drv.negotiate(sel), 0);
        }
    });
    std::thread aborter([&] {
        for (int b = 0; b < kHeld; ++b) {
            if (!inside[b].wait()) return;
            abortStarted[b].open();
            drv.abort({bursts[b][b % 6].req});
            abortDone[b].open();
        }
        int n = 0;
        while (!done) {
            int b = published.load();
            if (b >= kHeld && (n++ % 3) == 0) drv.abort({bursts[b][(n / 3) % 6].req});
            std::this_thread::yield();
        }
    });
    for (int b = 0; b < kBursts; ++b) {
        published = b;
        for (int i = 0; i < 6; ++i) drv.process(bursts[b][i].req);
        // The held calls end after this burst; the next burst starts after
        // them, so none of them meets a burst it was not meant for.
        if (b < kHeld) {
            EXPECT_TRUE(abortDone[b].wait());
            EXPECT_TRUE(negotiateDone[b].wait());
        }
    }
    done = true;
    negotiator.join();
    aborter.join();
    kelostandin::setArrivalHook(kelostandin::Op::ShotStreamProcessV2, nullptr);

    // Every request got exactly one outcome (the ledger checks it too) and
    // nothing is held. An abort that met a held burst waited for it: those
    // bursts completed whole.
    const size_t outcomes = completed().size() + aborted().size();
    EXPECT_EQ(outcomes, size_t(kBursts) * 6);
    std::set<const void*> done6;
    for (const auto& d : completed()) done6.insert(d.first.get());
    for (int b = 0; b < kHeld; ++b)
        for (int i = 0; i < 6; ++i) EXPECT_EQ(done6.count(bursts[b][i].req.get()), 1u) << b << "/" << i;
    EXPECT_GE(fusions.load(), kHeld);
    EXPECT_EQ(camhal::outstandingBufferAcquires(), 0);
    EXPECT_EQ(impl().collectedCount(), 0u);
}

}  // namespace
}  // namespace srztest
