// The host's hardware-information helper: scripted per sensor, sizes per mode,
// and nothing left over after a failed update (sizes 0, pattern 0).
#include <NSCam/HwInfoHelper.h>
#include <camhal_testing/HwInfo.h>
#include <gtest/gtest.h>

namespace {

class HwInfoTest : public ::testing::Test {
protected:
    void SetUp() override { camhal::clearSensorHwInfo(); }
    void TearDown() override { camhal::clearSensorHwInfo(); }
};

// Catches answers from one sensor leaking to another, and a mode that was
// never scripted reading as some size.
TEST_F(HwInfoTest, AnswersPerSensorAndMode) {
    camhal::SensorHwInfo a;
    a.sizes[NSCamHW::SENSOR_SCENARIO_ID_NORMAL_CAPTURE] = NSCam::MSize(4000, 3000);
    a.sizes[NSCamHW::SENSOR_SCENARIO_ID_CUSTOM3] = NSCam::MSize(8000, 6000);
    a.fourCellPattern = NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC;
    camhal::setSensorHwInfo(0, a);
    camhal::SensorHwInfo b;
    b.sizes[NSCamHW::SENSOR_SCENARIO_ID_NORMAL_CAPTURE] = NSCam::MSize(3264, 2448);
    camhal::setSensorHwInfo(1, b);

    NSCamHW::HwInfoHelper h0(0), h1(1);
    ASSERT_TRUE(h0.updateInfos());
    ASSERT_TRUE(h1.updateInfos());
    NSCam::MSize s;
    EXPECT_TRUE(h0.getSensorSize(NSCamHW::SENSOR_SCENARIO_ID_CUSTOM3, s));
    EXPECT_EQ(s, NSCam::MSize(8000, 6000));
    EXPECT_TRUE(h1.getSensorSize(NSCamHW::SENSOR_SCENARIO_ID_NORMAL_CAPTURE, s));
    EXPECT_EQ(s, NSCam::MSize(3264, 2448));
    s = NSCam::MSize(1, 1);
    EXPECT_FALSE(h1.getSensorSize(NSCamHW::SENSOR_SCENARIO_ID_CUSTOM3, s));
    EXPECT_EQ(s, NSCam::MSize());
    EXPECT_EQ(h0.get4CellSensorPattern(), 1);
    EXPECT_EQ(h1.get4CellSensorPattern(), 0);
    EXPECT_EQ(camhal::hwInfoUpdates(), 2);
}

// Catches values kept from an earlier successful update (or read without any)
// after an update fails.
TEST_F(HwInfoTest, FailedUpdateAnswersZero) {
    camhal::SensorHwInfo a;
    a.sizes[NSCamHW::SENSOR_SCENARIO_ID_NORMAL_CAPTURE] = NSCam::MSize(4000, 3000);
    a.fourCellPattern = 2;
    camhal::setSensorHwInfo(5, a);
    NSCamHW::HwInfoHelper h(5);
    NSCam::MSize s(7, 7);
    EXPECT_FALSE(h.getSensorSize(NSCamHW::SENSOR_SCENARIO_ID_NORMAL_CAPTURE, s)) << "before any update";
    EXPECT_EQ(s, NSCam::MSize());
    ASSERT_TRUE(h.updateInfos());
    a.updateOk = false;
    camhal::setSensorHwInfo(5, a);
    EXPECT_FALSE(h.updateInfos());
    s = NSCam::MSize(7, 7);
    EXPECT_FALSE(h.getSensorSize(NSCamHW::SENSOR_SCENARIO_ID_NORMAL_CAPTURE, s));
    EXPECT_EQ(s, NSCam::MSize());
    EXPECT_EQ(h.get4CellSensorPattern(), 0);

    NSCamHW::HwInfoHelper unknown(9);
    EXPECT_FALSE(unknown.updateInfos());
}

}  // namespace
