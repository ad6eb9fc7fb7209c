// What the bokeh writes into the library's block and hands the algorithm:
// orientation, mirror, instance, shot mode, the records of both inputs and
// the output, the engineer-mode bypass and its stickiness, the copy on
// failure, and the logical device taken at negotiate. Catches a wrong field,
// a mode not sign-extended, a bypass that still runs the algorithm (or one
// forgotten by the next request), a lost output on failure, and record lists
// that grow from request to request.
#include "bokeh_fixture.h"
#include "support/BlockPattern.h"

namespace bokehtest {
namespace {

kelostandin::Call lastShot() {
    auto calls = kelostandin::calls(Op::ShotStreamProcessV2);
    return calls.empty() ? kelostandin::Call{} : calls.back();
}

TEST_F(BokehTest, BlockGetsOrientationMirrorInstanceAndSignExtendedMode) {
    struct Row {
        const char* name;
        IMetadata app;
        MINT32 orientation, mirror;
        int64_t shotMode;
    } rows[] = {
        {"bokeh mode", camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x20).i32(ANDROID_JPEG_ORIENTATION, 90)
                           .i32(KELO_CONTROL_MIRROR, 1).build(), 90, 1, kBokehShotMode},
        {"no bokeh bit", camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x1).build(), 270, 0, 0},
        {"engineer 0x08 keeps the mode", camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x20)
                                             .i32(KELO_CONTROL_ENGINEER_MODE, 0x08).build(), 270, 0, kBokehShotMode},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kelostandin::reset();
        BokehFrame f = bokehFrame(row.app);
        EXPECT_EQ(capture(f, &row.app), 0);
        kelostandin::Call c = lastShot();
        ASSERT_TRUE(c.params) << "the algorithm ran";
        EXPECT_EQ(c.paramsAddress, nullptr) << "no block of its own";
        EXPECT_EQ(c.value, KELO_ALGO_BOKEH);
        EXPECT_EQ(c.index, 0);
        EXPECT_EQ(c.params->jpegOrientation, row.orientation);
        EXPECT_EQ(c.params->isMirror, row.mirror);
        EXPECT_EQ(c.params->shotMode, row.shotMode);
        EXPECT_EQ(c.params->pipelineCameraIdShot, 0);
    }
}

TEST_F(BokehTest, RecordsCarryMainDepthAndOutputAndAreClearedPerRequest) {
    for (int i = 0; i < 2; ++i) {
        BokehFrame f = bokehFrame(bokehApp());
        EXPECT_EQ(capture(f), 0);
        kelostandin::Call c = lastShot();
        ASSERT_EQ(c.in2.size(), 2u) << "request " << i;
        ASSERT_EQ(c.out2.size(), 1u) << "request " << i;
        const VImageInfo2& m = c.in2[0];
        EXPECT_EQ(m.width, 64);
        EXPECT_EQ(m.format, 1);
        EXPECT_EQ(m.fd[0], f.main->getFD(0));
        EXPECT_EQ(m.planeSize[1], m.stride[1] * m.scanline[1]);
        EXPECT_GT(m.planeSize[1], 0);
        EXPECT_EQ(m.stride[2], 0);
        const VImageInfo2& d = c.in2[1];
        EXPECT_EQ(d.width, 32);
        EXPECT_EQ(d.format, 5);
        EXPECT_EQ(d.fd[0], f.depth->getFD(0));
        EXPECT_EQ(d.planeSize[1], 0) << "plane 0 only";
        EXPECT_EQ(d.extra, 0);
        EXPECT_EQ(c.out2[0].fd[0], f.out->getFD(0));
        EXPECT_EQ(c.out2[0].format, 1);
    }
}

TEST_F(BokehTest, EngineerCalibrationBypassesTheAlgorithmAndStaysUntilChanged) {
    IMetadata eng = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x20).i32(KELO_CONTROL_ENGINEER_MODE, 0x01).build();
    BokehFrame f = bokehFrame(eng, 0x55);
    const std::vector<uint8_t> main = pixels(*f.main);
    camhal::LogCapture log;
    EXPECT_EQ(capture(f, &eng), 0);
    EXPECT_TRUE(log.contains("processFrame: bypass in engcalib mode!"));
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
    EXPECT_EQ(pixels(*f.out), main) << "the output is the main image";
    EXPECT_EQ(pixels(*f.main), main) << "the main image is left as it was";
    EXPECT_EQ(support::libraryBlock(0)->shotMode, 0);

    // A later request without the tag keeps the engineer mode.
    BokehFrame g = bokehFrame(bokehApp(), 0x66);
    EXPECT_EQ(capture(g), 0);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
    EXPECT_TRUE(support::samePixels(*g.out, *g.main));

    // One that sets it to 0 runs the algorithm again.
    IMetadata off = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x20).i32(KELO_CONTROL_ENGINEER_MODE, 0).build();
    BokehFrame h = bokehFrame(off);
    EXPECT_EQ(capture(h, &off), 0);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 1u);
    EXPECT_EQ(support::libraryBlock(0)->shotMode, kBokehShotMode);
}

// Catches a status other than 1 taken as a failure (a test with != 0, or
// with < 0 or > 1), and a failure copy made the wrong way round (the output
// compared with a saved copy of the main image, which stays as it was): only
// 1 delivers the main image; 0, 2 and -1 deliver the blurred one.
TEST_F(BokehTest, OnlyStatusOneDeliversTheMainImage) {
    struct Row {
        int status;
        bool failureCopy;
    } rows[] = {{0, false}, {2, false}, {-1, false}, {1, true}};
    std::vector<uint8_t> blurred;  // the output of a status-0 run
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "status " << row.status);
        kelostandin::reset();
        if (row.status != 0) kelostandin::scriptStatus(Op::ShotStreamProcessV2, row.status);
        BokehFrame f = bokehFrame(bokehApp());
        blurrableScene(f);
        const std::vector<uint8_t> main = pixels(*f.main);
        camhal::LogCapture log;
        EXPECT_EQ(capture(f), 0);
        EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 1u);
        EXPECT_EQ(pixels(*f.main), main) << "the main image is left as it was";
        if (row.status == 0) blurred = pixels(*f.out);
        EXPECT_NE(blurred, main) << "the blur shows";
        EXPECT_EQ(pixels(*f.out), row.failureCopy ? main : blurred);
        EXPECT_EQ(log.contains("processFrame: shot_stream_process_v2 STATE_FAIL!"), row.failureCopy);
    }
}

// Catches a field the bokeh leaves unwritten, writes only when its tag is
// present, or a byte written outside its four fields: the library's block is
// pre-filled with a pattern, and at the algorithm call it must be that
// pattern but for orientation, mirror, shot mode and instance.
TEST_F(BokehTest, OnlyItsFourFieldsOfTheLibraryBlockAreWritten) {
    struct Row {
        const char* name;
        IMetadata app;
        MINT32 orientation, mirror;
        int64_t shotMode;
    } rows[] = {
        {"every control", camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x20).i32(ANDROID_JPEG_ORIENTATION, 90)
                              .i32(KELO_CONTROL_MIRROR, 1).build(), 90, 1, kBokehShotMode},
        {"no control", camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x1).build(), 270, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kelostandin::reset();
        support::fillPattern(support::libraryBlock(0));
        BokehFrame f = bokehFrame(row.app);
        EXPECT_EQ(capture(f, &row.app), 0);
        kelostandin::Call c = lastShot();
        ASSERT_TRUE(c.params);
        auto want = support::patternBlock();
        want->jpegOrientation = row.orientation;
        want->isMirror = row.mirror;
        want->shotMode = row.shotMode;
        want->pipelineCameraIdShot = 0;
        EXPECT_EQ(support::blockDifferences(*want, *c.params), "") << "offset+length of the bytes that differ";
    }
}

TEST_F(BokehTest, LogicalDeviceIsTheOneOfTheLastNegotiation) {
    StereoSettingProvider::__logicalDeviceID = support::kDualFront;
    BokehFrame f = bokehFrame(bokehApp());
    negotiated(nullptr);
    StereoSettingProvider::__logicalDeviceID = support::kDualBack;  // changed after negotiate
    EXPECT_EQ(bokeh().process(f.req), 0);
    EXPECT_EQ(lastShot().index, 1) << "front device: instance 1";
    EXPECT_EQ(support::libraryBlock(1)->pipelineCameraIdShot, 1);

    // A device without static characteristics leaves the instance as it was.
    StereoSettingProvider::__logicalDeviceID = 42;
    camhal::LogCapture log;
    BokehFrame g = bokehFrame(bokehApp());
    EXPECT_EQ(capture(g), 0);
    EXPECT_TRUE(log.contains("dualshot pMetadataProvider.get() == NULL, mLogicDeviceId: 42"));
    EXPECT_EQ(lastShot().index, 1);
}

TEST_F(BokehTest, OutputIsTheBlurredMainImage) {
    BokehFrame f = bokehFrame(bokehApp());
    blurrableScene(f);
    EXPECT_EQ(capture(f), 0);
    // The near left half is kept, the far right half smoothed.
    const size_t s = f.out->getBufStridesInBytes(0);
    EXPECT_EQ(f.out->plane(0)[10 * s + 3], f.main->plane(0)[10 * s + 3]);
    int o = f.out->plane(0)[10 * s + 60];
    EXPECT_TRUE(o > 40 && o < 220) << o;
}

}  // namespace
}  // namespace bokehtest
