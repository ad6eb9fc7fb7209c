// The host's multi-camera services: the generic container, the MDP helper and
// dump naming.
#include <NSCam/IGenericContainer.h>
#include <NSCam/TuningUtils/FileDumpNamingRule.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/MultiCam.h>
#include <gtest/gtest.h>
#include <vsdof/util/vsdof_util.h>

#include <cstring>
#include <string>

namespace {

using namespace NSCam;

// Catches a container that keeps more than its capacity, drops the newest,
// hands records out of order, or is not shared by key and type.
TEST(GenericContainer, CapacityDropsTheOldestAndKeysAreShared) {
    camhal::clearGenericContainers();
    auto w = IGenericContainerManager::getWriter("a", 10, 1);
    EXPECT_FALSE(w->push(IGenericContainer::Data())) << "no capacity yet";
    w->setCapacity(3);
    for (int i = 1; i <= 4; ++i) {
        IGenericContainer::Data d;
        d.satRecommendMasterCamera = i;
        EXPECT_TRUE(w->push(d));
    }
    auto r = IGenericContainerManager::getReader("b", 10, 1);
    auto v = r->query();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].satRecommendMasterCamera, 2);
    EXPECT_EQ(v[2].satRecommendMasterCamera, 4);
    EXPECT_EQ(IGenericContainerManager::getReader("c", 10, 2)->size(), 0u) << "another type";
    w->setCapacity(2);
    v = r->query();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].satRecommendMasterCamera, 3) << "shrinking keeps the newest";
    camhal::clearGenericContainers();
}

// Catches a scaling copy that reads or writes outside its planes or moves
// the chroma pairs apart.
TEST(MdpHelper, ScalesEveryPlaneAndRecordsTheCall) {
    camhal::clearMdpCalls();
    auto src = camhal::allocImage(eImgFmt_NV21, MSize(8, 4));
    auto dst = camhal::allocImage(eImgFmt_NV21, MSize(16, 8));
    for (size_t i = 0; i < src->getBufSizeInBytes(0); ++i) src->plane(0)[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < src->getBufSizeInBytes(1); ++i) src->plane(1)[i] = static_cast<uint8_t>(i % 2 ? 200 : 50);
    DpIspStream stream(DpIspStream::ISP_ZSD_STREAM);
    ASSERT_TRUE(VSDOF::util::excuteDpIspStream(&stream, src.get(), dst.get(), 0, 0));
    EXPECT_EQ(dst->plane(0)[0], src->plane(0)[0]);
    EXPECT_EQ(dst->plane(0)[2 * 16 + 2], src->plane(0)[1 * 8 + 1]);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(dst->plane(1)[i], i % 2 ? 200 : 50) << i;
    camhal::scriptMdpFailure(1);
    EXPECT_FALSE(VSDOF::util::excuteDpIspStream(&stream, src.get(), dst.get()));
    EXPECT_TRUE(VSDOF::util::excuteDpIspStream(&stream, src.get(), dst.get()));
    EXPECT_FALSE(VSDOF::util::excuteDpIspStream(nullptr, src.get(), dst.get()));
    auto calls = camhal::mdpCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].streamType, 2);
    EXPECT_EQ(calls[0].dst, MSize(16, 8));
    EXPECT_FALSE(calls[1].result);
    camhal::clearMdpCalls();
}

// Catches dump names outside the device's dump folder or without the frame's numbers.
TEST(DumpNaming, NameUnderTheRootWithTheFrameAndImage) {
    TuningUtils::FILE_DUMP_NAMING_HINT hint;
    EXPECT_TRUE(TuningUtils::extract_by_SensorOpenId(&hint, 2));
    IMetadata hal = camhal::MetaBuilder().i32(MTK_PIPELINE_FRAME_NUMBER, 7).i32(MTK_PIPELINE_REQUEST_ID, 9).build();
    TuningUtils::extract(&hint, &hal);
    auto img = camhal::allocImage(eImgFmt_NV21, MSize(64, 32));
    TuningUtils::extract(&hint, img.get());
    char name[1024];
    TuningUtils::genFileName_YUV(name, sizeof(name), &hint, -1, "Ori_Main1");
    EXPECT_EQ(std::string(name), "/data/vendor/camera_dump/000000000-0007-0009-2--1-64x32-64-Ori_Main1.yuv");
    char small[8];
    TuningUtils::genFileName_YUV(small, sizeof(small), &hint, -1, "x");
    EXPECT_EQ(std::strlen(small), 7u);
}

}  // namespace
