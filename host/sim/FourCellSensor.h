#pragma once
// The built-in device's 4-cell sensor: the back wide sensor reads out its
// full resolution as a quad-Bayer mosaic. Registers what the HAL knows of it:
// its driver name in the sensor list, its mode sizes and 4-cell pattern, and
// the remosaic calibration its driver answers.
#include <NSCam/MTypes.h>

#include <vector>

namespace camsim {

struct FourCellSensor {
    int sensorId;
    const char* driverName;   // a name the remosaic provider knows
    NSCam::MSize captureSize;  // sensor mode 1 (binned)
    NSCam::MSize custom3Size;  // sensor mode 7 (full resolution)
    int pattern;               // 1: the 4-cell plane is rearranged in software
};

const FourCellSensor& fourCellSensor();
// The calibration bytes the driver answers (without the 2-byte count).
const std::vector<unsigned char>& fourCellCalibration();
void registerFourCellSensor();

}  // namespace camsim
