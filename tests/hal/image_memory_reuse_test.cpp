// Image memory kept for reuse (the fuzz targets' setting): a destroyed image's
// memory is out of bounds until it is handed out again, the most recently
// freed comes back last, and a reused image reads as zeros.
#include <NSCam/ImageFormat.h>
#include <camhal_testing/AddressSanitizer.h>
#include <camhal_testing/ImageBuffers.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace NSCam;

namespace {

class ImageMemoryReuse : public ::testing::Test {
protected:
    void SetUp() override { camhal::setImageMemoryReuse(true); }
    void TearDown() override { camhal::setImageMemoryReuse(false); }
    static std::shared_ptr<camhal::HostImageBuffer> image() { return camhal::allocImage(eImgFmt_NV21, {64, 32}); }
};

TEST_F(ImageMemoryReuse, AReleasedImagesMemoryIsOutOfBounds) {
    auto img = image();
    ASSERT_TRUE(img);
    uint8_t* first = img->plane(0);
    uint8_t* last = img->plane(1) + img->getBufSizeInBytes(1) - 1;
    img.reset();
#ifdef CAMHAL_ADDRESS_SANITIZER
    EXPECT_TRUE(__asan_address_is_poisoned(first));
    EXPECT_TRUE(__asan_address_is_poisoned(last));
#else
    EXPECT_DEATH(*reinterpret_cast<volatile uint8_t*>(first) = 1, "");
    EXPECT_DEATH(*reinterpret_cast<volatile uint8_t*>(last) = 1, "");
#endif
}

TEST_F(ImageMemoryReuse, TheMostRecentlyFreedComeBackLastAndReadAsZeros) {
    std::vector<std::shared_ptr<camhal::HostImageBuffer>> made;
    std::vector<uint8_t*> bases;
    for (int k = 0; k < 10; ++k) {
        made.push_back(image());
        ASSERT_TRUE(made.back());
        bases.push_back(made.back()->plane(0));
        std::fill_n(made.back()->plane(0), made.back()->getBufSizeInBytes(0), uint8_t{0x55});
    }
    for (auto& m : made) m.reset();  // freed in order: the first two are the oldest

    auto again = image();
    ASSERT_TRUE(again);
    uint8_t* base = again->plane(0);
    EXPECT_TRUE(base == bases[0] || base == bases[1]) << "not one of the eight most recently freed";
#ifdef CAMHAL_ADDRESS_SANITIZER
    EXPECT_FALSE(__asan_address_is_poisoned(base));
    EXPECT_TRUE(__asan_address_is_poisoned(bases[9]));
#endif
    const size_t n = again->getBufSizeInBytes(0);
    EXPECT_EQ(std::count(base, base + n, uint8_t{0}), static_cast<std::ptrdiff_t>(n));
    base[0] = 7;  // addressable again
    EXPECT_EQ(base[0], 7);
}

#ifdef CAMHAL_ADDRESS_SANITIZER
// Turning reuse off unmaps what is kept; what is mapped there next must not
// read as out of bounds.
TEST_F(ImageMemoryReuse, FreedKeptMemoryLeavesNoPoisonBehind) {
    auto img = image();
    ASSERT_TRUE(img);
    uint8_t* p = img->plane(0);
    img.reset();
    ASSERT_TRUE(__asan_address_is_poisoned(p));
    camhal::setImageMemoryReuse(false);
    EXPECT_FALSE(__asan_address_is_poisoned(p));
}
#endif

}  // namespace
