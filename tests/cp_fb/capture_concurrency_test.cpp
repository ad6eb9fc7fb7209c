// Captures on the HAL's threads: the capture lock around the stages, the next
// request negotiated while a capture is inside the algorithm (negotiate takes
// no lock), and two capture providers processing at once (their stages share
// only g_shot_process_Lock). Every overlap is made by construction: a call is
// held inside the algorithm stand-in until the other thread has got where the
// test needs it. Catches stages run outside the lock, decision state shared
// without synchronisation, and one provider's block reaching the other's
// algorithm call.
#include <atomic>
#include <thread>

#include "capture_fixture.h"
#include "support/CaptureLock.h"
#include "support/Latch.h"

namespace cptest {
namespace {

IMetadata stepControls(int step) {
    return camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).i32(KELO_CONTROL_STEP_BEAUTY, step).build();
}

// Catches a capture whose stages do not run inside the node's ProcessRequest
// under g_shot_process_Lock (stages called directly, or a node id outside the
// capture set): the refresh, the algorithm and the step-beauty release all
// find the lock held, and a capture started while the test holds the lock
// makes no algorithm call until the test lets go.
TEST_F(CaptureTest, StagesRunUnderTheCaptureLock) {
    IMetadata app = stepControls(100);
    negotiate(kBack, &app);
    {
        support::CaptureLockProbe probe;
        Capture c = capture(&app);
        EXPECT_EQ(driver->process(c.req), 0);
        support::expectAllUnderTheLock(probe.seen(), 3);
    }
    Capture held = capture(&app);
    support::expectHeldOffByTheLock(
        support::holdCaptureLock("NODE_INSTANCE_ID_SHOT_YUV", [&] { EXPECT_EQ(driver->process(held.req), 0); }));
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 2u);
}

// Each capture's algorithm call waits until the negotiating thread has
// negotiated twice more, so negotiation always overlaps the stages.
TEST_F(CaptureTest, NegotiationWhileACaptureIsProcessed) {
    kelostandin::setRecording(false);
    IMetadata a = stepControls(100), b = stepControls(7);
    negotiate(kBack, &a);
    std::atomic<bool> stop{false};
    std::atomic<int> negotiations{0}, overlapped{0};
    kelostandin::setArrivalHook(Op::ShotStreamProcessV2, [&] {
        const int from = negotiations;
        if (testsupport::waitUntil([&] { return negotiations >= from + 2; })) ++overlapped;
    });
    std::thread negotiator([&] {
        for (int i = 0; !stop; ++i) {
            EXPECT_EQ(negotiate(i % 2 ? kFront : kBack, i % 2 ? &a : &b), 0);
            ++negotiations;
        }
    });
    std::vector<Capture> done;
    for (int i = 0; i < 40; ++i) {
        done.push_back(capture(&a));
        EXPECT_EQ(driver->process(done.back().req), 0);
    }
    stop = true;
    negotiator.join();
    kelostandin::setArrivalHook(Op::ShotStreamProcessV2, {});
    kelostandin::setRecording(true);
    EXPECT_EQ(overlapped.load(), 40);
    EXPECT_EQ(driver->callback()->completed().size(), 40u);
}

// The first provider's algorithm calls wait until the second provider's
// capture is queued at the capture lock.
TEST_F(CaptureTest, TwoProvidersCaptureAtOnce) {
    camhal::ProviderDriver<Yuv> other(std::make_shared<Wrapper>("KeloCaptureFBProviderImpl"));
    auto withFaces = [](int n) {
        IMetadata m = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).build();
        IMetadata::IEntry e(MTK_STATISTICS_FACE_RECTANGLES);
        for (int i = 0; i < n; ++i) e.push_back(MRect(i, i, i + 8, i + 8));
        m.update(MTK_STATISTICS_FACE_RECTANGLES, e);
        return m;
    };
    IMetadata one = withFaces(1), three = withFaces(3);
    auto worker = [&](camhal::ProviderDriver<Yuv>& d, MINT32 sensor, const IMetadata& app) {
        for (int i = 0; i < 30; ++i) {
            Capture c = capture(&app);
            Yuv::Selection sel;
            sel.mSensorId = sensor;
            sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(app));
            EXPECT_EQ(d.negotiate(sel), 0);
            EXPECT_EQ(d.process(c.req), 0);
        }
    };
    int overlapped = 0;
    {
        support::LockQueueOverlap overlap("NODE_INSTANCE_ID_SHOT_YUV", "NODE_INSTANCE_ID_SHOT_YUV");
        std::thread t1([&] {
            overlap.becomeHolder();
            worker(*driver, kBack, one);
        });
        std::thread t2([&] {
            EXPECT_TRUE(overlap.waitForHolderInside());
            worker(other, kFront, three);
            overlap.otherDone();
        });
        t1.join();
        t2.join();
        overlapped = overlap.overlapped();
    }
    EXPECT_GE(overlapped, 1) << "the first call is held until the other capture is queued";
    for (const auto& call : kelostandin::calls(Op::ShotStreamProcessV2)) {
        ASSERT_TRUE(call.params);
        EXPECT_EQ(call.params->faceInfo.faceNum, call.index == 1 ? 3 : 1) << "each provider's own block";
    }
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 60u);
}

}  // namespace
}  // namespace cptest
