// Two remosaic providers capturing at once on two threads: the capture lock
// serialises their stages, nothing either provider keeps is shared with the
// other (a race would show under ThreadSanitizer or as a wrong output), and
// every capture is completed once with its own output rearranged. The first
// capture to reach the algorithm waits there until the other thread has
// started a capture of its own, so the two captures overlap by construction
// (the second one's preparation runs while the first holds the lock).
#include <atomic>
#include <thread>

#include "remosaic_fixture.h"
#include "support/Latch.h"

namespace remosaictest {
namespace {

TEST_F(RemosaicTest, TwoProvidersCaptureConcurrently) {
    camhal::ProviderDriver<Raw> other(std::make_shared<Wrapper>("RemosaicProviderImpl"));
    constexpr int kCaptures = 12;
    testsupport::Latch secondStarted;
    std::atomic<bool> firstArrived{false};
    kelostandin::setArrivalHook(kelostandin::Op::ShotStreamProcessV2, [&] {
        if (!firstArrived.exchange(true)) {
            EXPECT_TRUE(secondStarted.wait());
        }
    });
    auto run = [&](camhal::ProviderDriver<Raw>* d, MINT32 sensor, std::vector<Capture>* done) {
        for (int i = 0; i < kCaptures; ++i) {
            Raw::Selection sel;
            sel.mSensorId = sensor;
            if (d->negotiate(sel) != 0) return;
            Capture c = capture(sensor, nullptr, nullptr, nullptr, MSize(8, 8));
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    reinterpret_cast<uint16_t*>(c.in->plane(0) + y * c.in->getBufStridesInBytes(0))[x] =
                        static_cast<uint16_t>(((y / 2) % 2) * 2 + (x / 2) % 2);
            if (d == &other && i == 0) secondStarted.open();
            d->process(c.req);
            done->push_back(std::move(c));
        }
    };
    std::vector<Capture> a, b;
    std::thread t1(run, driver.get(), kBack, &a);
    std::thread t2(run, &other, kFront, &b);
    t1.join();
    t2.join();
    ASSERT_EQ(a.size(), static_cast<size_t>(kCaptures));
    ASSERT_EQ(b.size(), static_cast<size_t>(kCaptures));
    EXPECT_EQ(driver->callback()->completed().size(), static_cast<size_t>(kCaptures));
    EXPECT_EQ(other.callback()->completed().size(), static_cast<size_t>(kCaptures));
    for (auto* list : {&a, &b})
        for (auto& c : *list)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(reinterpret_cast<uint16_t*>(c.out->plane(0) + y * c.out->getBufStridesInBytes(0))[x],
                              (y % 2) * 2 + x % 2);
    EXPECT_EQ(a.back().out->getColorArrange(), 3);  // back sensor RGGB
    EXPECT_EQ(b.back().out->getColorArrange(), 0);  // front sensor BGGR
    EXPECT_EQ(camhal::liveHal3AObjects(), 0);
    EXPECT_EQ(camhal::liveHalSensorObjects(), 0);
}

}  // namespace
}  // namespace remosaictest
