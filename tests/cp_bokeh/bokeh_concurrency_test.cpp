// Two bokeh captures at once, on two instances and on one instance shared by
// two threads, overlapped by construction: each output holds its own
// request's picture. Catches images or
// records shared between calls (unit-wide pointers, lists written outside the
// capture lock) and state the negotiation and the stages race on.
#include <thread>
#include <vector>

#include "bokeh_fixture.h"
#include "support/CaptureLock.h"

namespace bokehtest {
namespace {

constexpr int kRounds = 12;

// A uniform picture blurs into itself, so each output must be its own main image.
void captureLoop(camhal::ProviderDriver<Bokeh>& drv, uint8_t fill, int* wrong) {
    for (int i = 0; i < kRounds; ++i) {
        IMetadata ctrl = bokehApp();
        Bokeh::Selection sel;
        sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(ctrl));
        drv.negotiate(sel);
        BokehFrame f = bokehFrame(ctrl, static_cast<uint8_t>(fill + i));
        drv.process(f.req);
        if (!support::samePixels(*f.out, *f.main)) ++*wrong;
    }
}

TEST_F(BokehTest, TwoCapturesAtOnceKeepTheirOwnImages) {
    kelostandin::setRecording(false);
    auto other = camhal::ProviderDriver<Bokeh>::fromRegistry("TP_BOKEH");
    ASSERT_TRUE(other);
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "one instance" : "two instances");
        int wrongA = 0, wrongB = 0, overlapped = 0;
        {
            // Thread a's algorithm calls wait until b's capture is queued at
            // the capture lock, its images already acquired.
            support::LockQueueOverlap overlap("NODE_INSTANCE_ID_RTB_SHOT", "NODE_INSTANCE_ID_RTB_SHOT");
            std::thread a([&] {
                overlap.becomeHolder();
                captureLoop(bokeh(), 0x20, &wrongA);
            });
            std::thread b([&] {
                EXPECT_TRUE(overlap.waitForHolderInside());
                captureLoop(shared ? bokeh() : other, 0xa0, &wrongB);
                overlap.otherDone();
            });
            a.join();
            b.join();
            overlapped = overlap.overlapped();
        }
        EXPECT_GE(overlapped, 1) << "the first call is held until the other capture is queued";
        EXPECT_EQ(wrongA, 0);
        EXPECT_EQ(wrongB, 0);
    }
    size_t done = bokeh().callback()->completed().size() + other.callback()->completed().size();
    EXPECT_EQ(done, static_cast<size_t>(4 * kRounds));
    for (auto& c : bokeh().callback()->completed()) EXPECT_EQ(c.second, 0);
    other.reset();
    kelostandin::setRecording(true);
}

}  // namespace
}  // namespace bokehtest
