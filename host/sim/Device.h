#pragma once
// The device camsim runs on: its physical sensors and the logical devices
// built from them. The built-in one has a back wide, ultra-wide and tele
// sensor behind one logical back camera, a dual-camera device of the wide and
// ultra-wide, and a front sensor; `--device FILE` puts another in its place
// (DeviceFile.h) before any command runs.
#include <NSCam/IMetadata.h>
#include <NSCam/MTypes.h>

#include <memory>
#include <string>
#include <vector>

namespace camsim {

// What a command looks a sensor up by, since ids differ between devices.
enum class SensorRole { Wide, UltraWide, Tele, Front, Other };

// The remosaic's facts of a 4-cell sensor (pattern 0: not a 4-cell sensor).
struct FourCellModes {
    int pattern = 0;            // NSCamHW four-cell kind: 1 rearranged in software, 2 on chip
    NSCam::MSize binnedSize;    // sensor mode 1 (normal capture, binned)
    NSCam::MSize fullSize;      // sensor mode 7 (custom 3, full resolution)
};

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
    SensorRole role = SensorRole::Other;
    const char* driverName = "";  // the sensor list's name; empty: none
    FourCellModes fourCell;
};

// What a logical device is for: the multi-camera zoom (sensor control, zoom
// and dual preview) or the dual-camera capture (depth and bokeh).
enum class LogicalUse { Zoom, Dual };

struct LogicalDevice {
    int id;
    LogicalUse use;
    std::vector<int> sensorIds;  // the HAL's order: main first
    const char* composition;     // its own composition text
};

struct Device {
    std::string name;
    std::vector<SimSensor> sensors;
    std::vector<LogicalDevice> logicals;
    // Holds the texts the records point to (shared by copies).
    std::shared_ptr<std::vector<std::unique_ptr<std::string>>> texts;
    // A text kept alive as long as the device.
    const char* keep(const std::string& text);
};

// Field by field, texts by content.
bool operator==(const SimSensor& a, const SimSensor& b);
bool operator==(const LogicalDevice& a, const LogicalDevice& b);
bool operator==(const Device& a, const Device& b);
inline bool operator!=(const Device& a, const Device& b) { return !(a == b); }

// Ids of the built-in device.
constexpr int kBackWide = 0;
constexpr int kFront = 1;
constexpr int kBackUltraWide = 2;
constexpr int kBackTele = 3;
constexpr int kLogicalBack = 4;  // logical device of the three back sensors
constexpr int kLogicalDual = 5;  // dual-camera (portrait) device: back wide + back ultra-wide

const Device& builtinDevice();
// The device every command runs on (the built-in one unless replaced).
const Device& device();
void useDevice(const Device& d);

const std::vector<SimSensor>& sensors();
const SimSensor* sensor(int id);
const SimSensor* sensorWithRole(SensorRole role);
const LogicalDevice* logicalFor(LogicalUse use);
const char* roleText(SensorRole role);
const char* useText(LogicalUse use);
// What a command cannot do without: the sensor or logical device, or null
// after one line on stderr saying what the device lacks.
const SimSensor* needSensor(const char* command, SensorRole role);
const LogicalDevice* needLogical(const char* command, LogicalUse use);

// Physical sensors of the logical back (zoom) camera, in the HAL's order (wide first).
std::vector<int> logicalBackSensors();

// Physical sensors of the dual-camera device: main (wide) first, then the second view.
std::vector<int> logicalDualSensors();

// The static characteristics of a sensor as the HAL's metadata provider holds
// them (active array, facing, camera type and composition texts, colour
// filter, AE compensation step and range).
NSCam::IMetadata staticMetadata(const SimSensor& s);
// Registers every sensor's characteristics by sensor id, and each logical
// device's (those of its main sensor with its own composition text) by device
// id.
void registerStaticMetadata();
// Puts every sensor's driver name that it has into the HAL's sensor list.
void registerSensorDriverNames();

}  // namespace camsim
