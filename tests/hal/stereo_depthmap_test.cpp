// The host's depth-map answer: Y8 at a believable size per ratio and
// scenario, and a replaced answer only for the ratio and scenario it names.
// Catches a size that ignores the ratio or an override that leaks to others.
#include <NSCam/ImageFormat.h>
#include <NSCam/StereoSettingProvider.h>
#include <gtest/gtest.h>

namespace {

using namespace StereoHAL;

TEST(StereoDepthmapTest, DefaultsFollowRatioAndScenarioAndOverridesStayPut) {
    StereoSettingProvider::clearDepthmapInfo();
    struct Row {
        STEREO_IMAGE_RATIO_T ratio;
        ENUM_STEREO_SCENARIO scenario;
        int w, h;
    } rows[] = {
        {eRatio_4_3, eSTEREO_SCENARIO_CAPTURE, 480, 360},
        {eRatio_16_9, eSTEREO_SCENARIO_CAPTURE, 480, 270},
        {eRatio_1_1, eSTEREO_SCENARIO_CAPTURE, 480, 480},
        {eRatio_Unknown, eSTEREO_SCENARIO_CAPTURE, 480, 360},
        {eRatio_4_3, eSTEREO_SCENARIO_PREVIEW, 240, 180},
    };
    for (const Row& r : rows) {
        DepthmapInfo i = StereoSettingProvider::getDepthmapInfo(r.ratio, r.scenario);
        EXPECT_EQ(i.format, NSCam::eImgFmt_Y8);
        EXPECT_EQ(i.size.w, r.w) << r.ratio << "/" << r.scenario;
        EXPECT_EQ(i.size.h, r.h) << r.ratio << "/" << r.scenario;
    }
    StereoSettingProvider::setDepthmapInfo(eRatio_4_3, eSTEREO_SCENARIO_CAPTURE,
                                           DepthmapInfo{NSCam::eImgFmt_NV21, NSCam::MSize(100, 50)});
    EXPECT_EQ(StereoSettingProvider::getDepthmapInfo(eRatio_4_3, eSTEREO_SCENARIO_CAPTURE).size.w, 100);
    EXPECT_EQ(StereoSettingProvider::getDepthmapInfo(eRatio_4_3, eSTEREO_SCENARIO_CAPTURE).format, NSCam::eImgFmt_NV21);
    EXPECT_EQ(StereoSettingProvider::getDepthmapInfo(eRatio_16_9, eSTEREO_SCENARIO_CAPTURE).size.w, 480);
    StereoSettingProvider::clearDepthmapInfo();
    EXPECT_EQ(StereoSettingProvider::getDepthmapInfo(eRatio_4_3, eSTEREO_SCENARIO_CAPTURE).size.w, 480);
}

}  // namespace
