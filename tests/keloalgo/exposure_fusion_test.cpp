// The stand-in's exposure fusion (shot type 103). Catches a merge that is not
// an average for equal exposures, that loses the shadows or the highlights of
// an HDR bracket, takes chroma from the wrong frame, writes outside the common
// area or the planes, or writes anything when a record is unusable.
#include <camhal_testing/ImageBuffers.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "keloalgo/ImageInfo2.h"
#include "kelo3rd/keloalgointerfacefuncs.h"

namespace {

using camhal::HostImageBuffer;
using Image = std::shared_ptr<HostImageBuffer>;

const KeloAlgoOps& ops() { return *keloalgointerfacefuncs::getInstance()->ops; }

VImageInfo2 record(const HostImageBuffer& b) { return kelo::imageInfo2(&b, 1, 2); }

uint8_t& at(const Image& b, size_t plane, int x, int y) {
    return b->plane(plane)[static_cast<size_t>(y) * b->getBufStridesInBytes(plane) + x];
}

int fuse(const std::vector<Image>& in, const Image& out) {
    VImageInfo2List ri, ro{record(*out)};
    for (const Image& b : in) ri.push_back(record(*b));
    return ops().shot_stream_process_v2(&ri, &ro, KELO_ALGO_MULTIFRAME_YUV, nullptr, 0);
}

class ExposureFusionTest : public ::testing::Test {
protected:
    void SetUp() override { kelostandin::reset(); }
    void TearDown() override { kelostandin::reset(); }
};

// Equal exposures: the exact rounded average of every pixel, whatever the
// strides, for 1, 3 and 6 frames; chroma of frame N / 2.
TEST_F(ExposureFusionTest, EqualExposuresGiveTheirAverageAndTheMiddleChroma) {
    const int W = 37, H = 10;  // odd width: chroma rows of 38 bytes
    for (size_t n : {1u, 3u, 6u}) {
        std::mt19937 rng(7);
        std::vector<Image> in;
        for (size_t k = 0; k < n; ++k) {
            in.push_back(camhal::allocImage(NSCam::eImgFmt_NV21, {W, H}, 40 + 8 * k, H + k));
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    at(in[k], 0, x, y) = static_cast<uint8_t>(100 + x + (rng() % 5));
            std::memset(in[k]->plane(1), static_cast<int>(10 + k), in[k]->getBufSizeInBytes(1));
        }
        auto out = camhal::allocImage(NSCam::eImgFmt_NV21, {W, H}, 64);
        std::memset(out->plane(0), 0xEE, out->totalBytes());
        ASSERT_EQ(fuse(in, out), STATE_OK) << n;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                unsigned sum = 0;
                for (auto& f : in) sum += at(f, 0, x, y);
                ASSERT_EQ(at(out, 0, x, y), (sum + n / 2) / n) << n << " " << x << "," << y;
            }
        for (int y = 0; y < H / 2; ++y)
            for (int x = 0; x < W + 1; ++x)
                ASSERT_EQ(at(out, 1, x, y), 10 + n / 2) << n << " " << x << "," << y;
        EXPECT_EQ(at(out, 0, W, 0), 0xEE) << "padding past the width";
        EXPECT_EQ(at(out, 1, W + 1, 0), 0xEE) << "padding past the chroma row";
    }
}

// A scene whose radiance spans 64:1 with a faint texture everywhere, taken at
// three exposures that each clip one end: the fused luma keeps the texture in
// the shadows (where the short frame is black) and in the window (where the
// long frame is white), and the fused range lies inside what 8 bits hold.
TEST_F(ExposureFusionTest, HdrBracketKeepsDetailInShadowsAndHighlights) {
    const int W = 64, H = 16;
    auto radiance = [&](int x, int y) {
        double base = x < W / 2 ? 0.02 : 1.28;  // deep shadow | bright window
        return base * (1.0 + 0.5 * ((x + y) % 2));
    };
    std::vector<Image> in;
    for (double gain : {50.0, 200.0, 1600.0}) {  // short, middle, long
        in.push_back(camhal::allocImage(NSCam::eImgFmt_NV21, {W, H}));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                at(in.back(), 0, x, y) =
                    static_cast<uint8_t>(std::min(255.0, std::round(gain * radiance(x, y))));
    }
    auto out = camhal::allocImage(NSCam::eImgFmt_NV21, {W, H});
    ASSERT_EQ(fuse(in, out), STATE_OK);
    auto contrast = [&](const Image& b, int x0) {
        return std::abs(int(at(b, 0, x0, 4)) - int(at(b, 0, x0 + 1, 4)));
    };
    const int shadow = 8, window = W - 8;
    // The middle frame: shadows nearly black, window clipped flat.
    EXPECT_LE(contrast(in[1], shadow), 2);
    EXPECT_EQ(contrast(in[1], window), 0);
    EXPECT_EQ(at(in[2], 0, window, 4), 255);
    // The fusion: clear texture on both sides, shadows lifted, window below white.
    EXPECT_GE(contrast(out, shadow), 10);
    EXPECT_GE(contrast(out, window), 10);
    EXPECT_GE(at(out, 0, shadow, 4), 4 * at(in[1], 0, shadow, 4));
    EXPECT_LT(at(out, 0, window, 4), 200);
    EXPECT_LT(at(out, 0, shadow, 4), at(out, 0, window, 4));
}

// In place (the output is the first input) gives what a separate output gets.
TEST_F(ExposureFusionTest, OutputMayBeOneOfTheInputs) {
    const int W = 16, H = 8;
    std::vector<Image> in, again;
    for (int k = 0; k < 3; ++k) {
        in.push_back(camhal::allocImage(NSCam::eImgFmt_NV21, {W, H}));
        again.push_back(camhal::allocImage(NSCam::eImgFmt_NV21, {W, H}));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                at(in[k], 0, x, y) = at(again[k], 0, x, y) = static_cast<uint8_t>(20 + 90 * k + x);
    }
    auto out = camhal::allocImage(NSCam::eImgFmt_NV21, {W, H});
    ASSERT_EQ(fuse(again, out), STATE_OK);
    ASSERT_EQ(fuse(in, in[0]), STATE_OK);
    EXPECT_EQ(std::memcmp(in[0]->plane(0), out->plane(0), in[0]->getBufSizeInBytes(0)), 0);
}

// Records of different sizes meet in their common area; pixels outside it and
// the output's own extra rows stay as they were. An unusable record fails the
// call before anything is written.
TEST_F(ExposureFusionTest, CommonAreaOnlyAndNothingWrittenOnABadRecord) {
    auto a = camhal::allocImage(NSCam::eImgFmt_NV21, {20, 8});
    auto b = camhal::allocImage(NSCam::eImgFmt_NV21, {12, 6});
    std::memset(a->plane(0), 84, a->getBufSizeInBytes(0));
    std::memset(b->plane(0), 85, b->getBufSizeInBytes(0));  // one exposure: the average
    auto out = camhal::allocImage(NSCam::eImgFmt_NV21, {20, 8});
    std::memset(out->plane(0), 1, out->totalBytes());
    ASSERT_EQ(fuse({a, b}, out), STATE_OK);
    EXPECT_EQ(at(out, 0, 11, 5), 85);
    EXPECT_EQ(at(out, 0, 12, 5), 1);
    EXPECT_EQ(at(out, 0, 0, 6), 1);
    EXPECT_EQ(at(out, 1, 11, 2), 0) << "chroma of b (index 1), 3 rows";
    EXPECT_EQ(at(out, 1, 12, 2), 1);
    EXPECT_EQ(at(out, 1, 0, 3), 1);

    std::memset(out->plane(0), 1, out->totalBytes());
    const auto bad = [&](void (*spoil)(VImageInfo2&)) {
        VImageInfo2List ri{record(*a), record(*b)}, ro{record(*out)};
        spoil(ri[1]);
        return ops().shot_stream_process_v2(&ri, &ro, KELO_ALGO_MULTIFRAME_YUV, nullptr, 0);
    };
    EXPECT_EQ(bad([](VImageInfo2& r) { r.planeSize[0] = 1 << 30; }), STATE_FAIL);
    EXPECT_EQ(bad([](VImageInfo2& r) { r.fd[0] = 0; }), STATE_FAIL);
    EXPECT_EQ(bad([](VImageInfo2& r) { r.width = 0; }), STATE_FAIL);
    EXPECT_EQ(bad([](VImageInfo2& r) { r.planeSize[1] = 1 << 30; }), STATE_FAIL);
    for (size_t i = 0; i < out->totalBytes(); ++i) ASSERT_EQ(out->plane(0)[i], 1) << i;
}

// Only type 103 fuses: another shot type still copies the first input.
TEST_F(ExposureFusionTest, OtherShotTypesStillCopyTheFirstInput) {
    auto a = camhal::allocImage(NSCam::eImgFmt_NV21, {8, 4});
    auto b = camhal::allocImage(NSCam::eImgFmt_NV21, {8, 4});
    std::memset(a->plane(0), 40, a->getBufSizeInBytes(0));
    std::memset(b->plane(0), 41, b->getBufSizeInBytes(0));
    auto out = camhal::allocImage(NSCam::eImgFmt_NV21, {8, 4});
    VImageInfo2List ri{record(*a), record(*b)}, ro{record(*out)};
    ASSERT_EQ(ops().shot_stream_process_v2(&ri, &ro, KELO_ALGO_CAPTURE_FB, nullptr, 0), STATE_OK);
    EXPECT_EQ(at(out, 0, 3, 3), 40);
    ASSERT_EQ(fuse({a, b}, out), STATE_OK);
    EXPECT_EQ(at(out, 0, 3, 3), 41);  // (40 + 41 + 1) / 2
}

}  // namespace

namespace {

// An idle call of type 103 answers 0 and leaves the output alone; a scripted
// failure still fails; the next call fuses again.
TEST_F(ExposureFusionTest, IdleCallsLeaveTheOutputAlone) {
    auto a = camhal::allocImage(NSCam::eImgFmt_NV21, {8, 4});
    std::memset(a->plane(0), 40, a->getBufSizeInBytes(0));
    auto out = camhal::allocImage(NSCam::eImgFmt_NV21, {8, 4});
    kelostandin::scriptIdle(kelostandin::Op::ShotStreamProcessV2, 1);
    EXPECT_EQ(fuse({a}, out), STATE_OK);
    EXPECT_EQ(at(out, 0, 0, 0), 0);
    kelostandin::scriptStatus(kelostandin::Op::ShotStreamProcessV2, STATE_FAIL, 1);
    EXPECT_EQ(fuse({a}, out), STATE_FAIL);
    EXPECT_EQ(at(out, 0, 0, 0), 0);
    EXPECT_EQ(fuse({a}, out), STATE_OK);
    EXPECT_EQ(at(out, 0, 0, 0), 40);
}

}  // namespace
