// The burst of the super-resolution zoom provider: collection, the one
// algorithm call, completion, abort, failure and what a burst leaves behind.
#include <camhal_testing/DumpRoot.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>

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
    EXPECT_EQ(c.paramsAddress, impl().params()) << "the provider's own block";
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
    EXPECT_EQ(impl().collectedCount(), 0u);
    EXPECT_TRUE(impl().inputImages().empty());
        EXPECT_EQ(impl().firstInput(), nullptr) << "no pointer into released buffers";
    EXPECT_EQ(impl().output(), nullptr);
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
    EXPECT_TRUE(log.contains("SuperZoom no callback: 6 requests of the burst cannot be reported"));
    for (const Frame& f : frames) EXPECT_EQ(f.inHandle->outstanding(), 0);
}

// Catches: aborting leaving buffers held or records that reach the next
// burst's algorithm call, a request reported twice, a callback called
// through null; an abort of requests the burst never collected ending it.
struct AbortCase {
    const char* name;
    int collectedBefore;    // frames processed before abort (-1: a whole burst)
    int abortIndex;         // index of the frame aborted
    bool abortCollected;    // the aborted request is one already collected
    size_t reportedAborted; // right after the abort
    size_t stillCollected;  // right after the abort (the next frame 0 flushes them)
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
    const bool found = c.abortCollected && c.collectedBefore > 0;
    if (found) {
        ASSERT_FALSE(aborted().empty());
        EXPECT_EQ(aborted().front(), target) << "the aborted request itself first";
    } else {
        EXPECT_TRUE(log.contains("Desire abort request[" + std::to_string(c.abortIndex) + "] is not found"));
    }
    EXPECT_EQ(impl().collectedCount(), c.stillCollected);
    EXPECT_EQ(camhal::outstandingBufferAcquires(), long(c.stillCollected) + (c.stillCollected ? 1 : 0))
        << "abort releases what it drops (frame 0 holds the output too)";
    if (c.stillCollected == 0) {
        EXPECT_TRUE(impl().inputImages().empty());
        EXPECT_EQ(impl().firstInput(), nullptr);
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
    EXPECT_EQ(aborted().size(), c.reportedAborted + c.stillCollected) << "each old request reported once";
}

INSTANTIATE_TEST_SUITE_P(
    Moments, AbortTest,
    ::testing::Values(AbortCase{"before", 0, 0, false, 0, 0},           // nothing collected yet
                      AbortCase{"collected", 3, 1, true, 3, 0},         // frame 1 of 0..2: all three go
                      AbortCase{"lastCollected", 5, 4, true, 5, 0},     //
                      AbortCase{"notYetCollected", 3, 4, false, 0, 3},  // the burst runs on
                      AbortCase{"after", -1, 2, true, 0, 0}),           // the burst completed already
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
    EXPECT_EQ(impl().collectedCount(), 3u);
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
    EXPECT_TRUE(log.contains("SuperZoom no callback: 2 requests of the burst cannot be reported"));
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
    EXPECT_EQ(impl().collectedCount(), 0u);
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

// A burst short of its first input does not run (its frames did not all
// arrive); one without an output has nothing to fuse into. Both fail, and
// the output is left alone.
struct MissingImage {
    const char* name;
    bool input;  // frame 0's input acquire fails, else its output's
    const char* line;
};

class MissingImageTest : public SrZoomTest, public ::testing::WithParamInterface<MissingImage> {};

TEST_P(MissingImageTest, BurstFailsWithoutRunning) {
    const MissingImage& c = GetParam();
    make();
    for (int i = 0; i < 6; ++i) {
        frames.push_back(frame(i));
        if (i == 0) (c.input ? frames.back().inHandle : frames.back().outHandle)->setFailAcquire(true);
        drv.process(frames.back().req);
    }
    EXPECT_TRUE(log.contains(c.line));
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
    ASSERT_EQ(completed().size(), 6u);
    for (const auto& d : completed()) EXPECT_EQ(d.second, -22);
    EXPECT_EQ(frames[0].out->plane(0)[0], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Frame0, MissingImageTest,
    ::testing::Values(MissingImage{"input", true, "SuperZoom 5 of 6 input frames collected; the algorithm does not run"},
                      MissingImage{"output", false, "SuperZoom the burst has no output image; the algorithm does not run"}),
    [](const ::testing::TestParamInfo<MissingImage>& i) { return std::string(i.param.name); });

// A burst whose middle frame never reached process(): the first input is
// delivered, and the requests say the capture failed.
TEST_F(SrZoomTest, BurstMissingAFrameDeliversTheFirstInputAsFailure) {
    make();
    runFrames(0, 2);
    runFrames(4, 5);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
    ASSERT_EQ(completed().size(), 5u);
    for (const auto& d : completed()) EXPECT_EQ(d.second, -22);
    EXPECT_EQ(std::memcmp(frames[0].out->plane(0), frames[0].in->plane(0), frames[0].out->getBufSizeInBytes(0)), 0);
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

namespace srztest {
namespace {

// Catches: dumps written outside the feature folder, named without the
// sensor or the frame, the output saved before the fusion, or a folder open
// to every user.
TEST_F(SrZoomTest, DumpsUnderTheMovedRootWithARestrictiveFolder) {
    char tmpl[] = "/tmp/srzoom_dump_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    camhal::setDumpRoot(root);
    camhal::setProperty("vendor.debug.camera.superzoom.dump", "1");
    make();
    runFrames(0, 5);
    camhal::setDumpRoot("");
    const std::string dir = root + "/superzoom";
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0007, 0u) << "no access for other users";
    for (int i = 0; i < 6; ++i) {
        const std::string in = dir + "/superzoom_sensor(3)_Input_" + std::to_string(i) + "_64x48.yuv";
        EXPECT_EQ(access(in.c_str(), R_OK), 0) << in;
        EXPECT_TRUE(log.contains("SuperZoom dump[in] /data/vendor/camera_dump/superzoom/superzoom_sensor(3)_Input_" +
                                 std::to_string(i) + "_64x48.yuv"));
    }
    const std::string out = dir + "/superzoom_sensor(3)_Output_0_64x48.yuv";
    std::ifstream f(out, std::ios::binary);
    ASSERT_TRUE(f.good()) << out;
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), size_t(64 * 48 * 3 / 2));
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), frames[0].out->plane(0)[0]) << "saved after the fusion wrote it";
    EXPECT_NE(frames[0].out->plane(0)[0], 0);
    EXPECT_TRUE(log.contains("SuperZoom dump[out] /data/vendor/camera_dump/superzoom/superzoom_sensor(3)_Output_0_64x48.yuv"));
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace
}  // namespace srztest
