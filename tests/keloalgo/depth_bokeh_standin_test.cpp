// The stand-in's dual-camera operations: the depth map (type 104) finds the
// near subject from the shift between the two views, and the bokeh (type 105)
// keeps what the map calls near sharp and blurs the rest. Catches a depth that
// ignores the views, a blur that touches the subject or leaves the background
// alone, and a call without its second input that reports success.
#include <camhal_testing/ImageBuffers.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstring>

#include "kelo3rd/keloalgointerfacefuncs.h"
#include "support/ShotRecords.h"

namespace {

using kelostandin::Op;
using support::shotRecord;

const KeloAlgoOps& ops() { return *keloalgointerfacefuncs::getInstance()->ops; }

uint8_t texture(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t v = (x * 73856093u) ^ (y * 19349663u) ^ (seed * 83492791u);
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    return static_cast<uint8_t>(v);
}

class DualCameraStandinTest : public ::testing::Test {
protected:
    void SetUp() override { kelostandin::reset(); }
    void TearDown() override { kelostandin::reset(); }
};

// Catches a depth map that does not come from the disparity between the views.
TEST_F(DualCameraStandinTest, DepthMapShowsTheShiftedSubjectNearerThanTheBackground) {
    const int W = 160, H = 120, sx0 = 60, sx1 = 100, sy0 = 30, sy1 = 90, shift = 6;
    auto main = camhal::allocImage(NSCam::eImgFmt_NV21, {W, H});
    auto second = camhal::allocImage(NSCam::eImgFmt_NV21, {W, H});
    auto depth = camhal::allocImage(NSCam::eImgFmt_Y8, {80, 60});
    auto inSubject = [&](int x, int y) { return x >= sx0 && x < sx1 && y >= sy0 && y < sy1; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            main->plane(0)[y * main->getBufStridesInBytes(0) + x] =
                inSubject(x, y) ? texture(x / 2, y / 2, 7) : texture(x / 2, y / 2, 1);
            // The second view sees the subject `shift` pixels further left.
            int xs = x + shift;
            bool subj = xs < W && inSubject(xs, y);
            second->plane(0)[y * second->getBufStridesInBytes(0) + x] =
                subj ? texture(xs / 2, y / 2, 7) : texture(x / 2, y / 2, 1);
        }
    VImageInfo2List in{shotRecord(*main), shotRecord(*second)}, out{shotRecord(*depth, 5)};
    ASSERT_EQ(ops().shot_stream_process_v2(&in, &out, KELO_ALGO_DEPTH, nullptr, 0), STATE_OK);
    long near = 0, far = 0, nn = 0, nf = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            int v = depth->plane(0)[y * depth->getBufStridesInBytes(0) + x];
            bool core = x >= sx0 / 2 + 4 && x < sx1 / 2 - 4 && y >= sy0 / 2 + 4 && y < sy1 / 2 - 4;
            bool bg = x < sx0 / 2 - 8 || x >= sx1 / 2 + 8;
            if (core) near += v, ++nn;
            if (bg) far += v, ++nf;
        }
    ASSERT_GT(nn, 0);
    ASSERT_GT(nf, 0);
    EXPECT_GT(near / nn, 150) << "the subject is near";
    EXPECT_LT(far / nf, 40) << "the background is far";
}

// Catches a blur that ignores the map: near pixels must be untouched, far ones smoothed.
TEST_F(DualCameraStandinTest, BokehKeepsTheNearHalfAndBlursTheFarHalf) {
    const int W = 128, H = 64;
    auto main = camhal::allocImage(NSCam::eImgFmt_NV21, {W, H});
    auto depth = camhal::allocImage(NSCam::eImgFmt_Y8, {64, 32});
    auto out = camhal::allocImage(NSCam::eImgFmt_NV21, {W, H});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) main->plane(0)[y * main->getBufStridesInBytes(0) + x] = (x + y) % 2 ? 255 : 0;
    std::memset(main->plane(1), 128, main->getBufSizeInBytes(1));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) depth->plane(0)[y * depth->getBufStridesInBytes(0) + x] = x < 32 ? 255 : 0;
    VImageInfo2List in{shotRecord(*main), shotRecord(*depth, 5)}, outs{shotRecord(*out)};
    ASSERT_EQ(ops().shot_stream_process_v2(&in, &outs, KELO_ALGO_BOKEH, nullptr, 0), STATE_OK);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int o = out->plane(0)[y * out->getBufStridesInBytes(0) + x];
            int i = main->plane(0)[y * main->getBufStridesInBytes(0) + x];
            if (x < 60) {
                ASSERT_EQ(o, i) << x << "," << y;
            } else if (x > 68) {
                ASSERT_TRUE(o > 60 && o < 200) << x << "," << y << " = " << o;
            }
        }
    EXPECT_EQ(out->plane(1)[5], 128);
}

// Catches a dual-camera call that runs (or succeeds) with one input only.
TEST_F(DualCameraStandinTest, OneInputIsAFailureForBothTypes) {
    auto main = camhal::allocImage(NSCam::eImgFmt_NV21, {32, 16});
    auto out = camhal::allocImage(NSCam::eImgFmt_NV21, {32, 16});
    std::memset(out->plane(0), 0x11, out->getBufSizeInBytes(0));
    VImageInfo2List in{shotRecord(*main)}, outs{shotRecord(*out)};
    EXPECT_EQ(ops().shot_stream_process_v2(&in, &outs, KELO_ALGO_DEPTH, nullptr, 0), STATE_FAIL);
    EXPECT_EQ(ops().shot_stream_process_v2(&in, &outs, KELO_ALGO_BOKEH, nullptr, 0), STATE_FAIL);
    EXPECT_EQ(out->plane(0)[0], 0x11);
}

}  // namespace
