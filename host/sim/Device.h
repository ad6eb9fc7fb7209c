#pragma once
// camsim's built-in device: a back wide, ultra-wide and tele sensor behind one
// logical back camera, and a front sensor.
#include <NSCam/IMetadata.h>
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
    NSCam::MRational aeCompensationStep;  // EV per compensation step
    int aeCompensationMin;  // compensation range, in steps
    int aeCompensationMax;
};

constexpr int kBackWide = 0;
constexpr int kFront = 1;
constexpr int kBackUltraWide = 2;
constexpr int kBackTele = 3;
constexpr int kLogicalBack = 4;  // logical device of the three back sensors
constexpr int kLogicalDual = 5;  // dual-camera (portrait) device: back wide + back ultra-wide

const std::vector<SimSensor>& sensors();
const SimSensor* sensor(int id);
// Physical sensors of the logical back camera, in the HAL's order (wide first).
std::vector<int> logicalBackSensors();

// Physical sensors of the dual-camera device: main (wide) first, then the second view.
std::vector<int> logicalDualSensors();

// The static characteristics of a sensor as the HAL's metadata provider holds
// them (active array, facing, camera type and composition texts, colour
// filter, AE compensation step and range).
NSCam::IMetadata staticMetadata(const SimSensor& s);
// Registers every sensor's characteristics by sensor id, and the logical back
// camera's (those of its wide sensor) and the dual-camera device's (the wide
// sensor's with its own composition text) by device id.
void registerStaticMetadata();

}  // namespace camsim
