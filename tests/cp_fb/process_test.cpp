// process() and the frame and result stages of the capture beauty provider.
#include <camhal_testing/LogCapture.h>

#include "capture_fixture.h"

namespace cptest {
namespace {

IMetadata beautyMode() { return camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).build(); }

// Catches a capture whose records, algorithm type or index are wrong, or that
// completes other than once with 0.
TEST_F(CaptureTest, BothImagesRunTheAlgorithmOnceAndComplete) {
    IMetadata app = beautyMode();
    Capture c = capture(&app);
    EXPECT_EQ(run(kFront, c, &app), 0);
    auto done = driver->callback()->completed();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].first, c.req);
    EXPECT_EQ(done[0].second, 0);
    auto shots = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shots.size(), 1u);
    const kelostandin::Call& s = shots[0];
    EXPECT_EQ(s.value, 106);
    EXPECT_EQ(s.index, 1) << "front sensor";
    EXPECT_EQ(s.paramsAddress, &fb().params()) << "the provider's own block";
    ASSERT_EQ(s.in2.size(), 1u);
    ASSERT_EQ(s.out2.size(), 1u);
    const VImageInfo2& in = s.in2[0];
    EXPECT_EQ(in.width, 64);
    EXPECT_EQ(in.height, 48);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(in.stride[p], static_cast<int>(c.in->getBufStridesInBytes(p)));
        EXPECT_EQ(in.scanline[p], static_cast<int>(c.in->getBufScanlines(p)));
        EXPECT_EQ(in.planeSize[p], in.stride[p] * in.scanline[p]);
        EXPECT_EQ(in.fd[p], c.in->getFD(p));
    }
    for (int p = 2; p < 4; ++p) EXPECT_EQ(in.stride[p] | in.scanline[p] | in.planeSize[p] | in.fd[p], 0);
    EXPECT_EQ(in.format, 1);
    EXPECT_EQ(in.reserved | in.extra, 0);
    EXPECT_EQ(s.out2[0].fd[0], c.out->getFD(0));
    EXPECT_EQ(c.inHandle->lastUsage(), 0x60003);
    EXPECT_EQ(c.outHandle->lastUsage(), 0x60003);
    EXPECT_FALSE(sameImage(*c.in, *c.out)) << "the reference effect shows";
}

// Catches a request without one of its images reported as a success, run
// anyway, or completed other than once.
TEST_F(CaptureTest, MissingImageCompletesOnceWithBadValueAndRunsNothing) {
    IMetadata app = beautyMode();
    for (int missing = 0; missing < 2; ++missing) {
        kelostandin::reset();
        auto cb = std::make_shared<camhal::RecordingCallback<Yuv>>();
        Capture c = capture(&app);
        (missing == 0 ? c.req->mIBufferFull : c.req->mOBufferFull).reset();
        camhal::ledgerExpectOutcome(c.req, missing == 0 ? "no input" : "no output");
        SCOPED_TRACE(missing == 0 ? "no input" : "no output");
        EXPECT_EQ(driver->provider()->process(c.req, cb), -22);
        ASSERT_EQ(cb->completed().size(), 1u);
        EXPECT_EQ(cb->completed()[0].second, -22);
        EXPECT_TRUE(kelostandin::calls().empty()) << "no stage ran";
        EXPECT_EQ(c.app->acquires(), 0);
    }
}

// Catches an image that cannot be acquired being used, or reported as a
// success.
TEST_F(CaptureTest, FailedAcquireIsNotASuccess) {
    IMetadata app = beautyMode();
    for (int failing = 0; failing < 2; ++failing) {
        kelostandin::reset();
        Capture c = capture(&app);
        (failing == 0 ? c.inHandle : c.outHandle)->setFailAcquire(true);
        camhal::LogCapture cap;
        EXPECT_EQ(run(kBack, c, &app), -22);
        EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
        EXPECT_TRUE(cap.contains("frame not processed"));
        EXPECT_EQ(driver->callback()->completed().back().second, -22);
    }
}

// Catches a completion attempted without a callback.
TEST_F(CaptureTest, WithoutCallbackTheStagesStillRun) {
    IMetadata app = beautyMode();
    Capture c = capture(&app);
    negotiate(kBack, &app);
    EXPECT_EQ(driver->process(c.req, false), 0);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 1u);
    EXPECT_EQ(camhal::ledgerOutcomes(c.req), 0);
}

// Catches a failed run that leaves the output as the algorithm wrote it, for
// equal and different strides, and a copy made the wrong way round (the
// output compared with a saved copy of the input, the input untouched).
TEST_F(CaptureTest, FailureDeliversTheInputByteForByte) {
    IMetadata app = beautyMode();
    struct Case {
        size_t inStride, outStride;
    } cases[] = {{0, 0}, {64, 96}, {96, 64}};
    for (const Case& k : cases) {
        kelostandin::reset();
        kelostandin::scriptStatus(Op::ShotStreamProcessV2, STATE_FAIL);
        Capture c = capture(&app, MSize(64, 48), nullptr, k.inStride, k.outStride);
        auto input = savedCopy(*c.in);
        camhal::LogCapture cap;
        SCOPED_TRACE(testing::Message() << "strides " << k.inStride << " -> " << k.outStride);
        EXPECT_EQ(run(kBack, c, &app), 0);
        EXPECT_TRUE(sameImage(*input, *c.out)) << "the output is the input";
        EXPECT_TRUE(sameImage(*input, *c.in)) << "the input is left as it was";
        EXPECT_TRUE(cap.contains("shot_stream_process_v2 STATE_FAIL! end"));
        EXPECT_EQ(driver->callback()->completed().back().second, 0);
    }
}

// Catches a status other than 1 taken as a failure (a test with != 0, or
// with < 0 or > 1): only 1 replaces the algorithm's output with the input;
// 0, 2 and -1 deliver what the algorithm wrote.
TEST_F(CaptureTest, OnlyStatusOneTakesTheFailureCopy) {
    IMetadata app = beautyMode();
    struct Row {
        int status;
        bool failureCopy;
    } rows[] = {{0, false}, {2, false}, {-1, false}, {1, true}};
    std::shared_ptr<camhal::HostImageBuffer> processed;  // the output of a status-0 run
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "status " << row.status);
        kelostandin::reset();
        if (row.status != 0) kelostandin::scriptStatus(Op::ShotStreamProcessV2, row.status);
        Capture c = capture(&app);
        auto input = savedCopy(*c.in);
        camhal::LogCapture cap;
        EXPECT_EQ(run(kBack, c, &app), 0);
        EXPECT_EQ(driver->callback()->completed().back().second, 0);
        EXPECT_TRUE(sameImage(*input, *c.in)) << "the input is left as it was";
        if (row.status == 0) processed = savedCopy(*c.out);
        ASSERT_TRUE(processed);
        EXPECT_FALSE(sameImage(*input, *processed)) << "the reference effect shows";
        EXPECT_TRUE(sameImage(row.failureCopy ? *input : *processed, *c.out));
        EXPECT_EQ(cap.contains("shot_stream_process_v2 STATE_FAIL! end"), row.failureCopy);
    }
}

// Catches the release missing at the end of a step-beauty sequence, run for
// other values, or not repeated while the value sticks.
TEST_F(CaptureTest, StepBeautyEndReleasesTheInstanceEveryCapture) {
    IMetadata end = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).i32(KELO_CONTROL_STEP_BEAUTY, 100).build();
    IMetadata mid = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).i32(KELO_CONTROL_STEP_BEAUTY, 99).build();
    IMetadata plain = beautyMode();
    struct Step {
        const IMetadata* app;
        MINT32 sensor;
        size_t releases;
    } steps[] = {{&mid, kBack, 0}, {&end, kFront, 1}, {&plain, kFront, 1}, {&mid, kBack, 0}};
    for (const Step& s : steps) {
        kelostandin::reset();
        Capture c = capture(s.app);
        run(s.sensor, c, s.app);
        auto rel = kelostandin::calls(Op::ReleaseShotInstance);
        ASSERT_EQ(rel.size(), s.releases);
        if (s.releases) {
            EXPECT_EQ(rel[0].index, s.sensor == kFront ? 1 : 0);
            auto order = kelostandin::callOrder();
            EXPECT_EQ(order.back(), Op::ReleaseShotInstance) << "after the algorithm, in the same request";
        }
    }
}

// Catches an exception from the HAL's callback escaping, or a second
// completion after it.
class ThrowingCallback : public YuvPlugin::RequestCallback {
public:
    void onAborted(YuvPlugin::RequestPtr) override {}
    void onCompleted(YuvPlugin::RequestPtr, MERROR) override {
        ++calls;
        throw 1;
    }
    int calls = 0;
};

TEST_F(CaptureTest, ThrowingCallbackIsCompletedOnceAndNothingEscapes) {
    IMetadata app = beautyMode();
    Capture c = capture(&app);
    negotiate(kBack, &app);
    auto cb = std::make_shared<ThrowingCallback>();
    EXPECT_EQ(driver->provider()->process(c.req, cb), -22);
    EXPECT_EQ(cb->calls, 1);
}

// Catches the lifecycle reaching the provider more than once.
TEST_F(CaptureTest, InitAbortUninitHoldNothing) {
    {
        camhal::LogCapture quiet;
        driver->init();
        driver->uninit();
        EXPECT_EQ(quiet.count("[create_scope_logger]"), 0u) << "scopes are off without the property";
    }
    camhal::setProperty("vendor.debug.camera.tpfb.log", "1");
    camhal::LogCapture cap;
    driver->init();
    driver->init();
    std::vector<YuvPlugin::RequestPtr> none;
    driver->abort(none);
    driver->uninit();
    driver->uninit();
    EXPECT_EQ(cap.count("[create_scope_logger] [init] + ", "CaptureFBProvider"), 1u);
    EXPECT_EQ(cap.count("[operator()] [uninit] -", "CaptureFBProvider"), 1u);
    EXPECT_EQ(cap.count("[abort] + "), 1u);
}

}  // namespace
}  // namespace cptest
