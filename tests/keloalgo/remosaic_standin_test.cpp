// The stand-in's reference remosaic (algorithm type 4): a 4-cell plane comes
// out in standard Bayer order, in both sample layouts, with edges that are not
// whole tiles left as they were, and only for type 4.
#include <camhal_testing/ImageBuffers.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstring>

#include "kelo3rd/keloalgointerfacefuncs.h"

namespace {

const KeloAlgoOps& ops() { return *keloalgointerfacefuncs::getInstance()->ops; }

VImageInfo2 rawRecord(const camhal::HostImageBuffer& b) {
    VImageInfo2 r{};
    r.width = b.getImgSize().w;
    r.height = b.getImgSize().h;
    r.stride[0] = static_cast<MINT32>(b.getBufStridesInBytes(0));
    r.scanline[0] = static_cast<MINT32>(b.getBufScanlines(0));
    r.planeSize[0] = r.stride[0] * r.scanline[0];
    r.fd[0] = b.getFD(0);
    r.format = 9;
    return r;
}

// Colour of a 4-cell sample: the 2x2 cell it sits in (0 A, 1 B, 2 C, 3 D).
int quadColour(int x, int y) { return ((y / 2) % 2) * 2 + (x / 2) % 2; }
int bayerColour(int x, int y) { return (y % 2) * 2 + x % 2; }

// Sample value: colour in the top bits, position in the rest, so every sample
// is unique and its colour can be read back.
uint16_t sampleAt(int x, int y, int w) { return static_cast<uint16_t>((quadColour(x, y) << 8) | ((y * w + x) & 0xff)); }

void fill16(camhal::HostImageBuffer& b) {
    const int w = b.getImgSize().w, h = b.getImgSize().h;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(b.plane(0) + y * b.getBufStridesInBytes(0));
        for (int x = 0; x < w; ++x) row[x] = sampleAt(x, y, w);
    }
}

uint16_t at16(camhal::HostImageBuffer& b, int x, int y) {
    return reinterpret_cast<uint16_t*>(b.plane(0) + y * b.getBufStridesInBytes(0))[x];
}

class RemosaicStandinTest : public ::testing::Test {
protected:
    void SetUp() override { kelostandin::reset(); }
    void TearDown() override { kelostandin::reset(); }
    int run(camhal::HostImageBuffer& in, camhal::HostImageBuffer& out, int type = KELO_ALGO_REMOSAIC) {
        VImageInfo2List il{rawRecord(in)}, ol{rawRecord(out)};
        return ops().shot_stream_process_v2(&il, &ol, type, ops().get_algo_params(0), 0);
    }
};

// Catches a rearrangement that leaves the 2x2 cells (or scrambles the samples):
// every output sample has its Bayer colour and every input sample is used once.
TEST_F(RemosaicStandinTest, SixteenBitPlaneBecomesBayerWithEverySampleKept) {
    for (auto size : {NSCam::MSize(16, 8), NSCam::MSize(18, 10)}) {
        auto in = camhal::allocImage(NSCam::eImgFmt_BAYER12_UNPAK, size, 64);
        auto out = camhal::allocImage(NSCam::eImgFmt_BAYER12_UNPAK, size, 48);
        ASSERT_TRUE(in && out);
        fill16(*in);
        ASSERT_EQ(run(*in, *out), STATE_OK);
        const int fullW = size.w & ~3, fullH = size.h & ~3;
        for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x) {
                uint16_t v = at16(*out, x, y);
                if (x < fullW && y < fullH) {
                    EXPECT_EQ(v >> 8, bayerColour(x, y)) << size.w << "x" << size.h << " at " << x << "," << y;
                    // The sample came from the same tile, columns and rows 1 and 2 swapped.
                    int sx = (x & ~3) + (x % 4 == 1 ? 2 : x % 4 == 2 ? 1 : x % 4);
                    int sy = (y & ~3) + (y % 4 == 1 ? 2 : y % 4 == 2 ? 1 : y % 4);
                    EXPECT_EQ(v, sampleAt(sx, sy, size.w));
                } else {
                    EXPECT_EQ(v, sampleAt(x, y, size.w)) << "edge kept at " << x << "," << y;
                }
            }
        EXPECT_NE(std::memcmp(in->plane(0), out->plane(0), 32), 0);
    }
}

// Catches the packed layout being treated as bytes: the low bits travel with
// their sample.
TEST_F(RemosaicStandinTest, PackedTenBitGroupsSwapTheirMiddleSamples) {
    auto in = camhal::allocImage(NSCam::eImgFmt_BAYER10, NSCam::MSize(8, 4));
    auto out = camhal::allocImage(NSCam::eImgFmt_BAYER10, NSCam::MSize(8, 4));
    ASSERT_TRUE(in && out);
    ASSERT_LT(in->getBufStridesInBytes(0), 16u);
    for (int y = 0; y < 4; ++y) {
        uint8_t* row = in->plane(0) + y * in->getBufStridesInBytes(0);
        for (int g = 0; g < 2; ++g) {
            for (int k = 0; k < 4; ++k) row[5 * g + k] = static_cast<uint8_t>(16 * y + 4 * g + k);
            row[5 * g + 4] = 0xE4;  // low bits 0, 1, 2, 3 for samples 0..3
        }
    }
    ASSERT_EQ(run(*in, *out), STATE_OK);
    const int srcRow[4] = {0, 2, 1, 3};
    for (int y = 0; y < 4; ++y) {
        const uint8_t* row = out->plane(0) + y * out->getBufStridesInBytes(0);
        for (int g = 0; g < 2; ++g) {
            const int srcCol[4] = {0, 2, 1, 3};
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(row[5 * g + k], 16 * srcRow[y] + 4 * g + srcCol[k]) << y << "," << g << "," << k;
            EXPECT_EQ(row[5 * g + 4], 0xD8) << "low bits 0, 2, 1, 3";
        }
    }
}

// Catches the rearrangement reaching other algorithm types, and an in-place
// call reading samples it already moved.
TEST_F(RemosaicStandinTest, OnlyTypeFourRearrangesAndInPlaceWorks) {
    auto in = camhal::allocImage(NSCam::eImgFmt_BAYER16_UNPAK, NSCam::MSize(8, 8));
    auto out = camhal::allocImage(NSCam::eImgFmt_BAYER16_UNPAK, NSCam::MSize(8, 8));
    ASSERT_TRUE(in && out);
    fill16(*in);
    ASSERT_EQ(run(*in, *out, KELO_ALGO_MULTIFRAME_RAW), STATE_OK);
    EXPECT_EQ(std::memcmp(in->plane(0), out->plane(0), in->getBufSizeInBytes(0)), 0);

    ASSERT_EQ(run(*in, *in), STATE_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(at16(*in, x, y) >> 8, bayerColour(x, y)) << x << "," << y;
}

// Catches a record whose geometry does not fit being processed anyway.
TEST_F(RemosaicStandinTest, RecordLargerThanItsBufferFails) {
    auto in = camhal::allocImage(NSCam::eImgFmt_BAYER16_UNPAK, NSCam::MSize(8, 8));
    auto out = camhal::allocImage(NSCam::eImgFmt_BAYER16_UNPAK, NSCam::MSize(8, 8));
    ASSERT_TRUE(in && out);
    VImageInfo2List il{rawRecord(*in)}, ol{rawRecord(*out)};
    ol[0].height = 9;
    EXPECT_EQ(ops().shot_stream_process_v2(&il, &ol, KELO_ALGO_REMOSAIC, nullptr, 0), STATE_FAIL);
    ol[0] = rawRecord(*out);
    ol[0].planeSize[0] = 8 * 16 * 64;
    EXPECT_EQ(ops().shot_stream_process_v2(&il, &ol, KELO_ALGO_REMOSAIC, nullptr, 0), STATE_FAIL);
}

}  // namespace
