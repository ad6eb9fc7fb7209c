#pragma once
// The HAL's hardware facts about one sensor: its output size in each sensor
// mode and its 4-cell (quad-Bayer) pattern. Read after updateInfos():
//
//   NSCamHW::HwInfoHelper helper(sensorId);
//   if (!helper.updateInfos()) { ...log... }
//   NSCam::MSize capture;
//   helper.getSensorSize(NSCamHW::SENSOR_SCENARIO_ID_NORMAL_CAPTURE, capture);
#include <NSCam/MTypes.h>

namespace NSCamHW {

// The HAL's sensor scenario (mode) numbers.
enum : MUINT32 {
    SENSOR_SCENARIO_ID_NORMAL_PREVIEW = 0,
    SENSOR_SCENARIO_ID_NORMAL_CAPTURE = 1,
    SENSOR_SCENARIO_ID_NORMAL_VIDEO = 2,
    SENSOR_SCENARIO_ID_CUSTOM3 = 7,
    SENSOR_SCENARIO_ID_CUSTOM5 = 9,
};

// get4CellSensorPattern(): how the sensor reads out its full resolution.
enum : MINT32 {
    FOUR_CELL_SENSOR_NONE = 0,       // a plain Bayer sensor
    FOUR_CELL_SENSOR_SW_REMOSAIC = 1, // 4-cell readout, rearranged in software
    FOUR_CELL_SENSOR_HW_REMOSAIC = 2, // 4-cell sensor that rearranges on chip
};

class HwInfoHelper {
public:
    explicit HwInfoHelper(MINT32 openId);
    ~HwInfoHelper();
    HwInfoHelper(const HwInfoHelper&) = delete;
    HwInfoHelper& operator=(const HwInfoHelper&) = delete;

    // Reads the sensor's facts; false when the sensor cannot be queried (the
    // queries below then answer 0).
    MBOOL updateInfos();
    // The sensor's output size in `sensorMode`; false (size 0x0) when unknown.
    MBOOL getSensorSize(MUINT32 sensorMode, NSCam::MSize& size) const;
    MINT32 get4CellSensorPattern() const;

private:
    struct Facts;
    MINT32 mOpenId;
    Facts* mFacts;  // null until a successful updateInfos
};

}  // namespace NSCamHW
