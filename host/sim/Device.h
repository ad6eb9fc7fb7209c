#pragma once
// camsim's built-in device: a back wide, ultra-wide and tele sensor behind one
// logical back camera, and a front sensor.
#include <NSCam/MTypes.h>

#include <vector>

namespace camsim {

struct SimSensor {
    int id;
    const char* name;
    int facing;             // MTK_SENSOR_INFO_FACING: 0 front, 1 back
    NSCam::MSize activeArray;
    float basicZoomRatio;   // zoom ratio at which this sensor's full view is used
    const char* cameraType;         // static camera type text
    const char* cameraComposition;  // static composition text
    int colorFilter;        // 0 RGGB, 1 GRBG, 2 GBRG, 3 BGGR
};

constexpr int kBackWide = 0;
constexpr int kFront = 1;
constexpr int kBackUltraWide = 2;
constexpr int kBackTele = 3;
constexpr int kLogicalBack = 4;  // logical device of the three back sensors

const std::vector<SimSensor>& sensors();
const SimSensor* sensor(int id);
// Physical sensors of the logical back camera, in the HAL's order (wide first).
std::vector<int> logicalBackSensors();

}  // namespace camsim
