#pragma once
// The HAL's sensor-control records and the policy interface a customer policy
// implements. The HAL fills SensorControlParamIn per request, hands the policy
// an empty SensorControlParamOut and reads back one result per physical sensor.
#include <NSCam/MTypes.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace NSCam {
namespace v3 {
namespace pipeline {
namespace policy {
namespace sensorcontrol {

// Streaming states of SensorControlResult::status.
enum SensorStatus : MINT32 {
    E_SENSOR_STATUS_NONE = 0,
    E_SENSOR_STATUS_STANDBY = 1,
    E_SENSOR_STATUS_STREAMING = 2,
};

// Per-sensor static and dynamic information, shared with the HAL.
struct SensorControlInfo {
    MSize minCropSize;       // smallest preview crop the sensor accepts
    MSize activeSize;        // active array size
    MINT32 binValue = 0;
    MINT32 enable = 0;       // takes part in zoom (bool)
    MUINT32 readyFlag = 0;   // non-zero: ready to take over as master on zoom-out
    MUINT32 cameraRole = 0;  // zoom order: 0, 1, 2; 3 ignored; 4 is an error
    float basicZoomRatio = 1.0f;
};

struct SensorControlParamIn {
    MINT32 featureMode = 0;           // 2: bokeh
    std::vector<MINT32> sensorIds;    // first is the main sensor
    std::unordered_map<MINT32, std::shared_ptr<SensorControlInfo>> sensorInfoMap;
    MRect defaultCropRegion;
    float zoomRatio = 1.0f;
    MINT32 zoomParamA = 0;
    MINT32 zoomParamB = 0;
    std::vector<float> zoomRatioList;  // ascending, one entry more than sensorIds
    MINT32 currentMasterId = -1;       // -1: none
    MINT32 mRecommandId = -1;          // -1: none
    MINT32 shiftX = 0;
    MINT32 shiftY = 0;
};

struct SensorControlResult {
    MINT32 status = E_SENSOR_STATUS_NONE;
    MRect previewCrop;
    MRect captureCrop;
    MBOOL isMaster = false;
};

struct SensorControlParamOut {
    float zoomRatio = 1.0f;
    std::unordered_map<MINT32, std::shared_ptr<SensorControlResult>> resultMap;
};

struct SensorGroupInfo {
    MINT32 deviceId = -1;
    // Sensor id to exclusive group; owned by the HAL.
    std::unordered_map<MUINT32, MINT32>* groupMap = nullptr;
};

// Handed to init when the HAL configures the logical device.
struct SensorControlParamInit {
    MINT32 deviceId = -1;
    std::vector<MINT32> sensorIds;
};

// The policy interface the HAL calls; a customer policy derives from it.
class ISensorControl {
public:
    virtual ~ISensorControl() = default;
    virtual bool init(SensorControlParamInit param) = 0;
    virtual bool decideSensorGroup(SensorGroupInfo& group) = 0;
    virtual bool doDecision(SensorControlParamOut& out, SensorControlParamIn const& in) = 0;
    virtual bool uninit() = 0;
};

// The customer library's policy. The HAL finds its factory by name
// (CustomerSensorControl::createInstance, taking the configuration's value) and
// uses the object only through ISensorControl, its one base, which the
// customer library keeps at the start of the object.
class CustomerSensorControl;
using CustomerSensorControlFactory = std::shared_ptr<CustomerSensorControl> (*)(unsigned long);

inline std::shared_ptr<ISensorControl> asSensorControl(std::shared_ptr<CustomerSensorControl> p) {
    // The class is incomplete here: the base is reached through its position.
    auto* base = reinterpret_cast<ISensorControl*>(p.get());
    return std::shared_ptr<ISensorControl>(std::move(p), base);
}

}  // namespace sensorcontrol
}  // namespace policy
}  // namespace pipeline
}  // namespace v3
}  // namespace NSCam
