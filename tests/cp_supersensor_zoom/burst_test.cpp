// The burst of the super-resolution zoom provider: collection, the one
// algorithm call, completion, abort, failure and what a burst leaves behind.
#include <sys/prctl.h>

#include <fstream>
#include <thread>

#include "srzoom_fixture.h"

namespace srztest {
namespace {

using kelostandin::Op;

// Catches: the algorithm run before the last frame or more than once,
// records with the wrong planes or format, requests completed out of order,
// before the algorithm ran, more than once or with a failure status; buffers
// held after the burst.
TEST_F(SrZoomTest, SixFramesOneFusionThenEveryRequestCompletesInOrder) {
    make();
    runFrames(0, 4);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u) << "frames 1 to 5 only collect";
    EXPECT_TRUE(completed().empty());
    for (const Frame& f : frames) EXPECT_EQ(f.inHandle->outstanding(), 1) << "held until the burst ends";
    EXPECT_EQ(frames[0].outHandle->outstanding(), 1);

    runFrames(5, 5);
    auto shots = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shots.size(), 1u);
    const auto& c = shots[0];
    EXPECT_EQ(c.value, 103);
    EXPECT_EQ(c.index, 0) << "back sensor: instance 0";
    EXPECT_EQ(c.paramsAddress, impl().mParams.get()) << "the provider's own block";
    ASSERT_EQ(c.in2.size(), 6u);
    ASSERT_EQ(c.out2.size(), 1u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const VImageInfo2& r = c.in2[i];
        const auto& img = *frames[i].in;
        EXPECT_EQ(r.width, kSize.w);
        EXPECT_EQ(r.height, kSize.h);
        EXPECT_EQ(r.format, 1);
        for (size_t p = 0; p < 2; ++p) {
            EXPECT_EQ(r.stride[p], static_cast<MINT32>(img.getBufStridesInBytes(p)));
            EXPECT_EQ(r.scanline[p], static_cast<MINT32>(img.getBufScanlines(p)));
            EXPECT_EQ(r.planeSize[p], r.stride[p] * r.scanline[p]);
            EXPECT_EQ(r.fd[p], img.getFD(p));
        }
        EXPECT_EQ(r.stride[2], 0);
        EXPECT_EQ(r.fd[2], 0);
        EXPECT_EQ(r.reserved, 0);
        EXPECT_EQ(r.extra, 0);
    }
    EXPECT_EQ(c.out2[0].fd[0], frames[0].out->getFD(0));

    auto done = completed();
    ASSERT_EQ(done.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(done[i].first, frames[i].req) << "arrival order";
        EXPECT_EQ(done[i].second, 0);
    }
    EXPECT_TRUE(aborted().empty());
    for (const Frame& f : frames) {
        EXPECT_EQ(f.inHandle->acquires(), 1);
        EXPECT_EQ(f.inHandle->outstanding(), 0);
        EXPECT_EQ(f.inHandle->lastUsage(), 0x60003);
    }
    EXPECT_EQ(frames[0].outHandle->outstanding(), 0);
    EXPECT_TRUE(impl().mRequests.empty());
    EXPECT_TRUE(impl().mInputImages.empty());
    EXPECT_TRUE(impl().mOutputImages.empty());
    EXPECT_EQ(impl().mFirstInput, nullptr) << "no pointer into released buffers";
    EXPECT_EQ(impl().mOutput, nullptr);
    EXPECT_EQ(log.count("Call onCompleted"), 6u);
    EXPECT_EQ(log.count("mIBufferFull release"), 6u);
    EXPECT_EQ(log.count("mOBufferFull release"), 1u);
    EXPECT_TRUE(log.contains("SuperZoom process all time "));
}

// Catches: a burst lost or completed twice when callbacks come and go: the
// current call's callback, else the last one given, else an error line and
// nothing reported (buffers released all the same).
TEST_F(SrZoomTest, CompletionGoesThroughTheCurrentElseTheLastCallback) {
    make();
    auto other = std::make_shared<camhal::RecordingCallback<MultiFrame>>();
    runFrames(0, 4, 6, true);
    frames.push_back(frame(5));
    EXPECT_EQ(drv.provider()->process(frames.back().req, other), 0);
    EXPECT_TRUE(completed().empty()) << "the current call's callback completes the burst";
    EXPECT_EQ(other->completed().size(), 6u);

    // Frames 0..4 through `other`, the last one without: `other` again.
    frames.clear();
    for (int i = 0; i < 6; ++i) {
        frames.push_back(frame(i));
        drv.provider()->process(frames.back().req, i < 5 ? other : nullptr);
    }
    EXPECT_EQ(completed().size(), 0u);
    ASSERT_EQ(other->completed().size(), 12u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(other->completed()[6 + i].first, frames[i].req);
}

TEST_F(SrZoomTest, NoCallbackEverReleasesAndSaysSo) {
    make();
    runFrames(0, 5, 6, false);
    EXPECT_TRUE(completed().empty());
    EXPECT_TRUE(log.contains("SuperZoom no callback to complete 6 request(s)"));
    for (const Frame& f : frames) EXPECT_EQ(f.inHandle->outstanding(), 0);
}

// Catches: aborting leaving buffers held or records that reach the next
// burst's algorithm call, a request reported twice, a callback called
// through null.
struct AbortCase {
    const char* name;
    int collectedBefore;  // frames processed before abort (-1: a whole burst)
    int abortIndex;       // index of the frame aborted
    bool abortCollected;  // the aborted request is one already collected
    size_t reportedAborted;
};

class AbortTest : public SrZoomTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(AbortTest, NothingHeldNothingCarriedOver) {
    const AbortCase& c = GetParam();
    make();
    Frame extra;
    if (c.collectedBefore < 0) {
        runFrames(0, 5);
    } else if (c.collectedBefore > 0) {
        runFrames(0, c.collectedBefore - 1);
    } else {
        drv.process(nullptr);  // stores the callback only
    }
    RequestPtr target;
    if (c.abortCollected) {
        target = frames[c.abortIndex].req;
    } else {
        extra = frame(c.abortIndex);
        target = extra.req;
    }
    const size_t completedBefore = completed().size();
    drv.abort({target});
    EXPECT_EQ(aborted().size(), c.reportedAborted);
    EXPECT_EQ(completed().size(), completedBefore) << "abort completes nothing";
    const bool stillCollected = c.abortCollected && c.collectedBefore > 0;
    if (stillCollected) {
        ASSERT_FALSE(aborted().empty());
        EXPECT_EQ(aborted().front(), target) << "the aborted request itself first";
    }
    EXPECT_EQ(camhal::outstandingBufferAcquires(), 0) << "abort releases what it drops";
    EXPECT_TRUE(impl().mRequests.empty());
    EXPECT_TRUE(impl().mInputImages.empty());
    EXPECT_EQ(impl().mFirstInput, nullptr);
    if (!stillCollected) {
        EXPECT_TRUE(log.contains("Desire abort request[" + std::to_string(c.abortIndex) + "] is not found"));
    }

    // The next burst sees only its own six frames.
    std::vector<Frame> old;
    old.swap(frames);
    runFrames(0, 5);
    auto shots = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_FALSE(shots.empty());
    ASSERT_EQ(shots.back().in2.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(shots.back().in2[i].fd[0], frames[i].in->getFD(0));
    EXPECT_EQ(completed().size(), completedBefore + 6);
    EXPECT_EQ(aborted().size(), c.reportedAborted) << "nothing of the old burst is reported again";
}

INSTANTIATE_TEST_SUITE_P(
    Moments, AbortTest,
    ::testing::Values(AbortCase{"before", 0, 0, false, 0},             // nothing collected yet
                      AbortCase{"collected", 3, 1, true, 3},           // frame 1 of 0..2: all three go
                      AbortCase{"lastCollected", 5, 4, true, 5},       //
                      AbortCase{"notYetCollected", 3, 4, false, 3},    // frame 4 will never come
                      AbortCase{"after", -1, 2, true, 0}),             // the burst completed already
    [](const ::testing::TestParamInfo<AbortCase>& i) { return std::string(i.param.name); });

// Catches: a late abort of a request the HAL already got back ending the
// next burst, which is still complete.
TEST_F(SrZoomTest, LateAbortOfAFinishedRequestLeavesTheNextBurst) {
    make();
    runFrames(0, 5);
    auto first = frames;
    frames.clear();
    runFrames(0, 2);
    drv.abort({first[4].req});
    EXPECT_TRUE(log.contains("Desire abort request[4] is not found"));
    EXPECT_EQ(impl().mRequests.size(), 3u);
    runFrames(3, 5);
    EXPECT_TRUE(aborted().empty());
    ASSERT_EQ(completed().size(), 12u);
    EXPECT_EQ(kelostandin::calls(Op::ShotStreamProcessV2).back().in2.size(), 6u);
}

TEST_F(SrZoomTest, AbortWithoutAnyCallbackWarnsAndStillReleases) {
    make();
    runFrames(0, 2, 6, false);
    drv.abort({frames[1].req});
    EXPECT_TRUE(log.contains("callbackptr is null"));
    EXPECT_TRUE(log.contains("SuperZoom no callback to report"));
    EXPECT_TRUE(aborted().empty());
    EXPECT_EQ(camhal::outstandingBufferAcquires(), 0);
}

// Catches: a burst left unfinished (its last frame never came) keeping its
// buffers, or leaking its records into the next burst's call; uninit in the
// middle of a burst keeping them.
TEST_F(SrZoomTest, NewFirstFrameFlushesAnUnfinishedBurst) {
    make();
    runFrames(0, 3);
    auto old = frames;
    frames.clear();
    runFrames(0, 5);
    EXPECT_EQ(aborted().size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(aborted()[i], old[i].req);
    for (const Frame& f : old) EXPECT_EQ(f.inHandle->outstanding(), 0);
    auto shots = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].in2.size(), 6u);
    EXPECT_EQ(shots[0].out2.size(), 1u) << "the old burst's output is not handed on";
    EXPECT_EQ(completed().size(), 6u);
}

TEST_F(SrZoomTest, UninitMidBurstReleasesAndReports) {
    make();
    runFrames(0, 2);
    drv.uninit();
    EXPECT_EQ(aborted().size(), 3u);
    EXPECT_EQ(camhal::outstandingBufferAcquires(), 0);
    EXPECT_TRUE(impl().mRequests.empty());
}

// Catches: a failed fusion delivering an unwritten output, a failure copy
// through a missing image, a failure reported as success.
TEST_F(SrZoomTest, FailedFusionDeliversTheFirstInput) {
    make();
    kelostandin::scriptStatus(Op::ShotStreamProcessV2, STATE_FAIL, 1);
    runFrames(0, 5);
    const auto& out = *frames[0].out;
    const auto& in0 = *frames[0].in;
    for (size_t p = 0; p < 2; ++p)
        EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(out.getBufVA(p)),
                              reinterpret_cast<const void*>(in0.getBufVA(p)), out.getBufSizeInBytes(p)),
                  0)
            << "plane " << p;
    EXPECT_TRUE(log.contains("SuperZoom process algo :shot_stream_process_v2 STATE_FAIL!"));
    for (const auto& d : completed()) EXPECT_EQ(d.second, 0) << "an image is delivered: the request succeeds";
}

TEST_F(SrZoomTest, FailedFusionWithoutFirstInputReportsFailure) {
    make();
    kelostandin::scriptStatus(Op::ShotStreamProcessV2, STATE_FAIL, 1);
    IMetadata control = zoomApp().build();
    auto sel = selection(0, &control);
    ASSERT_EQ(drv.negotiate(sel), 0);
    for (int i = 0; i < 6; ++i) {
        frames.push_back(frame(i));
        if (i == 0) frames.back().inHandle->setFailAcquire(true);
        drv.process(frames.back().req);
    }
    EXPECT_TRUE(log.contains("SuperZoom cannot deliver the first input"));
    ASSERT_EQ(completed().size(), 6u);
    for (const auto& d : completed()) EXPECT_NE(d.second, 0);
    // The output was never written.
    EXPECT_EQ(frames[0].out->plane(0)[0], 0);
    EXPECT_EQ(kelostandin::calls(Op::ShotStreamProcessV2).at(0).in2.size(), 5u);
}

TEST_F(SrZoomTest, FailedFusionWithoutOutputReportsFailure) {
    make();
    kelostandin::scriptStatus(Op::ShotStreamProcessV2, STATE_FAIL, 1);
    for (int i = 0; i < 6; ++i) {
        frames.push_back(frame(i));
        if (i == 0) frames.back().outHandle->setFailAcquire(true);
        drv.process(frames.back().req);
    }
    EXPECT_TRUE(log.contains("SuperZoom cannot deliver the first input: output missing"));
    auto done = completed();
    ASSERT_EQ(done.size(), 6u);
    for (const auto& d : done) EXPECT_NE(d.second, 0);
}

// Catches: the HAL's thread left unnamed (its traces then show an anonymous
// worker).
TEST_F(SrZoomTest, ProcessNamesTheCallingThread) {
    make();
    std::string name;
    std::thread t([&] {
        frames.push_back(frame(0));
        drv.process(frames.back().req);
        char buf[17] = {};
        prctl(PR_GET_NAME, buf, 0, 0, 0);
        name = buf;
    });
    t.join();
    EXPECT_EQ(name, "superZoomPlugin");
}

// Catches: metadata handles acquired per frame and never released.
TEST_F(SrZoomTest, EveryMetadataHandleIsReleased) {
    make();
    runFrames(0, 5);
    for (const Frame& f : frames) {
        EXPECT_GT(f.app->acquires(), 0);
        EXPECT_EQ(f.app->outstanding(), 0);
        EXPECT_EQ(f.hal->outstanding(), 0);
        EXPECT_EQ(f.dyn->outstanding(), 0);
    }
}

}  // namespace
}  // namespace srztest
