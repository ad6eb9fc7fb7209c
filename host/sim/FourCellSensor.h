#pragma once
// The device's 4-cell sensor (on the built-in device the back wide sensor,
// which reads out its full resolution as a quad-Bayer mosaic). Registers what
// the HAL knows of it: its driver name in the sensor list, its mode sizes and
// 4-cell pattern, and the remosaic calibration its driver answers.
#include <NSCam/MTypes.h>

#include <vector>

#include "Device.h"

namespace camsim {

struct FourCellSensor {
    int sensorId;
    const char* driverName;   // a name the remosaic provider knows
    NSCam::MSize captureSize;  // sensor mode 1 (binned)
    NSCam::MSize custom3Size;  // sensor mode 7 (full resolution)
    int pattern;               // 1: the 4-cell plane is rearranged in software
};

// Of the first sensor of the device with a 4-cell pattern (sensorId -1: none).
FourCellSensor fourCellSensor();
// That sensor, or null after one line saying the device has none.
const SimSensor* needFourCellSensor(const char* command);
// The calibration bytes the driver answers (without the 2-byte count).
const std::vector<unsigned char>& fourCellCalibration();
void registerFourCellSensor();

}  // namespace camsim
