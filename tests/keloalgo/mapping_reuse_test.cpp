// The stand-in's reuse of image mappings across calls (on in fuzz runs).
// Catches a kept mapping found by descriptor number (a new image under a
// reused number read through the old file's pages), one that does not see
// what the HAL wrote since, a kept mapping handed out for a file since cut
// shorter than its record (a fault past the file's end instead of a refused
// record), and mappings kept after reuse is off.
#include <camhal_testing/ImageBuffers.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "keloalgo/ImageInfo2.h"
#include "kelo3rd/keloalgointerfacefuncs.h"

namespace {

using Image = std::shared_ptr<camhal::HostImageBuffer>;

constexpr int W = 32, H = 8;

Image filled(uint8_t value) {
    Image b = camhal::allocImage(NSCam::eImgFmt_NV21, {W, H});
    std::memset(b->plane(0), value, b->totalBytes());
    return b;
}

// One frame fused into `out`: its luma copied.
int fuse(const Image& in, const Image& out) {
    VImageInfo2List ri{kelo::imageInfo2(in.get(), 1, 2)}, ro{kelo::imageInfo2(out.get(), 1, 2)};
    return keloalgointerfacefuncs::getInstance()->ops->shot_stream_process_v2(&ri, &ro, KELO_ALGO_MULTIFRAME_YUV,
                                                                              nullptr, 0);
}

class MappingReuseTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelostandin::reset();
        kelostandin::setMappingReuse(true);
    }
    void TearDown() override {
        kelostandin::setMappingReuse(false);
        kelostandin::reset();
    }
    // A frame of 10s fused once, so that both files' mappings are kept.
    void fuseOnce() {
        out = filled(0);
        a = filled(10);
        ASSERT_EQ(fuse(a, out), STATE_OK);
        ASSERT_EQ(out->plane(0)[0], 10);
    }
    Image out, a;
};

TEST_F(MappingReuseTest, LaterWritesAndNewFilesUnderAnOldNumberAreRead) {
    ASSERT_NO_FATAL_FAILURE(fuseOnce());
    std::memset(a->plane(0), 50, a->getBufSizeInBytes(0));
    ASSERT_EQ(fuse(a, out), STATE_OK);
    EXPECT_EQ(out->plane(0)[0], 50) << "a write since the last call is not seen";

    const int oldFd = a->getFD(0);
    a.reset();  // its file lives on in the kept mapping; its number is free
    Image b = filled(200);
    ASSERT_EQ(b->getFD(0), oldFd) << "the fixture needs the number reused";
    ASSERT_EQ(fuse(b, out), STATE_OK);
    EXPECT_EQ(out->plane(0)[0], 200) << "the old file was read under the reused number";
}

TEST_F(MappingReuseTest, AFileCutShorterAfterItWasMappedIsRefused) {
    ASSERT_NO_FATAL_FAILURE(fuseOnce());
    // The record still gives the old plane sizes; reading them through the
    // kept mapping would fault past the file's new end.
    ASSERT_EQ(ftruncate(a->getFD(0), 64), 0);
    std::memset(out->plane(0), 0xEE, out->getBufSizeInBytes(0));
    EXPECT_EQ(fuse(a, out), STATE_FAIL);
    EXPECT_EQ(out->plane(0)[0], 0xEE) << "a refused record wrote the output";
}

TEST_F(MappingReuseTest, ReuseOffDropsTheKeptMappings) {
    ASSERT_NO_FATAL_FAILURE(fuseOnce());
    auto mappingsOf = [] {
        // Every shared mapping of an image file, the HAL's own included.
        FILE* f = std::fopen("/proc/self/maps", "r");
        int n = 0;
        char line[512];
        while (f && std::fgets(line, sizeof(line), f)) n += std::strstr(line, "camhal-image") != nullptr;
        if (f) std::fclose(f);
        return n;
    };
    a.reset();
    out.reset();
    const int kept = mappingsOf();
    EXPECT_GE(kept, 2) << "the two files' mappings are kept while reuse is on";
    kelostandin::setMappingReuse(false);
    EXPECT_EQ(mappingsOf(), kept - 2);
}

}  // namespace
