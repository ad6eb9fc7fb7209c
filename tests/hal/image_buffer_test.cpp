// Image buffers: plane layout per format (a wrong stride or plane size makes
// every copy and algorithm record wrong) and real, distinct descriptors.
#include <NSCam/ImageFormat.h>
#include <camhal_testing/ImageBuffers.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace NSCam;

// One expected layout. strides and scanlines hold one entry per plane, so they must have equal
// length, and that length is also the expected plane count. A stride0 of 0 lets the allocator
// derive the stride from the width; otherwise it is the stride of plane 0 in bytes.
struct PlaneCase {
    int format;
    MSize size;
    size_t stride0;
    std::vector<size_t> strides, scanlines;
};

class ImagePlanes : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(ImagePlanes, StridesScanlinesAndSizes) {
    const PlaneCase& c = GetParam();
    auto img = camhal::allocImage(c.format, c.size, c.stride0);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->getPlaneCount(), c.strides.size());
    // Running sum of the plane sizes, which requires planes to follow each other without gaps. For
    // NV21 at 1920x1080, plane 1 starts at 2073600 and the total is 3110400.
    size_t offset = 0;
    for (size_t p = 0; p < c.strides.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(img->getBufStridesInBytes(p), c.strides[p]);
        EXPECT_EQ(img->getBufScanlines(p), c.scanlines[p]);
        EXPECT_EQ(img->getBufSizeInBytes(p), c.strides[p] * c.scanlines[p]);
        EXPECT_EQ(img->getBufVA(p), img->getBufVA(0) + offset);
        offset += c.strides[p] * c.scanlines[p];
    }
    EXPECT_EQ(img->totalBytes(), offset);
    // Past the planes: nothing, not garbage.
    EXPECT_EQ(img->getBufVA(c.strides.size()), 0u);
    EXPECT_EQ(img->getBufSizeInBytes(c.strides.size()), 0u);
}

// Packed 10-bit Bayer needs 4000 * 10 / 8 = 5000 bytes a row, while the unpacked Bayer formats and
// P010 use two bytes per sample. YV12 halves the stride for its two chroma planes. In the last
// case a row needs 200 bytes and the requested stride of 256 wins.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImagePlanes,
    ::testing::Values(PlaneCase{eImgFmt_NV21, {1920, 1080}, 0, {1920, 1920}, {1080, 540}},
                      PlaneCase{eImgFmt_NV21, {4000, 3000}, 4032, {4032, 4032}, {3000, 1500}},
                      PlaneCase{eImgFmt_NV12, {640, 480}, 0, {640, 640}, {480, 240}},
                      PlaneCase{eImgFmt_YV12, {640, 480}, 0, {640, 320, 320}, {480, 240, 240}},
                      PlaneCase{eImgFmt_Y8, {320, 240}, 0, {320}, {240}},
                      PlaneCase{eImgFmt_YUV_P010, {320, 240}, 0, {640, 640}, {240, 120}},
                      PlaneCase{eImgFmt_BAYER10, {4000, 3000}, 0, {5000}, {3000}},
                      PlaneCase{eImgFmt_BAYER16_UNPAK, {4000, 3000}, 0, {8000}, {3000}},
                      PlaneCase{eImgFmt_BAYER14_UNPAK, {4000, 3000}, 0, {8000}, {3000}},
                      PlaneCase{eImgFmt_BAYER12_UNPAK, {100, 10}, 256, {256}, {10}}));

TEST(ImageBuffer, UnknownFormatOrEmptySizeGivesNoBuffer) {
    EXPECT_FALSE(camhal::allocImage(0x1234, {16, 16}));
    EXPECT_FALSE(camhal::allocImage(eImgFmt_NV21, {0, 16}));
}

TEST(ImageBuffer, DescriptorIsRealAndMapsThePixels) {
    // The count covers the whole process, so the test compares against its value at the start.
    long live = camhal::liveImageBuffers();
    {
        auto a = camhal::allocImage(eImgFmt_NV21, {64, 32});
        auto b = camhal::allocImage(eImgFmt_NV21, {64, 32});
        ASSERT_TRUE(a && b);
        EXPECT_EQ(camhal::liveImageBuffers(), live + 2);
        int fd = a->getFD(0);
        EXPECT_GE(fd, 0);
        EXPECT_NE(fd, b->getFD(0));
        // All planes share one descriptor, so a plane is found in it by its offset and not by a
        // descriptor of its own.
        EXPECT_EQ(a->getFD(1), fd);
        struct stat st;
        ASSERT_EQ(fstat(fd, &st), 0);
        EXPECT_EQ(static_cast<size_t>(st.st_size), a->totalBytes());
        a->plane(1)[5] = 0x5a;
        unsigned char byte = 0;
        // Reads through the descriptor what was written through the mapped address. Equal bytes
        // show that both reach the same memory and that the plane offset is right.
        ASSERT_EQ(pread(fd, &byte, 1, static_cast<off_t>(a->getBufOffsetInBytes(1) + 5)), 1);
        EXPECT_EQ(byte, 0x5a);
    }
    EXPECT_EQ(camhal::liveImageBuffers(), live);
}

TEST(ImageBuffer, SaveToFileWritesRowsWithoutPadding) {
    // The image is 4 pixels wide with a stride of 8, so each row ends in 4 bytes of padding. The
    // bytes number 0 to 15, and the file must hold 0 to 3 and then 8 to 11.
    auto img = camhal::allocImage(eImgFmt_Y8, {4, 2}, 8);
    ASSERT_TRUE(img);
    for (int i = 0; i < 16; ++i) img->plane(0)[i] = static_cast<uint8_t>(i);
    // mkstemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/camhal-img-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(img->saveToFile(path));
    FILE* f = std::fopen(path, "rb");
    ASSERT_TRUE(f);
    // Twice the expected 8 bytes, so that padding written by mistake shows up as a longer read.
    unsigned char buf[16];
    size_t n = std::fread(buf, 1, sizeof(buf), f);
    std::fclose(f);
    unlink(path);
    ASSERT_EQ(n, 8u);
    const unsigned char want[] = {0, 1, 2, 3, 8, 9, 10, 11};
    EXPECT_EQ(0, std::memcmp(buf, want, 8));
}
