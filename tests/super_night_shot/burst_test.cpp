// Whole night bursts through the HAL's order. Faults caught: batches run on
// the wrong frames or not at all, raw14 and front-grab metadata on the wrong
// frames, output format or colour order wrong, requests completed twice, out
// of order or as a success when frames never reached the algorithm, and state
// of an aborted burst reaching the next one.
#include "sns_fixture.h"

#include <kelo_standin/RawSamples.h>

namespace snstest {
namespace {

// A row holds the planned burst length, the raw14 control, the frame indexes expected in each
// algorithm call, and the status that every request of the burst must complete with.
struct BatchCase {
    MINT32 frames;
    MINT32 raw14;
    std::vector<std::vector<int>> batches;
    MERROR status;
};

class NightBatches : public SnsTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(NightBatches, TheBatchRuleRunsTheseFrames) {
    const BatchCase c = GetParam();
    // The plan is scripted before negotiate, because the burst length is settled there.
    scriptPlan(c.frames);
    auto d = driver();
    d.appControl = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, kNightMode).i32(KELO_CONTROL_RAW14_CAPTURE, c.raw14).build();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    EXPECT_EQ(batchFrames(d), c.batches);
    for (const auto& call : kelostandin::calls(Op::ShotStreamProcessV2)) {
        EXPECT_EQ(call.value, 101);
        EXPECT_EQ(call.index, 0);
        ASSERT_EQ(call.out2.size(), 1u);
        // The output format sent to the algorithm depends on raw14, while the inputs have the same
        // format in both kinds of burst.
        EXPECT_EQ(call.out2[0].format, c.raw14 ? 17 : 9);
        for (const auto& r : call.in2) EXPECT_EQ(r.format, 6);
    }
    auto done = d.completed();
    ASSERT_EQ(done.size(), static_cast<size_t>(c.frames));
    for (int i = 0; i < c.frames; ++i) {
        // Requests must complete in frame order, and they share one status: in the 8-frame row,
        // frames 0 to 6 did run in a batch but still complete with BAD_VALUE because frame 7 did
        // not.
        EXPECT_EQ(d.indexOf(done[static_cast<size_t>(i)].first), i);
        EXPECT_EQ(done[static_cast<size_t>(i)].second, c.status);
    }
    // Checked for the failing rows too: a burst that ends in an error must also give back its
    // buffers.
    EXPECT_EQ(d.outstandingBuffers(), 0);
}

// The plain bursts of 13 and 16 frames run as 7, then 5, then single frames: 16 = 7 + 5 + 1 + 1 +
// 1 + 1. The raw14 burst of 10 runs as 7 + 3, where a plain burst of the same length stops after
// the first 7.
INSTANTIATE_TEST_SUITE_P(
    Rule, NightBatches,
    ::testing::Values(BatchCase{16, 0, {{0, 1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11}, {12}, {13}, {14}, {15}}, 0},
                      BatchCase{10, 1, {{0, 1, 2, 3, 4, 5, 6}, {7, 8, 9}}, 0},
                      BatchCase{7, 0, {{0, 1, 2, 3, 4, 5, 6}}, 0},
                      // frame 7 is collected but reaches no batch: not a success
                      BatchCase{8, 0, {{0, 1, 2, 3, 4, 5, 6}}, android::BAD_VALUE},
                      // a plain 10-frame burst: frames 7-9 reach no batch
                      BatchCase{10, 0, {{0, 1, 2, 3, 4, 5, 6}}, android::BAD_VALUE},
                      BatchCase{13, 0, {{0, 1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11}, {12}}, 0}));

TEST_F(SnsTest, Raw14BurstCarriesBitDepthMetadataAndTheRaw14Output) {
    auto d = driver();
    d.appControl = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, kNightMode).i32(KELO_CONTROL_RAW14_CAPTURE, 1).build();
    ASSERT_EQ(d.negotiate(), 0);
    // Only the output changes to the 14-bit format. The input stays at 10 bits.
    EXPECT_EQ(d.frame(0).sel.mOBufferFull.getFormats(), std::vector<MINT>{eImgFmt_BAYER14_UNPAK});
    EXPECT_EQ(d.frame(0).sel.mIBufferFull.getFormats(), std::vector<MINT>{eImgFmt_BAYER10});
    for (int i = 0; i < d.count(); ++i) {
        MINT32 v = 0;
        // The value is compared only if the tag was found, so a missing tag fails here and cannot
        // pass on what the previous lookup left in v.
        EXPECT_TRUE(item<MINT32>(halAdded(d, i), MTK_ISP_LTM_BIT_MODE, v) && v == 14);
        EXPECT_TRUE(item<MINT32>(halAdded(d, i), MTK_KELO_RAW14_FLAG, v) && v == 1);
        EXPECT_TRUE(item<MINT32>(halAdded(d, i), MTK_KELO_SUPER_NIGHT_ON, v) && v == 1);
        EXPECT_TRUE(item<MINT32>(halAdded(d, i), MTK_KELO_RAW_CAPTURE_TYPE, v) && v == 1);
        EXPECT_TRUE(item<MINT32>(halAdded(d, i), MTK_3A_ISP_BYPASS_LCE, v) && v == 1);
        MUINT8 b = 0;
        EXPECT_TRUE(item<MUINT8>(halAdded(d, i), HAL_PRIVATE_FLAG_0, b) && b == 1);
        EXPECT_TRUE(item<MUINT8>(halAdded(d, i), HAL_PRIVATE_FLAG_1, b) && b == 1);
    }
    // The HAL carries the additions into the frames' own HAL metadata.
    EXPECT_EQ(d.frame(9).hal->meta()->entryFor(MTK_ISP_LTM_BIT_MODE).itemAt(0, Type2Type<MINT32>()), 14);
    d.run();
    // The output's colour order follows the sensor's filter (GRBG).
    EXPECT_EQ(d.frame(0).output->image()->getColorArrange(), ChiKeloAlgoNode::convertBayerFilter2SensorFormatOrder(1));
}

// The same controls as the back camera's raw14 burst, but the front camera ignores the raw14
// request: 16-bit output, no bit depth tag and the plain output format for the algorithm.
TEST_F(SnsTest, Raw14OnTheFrontCameraIsAPlainBurst) {
    scriptPlan(7);
    auto d = driver(kFront);
    d.appControl = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, kNightMode).i32(KELO_CONTROL_RAW14_CAPTURE, 1).build();
    ASSERT_EQ(d.negotiate(), 0);
    EXPECT_EQ(d.frame(0).sel.mOBufferFull.getFormats(), std::vector<MINT>{eImgFmt_BAYER16_UNPAK});
    MINT32 v = 0;
    EXPECT_FALSE(item<MINT32>(halAdded(d, 0), MTK_ISP_LTM_BIT_MODE, v));
    d.run();
    ASSERT_FALSE(kelostandin::calls(Op::ShotStreamProcessV2).empty());
    EXPECT_EQ(kelostandin::calls(Op::ShotStreamProcessV2)[0].out2[0].format, 9);
    EXPECT_EQ(kelostandin::calls(Op::ShotStreamProcessV2)[0].index, 1);  // the front instance
}

TEST_F(SnsTest, FrontGrabSendsNoCompensationOnTheFirstSevenFrames) {
    camhal::setProperty("vendor.debug.camera.sns.frontgrab.enable", "1");
    // The provider is built again after the property is set, so that the setting is in place when
    // it is constructed.
    makeProvider();
    scriptPlan(12);
    auto d = driver(kFront);
    ASSERT_EQ(d.negotiate(), 0);
    EXPECT_TRUE(sns().useFrontGrab());
    MINT32 comp = 0;
    // Frames 0 to 6 must lack the tag altogether, not carry a zero. Frame 7 is the first to have
    // it.
    for (int i = 0; i <= 6; ++i) EXPECT_FALSE(item<MINT32>(appAdded(d, i), ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, comp));
    EXPECT_TRUE(item<MINT32>(appAdded(d, 7), ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, comp));
    EXPECT_EQ(comp, 3);
    // The plan never asks for delayed frames: negotiate plans without front grab.
    for (const auto& c : camhal::hal3ACalls()) EXPECT_NE(c.cmd, static_cast<MUINT32>(NS3Av3::E3ACtrl_GetDelayedFrameCount));
}

TEST_F(SnsTest, OnlyTheFirstFrameAsksForTheOutput) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    EXPECT_TRUE(d.frame(0).sel.mOBufferFull.getRequired());
    EXPECT_TRUE(d.frame(0).sel.mOMetadataApp.getRequired());
    // The later frames must still ask for their input image and dynamic metadata, since they only
    // feed the merge and their result goes to frame 0's output.
    for (int i = 1; i < d.count(); ++i) {
        EXPECT_FALSE(d.frame(i).sel.mOBufferFull.getRequired());
        EXPECT_FALSE(d.frame(i).sel.mOMetadataHal.getRequired());
        EXPECT_TRUE(d.frame(i).sel.mIBufferFull.getRequired());
        EXPECT_TRUE(d.frame(i).sel.mIMetadataDynamic.getRequired());
    }
}

TEST_F(SnsTest, LastCallWithoutCallbackStillCompletesEveryRequestOnce) {
    scriptPlan(7);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    camhal::BurstDriver::RunOptions o;
    // Frame 6 is the last of the seven, the one whose arrival finishes the burst, so completion
    // cannot depend on the callback passed with that call.
    o.noCallback = {6};
    d.run(o);
    EXPECT_EQ(d.completed().size(), 7u);
}

TEST_F(SnsTest, AMissingFrameIsNotASuccessAndTheOutputIsTheFirstInput) {
    scriptPlan(7);
    auto d = driver();
    // Each frame's first byte marks its index, 0x40 for frame 0 and 0x41 for frame 1, so the
    // output shows which input it was copied from.
    d.fillInput = [](int i, camhal::HostImageBuffer& img) { img.plane(0)[0] = static_cast<uint8_t>(0x40 + i); };
    ASSERT_EQ(d.negotiate(), 0);
    camhal::BurstDriver::RunOptions o;
    o.drop = {2};
    d.run(o);
    // With frame 2 gone the first batch is incomplete, so the algorithm is not called at all, and
    // even the six frames that did arrive complete with BAD_VALUE.
    EXPECT_TRUE(kelostandin::calls(Op::ShotStreamProcessV2).empty());
    for (auto& c : d.completed()) EXPECT_EQ(c.second, android::BAD_VALUE);
    auto& out = static_cast<camhal::HostImageBuffer&>(*d.frame(0).output->image());
    EXPECT_EQ(out.plane(0)[0], 0x40);
}

// Two bursts are cut short at different points, then a full one must run as if they had not
// happened. Each has its own driver, so the counts of one do not mix with the next.
TEST_F(SnsTest, AbortAndUninitMidBurstThenTheNextBurstRunsClean) {
    {
        auto d = driver();
        camhal::BurstDriver::RunOptions o;
        ASSERT_EQ(d.negotiate(), 0);
        o.abortAfter = 3;
        o.abortFrames = {1};
        o.uninitAfter = 3;
        d.run(o);
        // The option is a frame index, so stopping after 3 means frames 0 to 3 were handed over.
        // All four come back as aborted, though the abort names only frame 1, and none as
        // completed.
        EXPECT_EQ(d.aborted().size(), 4u);
        EXPECT_TRUE(d.completed().empty());
        EXPECT_EQ(d.outstandingBuffers(), 0);
    }
    {
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        camhal::BurstDriver::RunOptions o;
        // Index 8 lies beyond the seven frames of a first batch, so the burst is cut while it is
        // collecting further frames. All nine requests must come back as aborted.
        o.uninitAfter = 8;
        d.run(o);
        EXPECT_EQ(d.aborted().size(), 9u);
        EXPECT_EQ(d.outstandingBuffers(), 0);
    }
    // Drops the calls recorded for the two cut bursts, so batchFrames sees only the last one. The
    // plan is scripted after this, so that the reset cannot discard it.
    kelostandin::reset();
    scriptPlan(7);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    EXPECT_EQ(batchFrames(d), (std::vector<std::vector<int>>{{0, 1, 2, 3, 4, 5, 6}}));
    for (auto& c : d.completed()) EXPECT_EQ(c.second, 0);
}

// The algorithm's merge reaches the output: a flat scene's noise drops.
TEST_F(SnsTest, TheBurstsOutputIsTheAverageOfItsFrames) {
    scriptPlan(7);
    auto d = driver();
    d.fillInput = [](int i, camhal::HostImageBuffer& img) {
        // Rows are addressed by stride, not by width, because a row can be longer than its pixels.
        // The sample packing is worked out from the same two numbers.
        const size_t stride = img.getBufStridesInBytes(0);
        for (size_t y = 0; y < img.getBufScanlines(0); ++y)
            for (size_t x = 0; x < static_cast<size_t>(img.getImgSize().w); ++x)
                kelostandin::setRawSample(img.plane(0) + y * stride,
                                          kelostandin::rawPacking(stride, static_cast<size_t>(img.getImgSize().w)), x,
                                          100u + 10u * static_cast<uint32_t>(i));
    };
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    // The merged image is delivered through the first frame's request, the only one that asks for
    // an output.
    auto& out = static_cast<camhal::HostImageBuffer&>(*d.frame(0).output->image());
    EXPECT_EQ(out.plane(0)[0] | (out.plane(0)[1] << 8), 130);  // (100 + ... + 160) / 7, 16-bit samples
}

}  // namespace
}  // namespace snstest
