// The stand-in's raw burst merge (type 101): the average of every frame of a
// burst delivered in several batches, in the output's sample layout. A merge
// that forgot earlier batches, mixed two bursts or misread packed samples
// would make the night output look merged when it is not.
#include <camhal_testing/ImageBuffers.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>
#include <kelo_standin/RawSamples.h>

#include <functional>
#include <memory>
#include <vector>

#include "keloalgo/ImageInfo2.h"
#include "kelo3rd/keloalgointerfacefuncs.h"

namespace {

using kelostandin::RawPacking;

const NSCam::MSize kSize{8, 4};

std::shared_ptr<camhal::HostImageBuffer> rawFrame(uint32_t base) {
    auto img = camhal::allocImage(NSCam::eImgFmt_BAYER10, kSize);
    const RawPacking k = kelostandin::rawPacking(img->getBufStridesInBytes(0), static_cast<size_t>(kSize.w));
    for (int y = 0; y < kSize.h; ++y)
        for (int x = 0; x < kSize.w; ++x)
            kelostandin::setRawSample(img->plane(0) + y * img->getBufStridesInBytes(0), k, static_cast<size_t>(x),
                                      base + static_cast<uint32_t>(x + y));
    return img;
}

uint32_t outSample(camhal::HostImageBuffer& out, int x, int y) {
    const RawPacking k = kelostandin::rawPacking(out.getBufStridesInBytes(0), static_cast<size_t>(kSize.w));
    return kelostandin::rawSample(out.plane(0) + static_cast<size_t>(y) * out.getBufStridesInBytes(0), k,
                                  static_cast<size_t>(x));
}

// The records of a merge call; `edit` may change them before the call.
int shot(const std::vector<std::shared_ptr<camhal::HostImageBuffer>>& in, camhal::HostImageBuffer& out,
         CameraAlgoParams* params, const std::function<void(VImageInfo2List&, VImageInfo2List&)>& edit = {}) {
    VImageInfo2List li, lo;
    for (auto& f : in) li.push_back(kelo::imageInfo2(f.get(), 6, 1));
    lo.push_back(kelo::imageInfo2(&out, 9, 1));
    if (edit) edit(li, lo);
    return keloalgointerfacefuncs::getInstance()->ops->shot_stream_process_v2(&li, &lo, 101, params, 0);
}

}  // namespace

TEST(RawMerge, PackedSamplesRoundTrip) {
    std::vector<uint8_t> row(10, 0);
    for (uint32_t v : {0u, 1u, 513u, 1023u})
        for (size_t x = 0; x < 8; ++x) {
            kelostandin::setRawSample(row.data(), RawPacking::Packed10, x, v + static_cast<uint32_t>(x));
            EXPECT_EQ(kelostandin::rawSample(row.data(), RawPacking::Packed10, x),
                      std::min(1023u, v + static_cast<uint32_t>(x)));
        }
}

// Every sample of a row is written and read back within the row's stride:
// the bytes after it (the next row, or the end of the plane) keep their
// pattern. The tightest strides of 10-bit rows whose width is not a multiple
// of four cannot hold the last group of five bytes.
TEST(RawMerge, SamplesStayWithinTheirRowsStride) {
    struct Case {
        size_t stride, width;
    };
    const Case cases[] = {{7, 5}, {8, 6}, {9, 7}, {2, 1}, {10, 8}, {10, 5}, {13, 9}, {15, 9}, {16, 8}, {5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stride " << c.stride << ", width " << c.width);
        const RawPacking k = kelostandin::rawPacking(c.stride, c.width);
        ASSERT_LE(kelostandin::rawRowBytes(k, c.width), c.stride);
        std::vector<uint8_t> row(c.stride + 8, 0xa5);
        for (size_t x = 0; x < c.width; ++x)
            kelostandin::setRawSample(row.data(), k, x, static_cast<uint32_t>((x * 37 + 5) & 0xff));
        for (size_t x = 0; x < c.width; ++x)
            EXPECT_EQ(kelostandin::rawSample(row.data(), k, x), (x * 37 + 5) & 0xff) << "sample " << x;
        for (size_t i = c.stride; i < row.size(); ++i) EXPECT_EQ(row[i], 0xa5) << "byte " << i << " past the stride";
    }
    EXPECT_EQ(kelostandin::rawPacking(10, 8), RawPacking::Packed10);
}

// A record whose stride is under one byte a sample is refused, not read past
// its rows.
TEST(RawMerge, RecordTooNarrowForItsWidthIsRefused) {
    kelostandin::reset();
    auto in = rawFrame(100);
    auto out = camhal::allocImage(NSCam::eImgFmt_BAYER16_UNPAK, kSize);
    auto params = CameraAlgoParams::create();
    const int narrow = kSize.w - 1;
    EXPECT_NE(shot({in}, *out, params.get(), [&](VImageInfo2List& li, VImageInfo2List&) { li[0].stride[0] = narrow; }),
              STATE_OK);
    EXPECT_NE(shot({in}, *out, params.get(), [&](VImageInfo2List&, VImageInfo2List& lo) { lo[0].stride[0] = narrow; }),
              STATE_OK);
}

TEST(RawMerge, BatchesOfOneBurstAverageEveryFrameSoFar) {
    kelostandin::reset();
    auto out = camhal::allocImage(NSCam::eImgFmt_BAYER16_UNPAK, kSize);
    auto params = CameraAlgoParams::create();
    params->multiFrameCount = 4;
    ASSERT_EQ(shot({rawFrame(100), rawFrame(200), rawFrame(300)}, *out, params.get()), STATE_OK);
    EXPECT_EQ(outSample(*out, 0, 0), 200u);
    EXPECT_EQ(outSample(*out, 3, 2), 205u);
    ASSERT_EQ(shot({rawFrame(800)}, *out, params.get()), STATE_OK);
    EXPECT_EQ(outSample(*out, 0, 0), 350u);  // (100 + 200 + 300 + 800) / 4
    // The burst held its four frames: the next call starts a new one.
    ASSERT_EQ(shot({rawFrame(40)}, *out, params.get()), STATE_OK);
    EXPECT_EQ(outSample(*out, 0, 0), 40u);
    // Another output buffer is another burst.
    auto out2 = camhal::allocImage(NSCam::eImgFmt_BAYER16_UNPAK, kSize);
    ASSERT_EQ(shot({rawFrame(60)}, *out2, params.get()), STATE_OK);
    EXPECT_EQ(outSample(*out2, 1, 1), 62u);
}
