// Photographs as scenes: decoding, fitting to a frame, the sensor's mosaic
// and the faces' forms. Catches a damaged file taken for a picture, a fit that
// stretches or shifts the picture, chroma in NV12 order, a mosaic in the wrong
// colour order, a lost mapping back onto the picture, and landmarks put into
// the wrong per-face arrays of the face records.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "PngWriter.h"
#include "SceneFile.h"
#include "SceneFit.h"
#include "SceneInput.h"

namespace {

using camsim::Box;
using camsim::PictureRegion;
using camsim::RgbImage;

std::string tempPath(const std::string& name) { return ::testing::TempDir() + "scene_test_" + name; }

RgbImage pattern(int w, int h) {
    RgbImage p;
    p.width = w;
    p.height = h;
    p.rgb.resize(static_cast<size_t>(w) * h * 3);
    // 37 and 251 share no factor, so the bytes repeat only after 251 steps. Neighbouring channels
    // and pixels therefore differ, and a swapped channel or a shifted row cannot pass an exact
    // comparison.
    for (size_t i = 0; i < p.rgb.size(); ++i) p.rgb[i] = static_cast<uint8_t>((i * 37) % 251);
    return p;
}

RgbImage flat(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    RgbImage p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i) p.rgb.insert(p.rgb.end(), {r, g, b});
    return p;
}

bool writeJpeg(const std::string& path, const RgbImage& p) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    // The error handler has to be in place before the compressor is created, because creation
    // itself can report errors. The standard handler ends the process on a fatal error, so false
    // comes only from opening or closing the file.
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(p.width);
    c.image_height = static_cast<JDIMENSION>(p.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. They also reset the
    // quantisation tables, so the quality has to follow them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    // jpeg_write_scanlines advances next_scanline itself, which is what ends this loop.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&p.rgb[static_cast<size_t>(c.next_scanline) * p.width * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
    return std::fclose(f) == 0;
}

// The first `keep` bytes of a file into another.
void truncateCopy(const std::string& from, const std::string& to, double keep) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The temporary stream closes at the end of the statement, so the shortened file is complete
    // on disk before a test opens it. The byte count is rounded down.
    std::ofstream(to, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() * keep));
}

TEST(SceneFile, PngAndJpegDecodeToTheirPixels) {
    const RgbImage p = pattern(12, 8);
    ASSERT_TRUE(camsim::writeRgbPng(tempPath("ok.png"), p.width, p.height, p.rgb));
    RgbImage got;
    std::string err;
    ASSERT_TRUE(camsim::decodeSceneFile(tempPath("ok.png"), got, &err)) << err;
    EXPECT_EQ(got.width, 12);
    EXPECT_EQ(got.height, 8);
    // PNG is lossless, so the bytes must match exactly; the JPEG below gets a tolerance instead.
    EXPECT_EQ(got.rgb, p.rgb);

    // One flat colour leaves no edges for the lossy coding to blur, so an error of more than 4
    // points to the decoder, for example to swapped channels. The three values lie far enough
    // apart to show that.
    const RgbImage grey = flat(32, 16, 90, 160, 40);
    ASSERT_TRUE(writeJpeg(tempPath("ok.jpg"), grey));
    ASSERT_TRUE(camsim::decodeSceneFile(tempPath("ok.jpg"), got, &err)) << err;
    ASSERT_EQ(got.width, 32);
    ASSERT_EQ(got.height, 16);
    for (size_t i = 0; i < got.rgb.size(); ++i) ASSERT_NEAR(got.rgb[i], grey.rgb[i], 4) << "byte " << i;
}

// Every damaged or foreign file: refused, the file named, nothing kept.
TEST(SceneFile, UnusableFilesAreRefusedWithTheirName) {
    const RgbImage p = pattern(64, 64);
    ASSERT_TRUE(camsim::writeRgbPng(tempPath("whole.png"), p.width, p.height, p.rgb));
    ASSERT_TRUE(writeJpeg(tempPath("whole.jpg"), p));
    // Both copies keep the opening bytes of their format, so a check of the signature alone would
    // accept them.
    truncateCopy(tempPath("whole.png"), tempPath("cut.png"), 0.5);
    truncateCopy(tempPath("whole.jpg"), tempPath("cut.jpg"), 0.3);
    std::ofstream(tempPath("text.png")) << "not a picture at all\n";
    std::ofstream(tempPath("empty.jpg"));
    for (const char* name : {"missing.png", "cut.png", "cut.jpg", "text.png", "empty.jpg"}) {
        SCOPED_TRACE(name);
        // The output starts as a 2 x 2 picture, so a decoder may leave it alone or empty it. A
        // width of 64 with pixels in it would be the half-decoded file.
        RgbImage got = pattern(2, 2);
        std::string err;
        EXPECT_FALSE(camsim::decodeSceneFile(tempPath(name), got, &err));
        EXPECT_NE(err.find(tempPath(name)), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), std::string::npos) << err;
        EXPECT_TRUE(got.rgb.empty() || got.width == 2) << "a failed decode left a picture behind";
    }
}

struct CoverCase {
    int pw, ph, w, h;
    PictureRegion want;
};

TEST(SceneFit, CoverIsTheCentredPartOfTheFramesAspect) {
    // In the first case the frame is wider in shape than the picture, so the full width stays and
    // the height becomes 512 * 3000 / 4000 = 384, with (512 - 384) / 2 = 64 cut off above and
    // below. In the third the picture is the wider one: the height stays and the width becomes 500
    // * 4 / 3.
    const CoverCase cases[] = {
        {512, 512, 4000, 3000, {0, 64, 512, 384}},
        {512, 512, 1920, 1080, {0, 112, 512, 288}},
        {741, 500, 1600, 1200, {(741 - 2000.0 / 3) / 2, 0, 2000.0 / 3, 500}},
        {400, 300, 800, 600, {0, 0, 400, 300}},
    };
    for (const CoverCase& c : cases) {
        PictureRegion r = camsim::coverRegion(c.pw, c.ph, c.w, c.h);
        EXPECT_NEAR(r.x, c.want.x, 1e-9);
        EXPECT_NEAR(r.y, c.want.y, 1e-9);
        EXPECT_NEAR(r.w, c.want.w, 1e-9);
        EXPECT_NEAR(r.h, c.want.h, 1e-9);
    }
}

TEST(SceneFit, BoxesMapOntoAFrameAndBack) {
    // The region starts away from zero on both axes, so a mapping that forgets the offset fails.
    // Both axes scale by 7.8125, which puts the left edge at 169 * 7.8125 = 1320.3125.
    const PictureRegion r{10, 64, 512, 384};
    const Box b{179, 83, 267, 171};
    const Box f = camsim::toFrame(b, r, 4000, 3000);
    EXPECT_NEAR(f.left, (179 - 10) * 4000.0 / 512, 1e-9);
    EXPECT_NEAR(f.top, (83 - 64) * 3000.0 / 384, 1e-9);
    const Box back = camsim::fromFrame(f, r, 4000, 3000);
    EXPECT_NEAR(back.left, b.left, 1e-9);
    EXPECT_NEAR(back.bottom, b.bottom, 1e-9);
    EXPECT_NEAR(camsim::intersectionOverUnion(b, back), 1.0, 1e-12);
    // Boxes that do not touch must give exactly zero, not a negative product of their gaps.
    EXPECT_EQ(camsim::intersectionOverUnion(b, Box{300, 300, 310, 310}), 0.0);
}

struct ColourCase {
    uint8_t r, g, b;
    int y, u, v;
};

// NV21 keeps V before U; BT.601 full range.
TEST(SceneFit, FlatColoursBecomeTheirNv21Values) {
    // Red gives Y = 0.299 * 255 = 76, and its V of 255.5 has to be clipped to 255 rather than wrap
    // round. Grey keeps both chroma values at 128.
    const ColourCase cases[] = {{255, 0, 0, 76, 85, 255}, {0, 0, 255, 29, 255, 107}, {128, 128, 128, 128, 128, 128}};
    for (const ColourCase& c : cases) {
        const RgbImage p = flat(40, 30, c.r, c.g, c.b);
        auto img = camhal::allocImage(NSCam::eImgFmt_NV21, NSCam::MSize(16, 12));
        ASSERT_TRUE(img);
        camsim::fillNv21(p, camsim::coverRegion(40, 30, 16, 12), *img, {});
        // Rows are found through the stride, which may be larger than the width. Chroma row 2
        // serves luma rows 4 and 5, and its bytes 4 and 5 are the V and U of columns 4 and 5.
        EXPECT_NEAR(img->plane(0)[5 * img->getBufStridesInBytes(0) + 7], c.y, 1);
        EXPECT_NEAR(img->plane(1)[2 * img->getBufStridesInBytes(1) + 4], c.v, 1) << "V first";
        EXPECT_NEAR(img->plane(1)[2 * img->getBufStridesInBytes(1) + 5], c.u, 1);
    }
}

// A red picture seen by each colour order: signal only where the filter is red.
TEST(SceneFit, RawSignalFollowsTheSensorsColourOrder) {
    const RgbImage red = flat(64, 48, 255, 0, 0);
    const PictureRegion all{0, 0, 64, 48};
    const int redAt[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};  // RGGB, GRBG, GBRG, BGGR: (x, y) of red in a cell
    for (int order = 0; order < 4; ++order)
        for (bool fourCell : {false, true}) {
            SCOPED_TRACE("order " + std::to_string(order) + (fourCell ? ", 4-cell" : ""));
            camsim::RawScene s = camsim::rawScene(red, all, order, fourCell, 500.0);
            // In a 4-cell mosaic each filter colour covers 2 x 2 pixels, so the pattern repeats
            // every 4 pixels instead of every 2. For GRBG red then lies at x 2 and 3, y 0 and 1,
            // and the 8 x 8 window sees two repeats each way.
            const int cell = fourCell ? 2 : 1;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    bool isRed = (x / cell) % 2 == redAt[order][0] && (y / cell) % 2 == redAt[order][1];
                    EXPECT_NEAR(s(x, y, 64, 48), isRed ? 500.0 : 0.0, 1e-9) << x << "," << y;
                }
        }
}

TEST(SceneFit, ExposureBrightensThroughLinearLightAndClipsToGrey) {
    const RgbImage p = flat(16, 16, 100, 100, 200);
    auto fitted = camhal::allocImage(NSCam::eImgFmt_NV21, NSCam::MSize(16, 16));
    auto out = camhal::allocImage(NSCam::eImgFmt_NV21, NSCam::MSize(16, 16));
    ASSERT_TRUE(fitted && out);
    camsim::fillNv21(p, {0, 0, 16, 16}, *fitted, {});
    const int y0 = fitted->plane(0)[0];
    camsim::exposeNv21(*fitted, *out, 1.0f, {});
    // One stop doubles the linear light, not the stored value. Luma 111 is about 0.160 in linear
    // light, doubles to 0.321 and comes back as about 152, where doubling the code directly would
    // give 222.
    EXPECT_NEAR(out->plane(0)[0], 255.0 * std::pow(std::min(1.0, 2 * std::pow(y0 / 255.0, 2.2)), 1 / 2.2), 1);
    EXPECT_EQ(out->plane(1)[0], fitted->plane(1)[0]) << "chroma kept where the luma does not clip";
    // Four stops multiply the same light by 16, to about 2.6 times full scale, so the luma clips.
    camsim::exposeNv21(*fitted, *out, 4.0f, {});
    EXPECT_EQ(out->plane(0)[0], 255);
    EXPECT_EQ(out->plane(1)[0], 128) << "chroma of a clipped pixel fades to grey";
}

camsim::Scene sceneWithFace(const Box& box) {
    camsim::Scene s;
    s.picture = flat(400, 300, 50, 50, 50);
    camsim::DetectedFace f;
    f.box = box;
    f.score = 88;
    f.landmarks.resize(68);
    // Point i lies i to the right of and 2 * i below the box corner, so each landmark has its own
    // x and y and one copied from the wrong index is noticed. Points may fall below the box, which
    // these tests do not mind.
    for (int i = 0; i < 68; ++i) f.landmarks[static_cast<size_t>(i)] = {box.left + i, box.top + 2.0 * i};
    s.faces.push_back(f);
    return s;
}

// Eye corners into arrays 0-7, mouth corners into 10-13, in the frame's coordinates.
TEST(SceneFaces, RecordsCarryTheBoxScoreIdAndLandmarks) {
    const camsim::Scene s = sceneWithFace({100, 60, 180, 140});
    // The whole picture goes onto a frame twice its size, so each expected coordinate is the
    // picture's times two.
    const PictureRegion all{0, 0, 400, 300};
    const std::vector<camhal::FaceSpec> specs = camsim::faceSpecs(s, all, 800, 600);
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].left, 200);
    EXPECT_EQ(specs[0].top, 120);
    EXPECT_EQ(specs[0].right, 360);
    EXPECT_EQ(specs[0].bottom, 280);
    EXPECT_EQ(specs[0].score, 88);
    EXPECT_EQ(specs[0].id, 1);
    const std::vector<std::vector<MINT32>> a = camsim::faceArrays(s, all, 800, 600);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(a[0].size(), 25u);
    // Each pair is an array number and a landmark number; x goes into that array and y into the
    // next. Landmark 39 gives 2 * (100 + 39) = 278 in array 2 and 2 * (60 + 78) = 276 in array 3.
    const int points[][2] = {{0, 36}, {2, 39}, {4, 42}, {6, 45}, {10, 48}, {12, 54}};
    for (const auto& p : points) {
        EXPECT_EQ(a[0][static_cast<size_t>(p[0])], 2 * (100 + p[1])) << "array " << p[0];
        EXPECT_EQ(a[0][static_cast<size_t>(p[0]) + 1], 2 * (60 + 2 * p[1])) << "array " << p[0] + 1;
    }
    for (size_t k : {8u, 9u, 14u, 24u}) EXPECT_EQ(a[0][k], 0) << "array " << k;
    const std::vector<NSCam::MRect> tags = camsim::faceTagRects(s, all, 800, 600);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].p.x, 200);
    // The rectangle's size members carry the right and bottom corner: 360 is the right edge, while
    // the width would be 160.
    EXPECT_EQ(tags[0].s.w, 360) << "corners, not a size";
}

// The detector on a photograph and on a JPEG of it three times as large (run
// on a shrunk copy): the same face, in each picture's own pixels. Catches
// boxes or landmarks left in the copy's coordinates.
TEST(SceneFaces, DetectedFacesAreInThePicturesOwnPixels) {
    const std::string path = std::string(CAMSIM_PHOTOS_DIR) + "/astronaut.png";
    std::string err;
    auto small = camsim::loadScene(path, true, &err);
    ASSERT_TRUE(small) << err << " (scripts/photos puts the photograph there)";
    ASSERT_EQ(small->faces.size(), 1u);
    RgbImage big;
    big.width = small->picture.width * 3;
    big.height = small->picture.height * 3;
    big.rgb.resize(static_cast<size_t>(big.width) * big.height * 3);
    // Each pixel is repeated as a 3 x 3 block, so dividing a coordinate in the large picture by 3
    // gives its place in the small one.
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            for (int c = 0; c < 3; ++c)
                big.rgb[(static_cast<size_t>(y) * big.width + x) * 3 + c] =
                    small->picture.rgb[(static_cast<size_t>(y / 3) * small->picture.width + x / 3) * 3 + c];
    ASSERT_TRUE(writeJpeg(tempPath("big.jpg"), big));
    auto large = camsim::loadScene(tempPath("big.jpg"), true, &err);
    ASSERT_TRUE(large) << err;
    // The larger picture may show the detector more (a badge passes for a
    // face at that scale): the face that matches is the one compared.
    ASSERT_GE(large->faces.size(), 1u);
    const camsim::DetectedFace& a = small->faces[0];
    const camsim::DetectedFace* match = nullptr;
    // Starting from zero with a strict comparison means a face that does not overlap at all is
    // never taken as the match.
    double best = 0;
    for (const camsim::DetectedFace& f : large->faces) {
        const double iou =
            camsim::intersectionOverUnion(a.box, Box{f.box.left / 3, f.box.top / 3, f.box.right / 3, f.box.bottom / 3});
        if (iou > best) best = iou, match = &f;
    }
    ASSERT_NE(match, nullptr);
    EXPECT_GT(best, 0.7);
    const camsim::DetectedFace& b = *match;
    ASSERT_EQ(a.landmarks.size(), 68u);
    ASSERT_EQ(b.landmarks.size(), 68u);
    // These are outer eye corners and mouth corners, compared in the small picture's pixels.
    // Landmarks left in the shrunk copy's coordinates would miss by far more than 4.
    for (size_t i : {36u, 45u, 48u, 54u}) {
        EXPECT_NEAR(b.landmarks[i].x / 3, a.landmarks[i].x, 4.0) << "point " << i;
        EXPECT_NEAR(b.landmarks[i].y / 3, a.landmarks[i].y, 4.0) << "point " << i;
    }
    EXPECT_GE(a.score, 1);
    EXPECT_LE(a.score, 100);
}

TEST(SceneFaces, FacesOutsideTheFrameAreDropped) {
    const camsim::Scene s = sceneWithFace({10, 10, 60, 60});
    // The region begins at x = 200 and the face ends at 60, so at a scale of 3.2 its box would
    // land between -608 and -448. All three outputs must leave it out, not clamp it to the frame's
    // edge.
    const PictureRegion right{200, 0, 200, 300};
    EXPECT_TRUE(camsim::faceSpecs(s, right, 640, 960).empty());
    EXPECT_TRUE(camsim::faceArrays(s, right, 640, 960).empty());
    EXPECT_TRUE(camsim::faceTagRects(s, right, 640, 960).empty());
}

}  // namespace
