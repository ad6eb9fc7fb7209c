#pragma once
// Customer sensor-control policy of a multi-camera logical device: per request,
// which physical sensors stream, which one is master, and each sensor's crop
// at the current zoom.
#include <NSCam/pipeline/policy/SensorControl.h>

#include <memory>
#include <mutex>

#include "keloalgo/KeloExport.h"

namespace NSCam {
namespace v3 {
namespace pipeline {
namespace policy {
namespace sensorcontrol {

class CustomerSensorControl : public ISensorControl {
public:
    KELO_EXPORT static std::shared_ptr<CustomerSensorControl> createInstance(unsigned long value);

    explicit CustomerSensorControl(unsigned long value) : mValue(value) {}
    ~CustomerSensorControl() override = default;

    bool init(SensorControlParamInit param) override;
    bool decideSensorGroup(SensorGroupInfo& group) override;
    bool doDecision(SensorControlParamOut& out, SensorControlParamIn const& in) override;
    bool uninit() override;

    // Streaming states and master of this request; out.zoomRatio is already
    // the effective ratio. Runs under mLock.
    bool decideSensorState(SensorControlParamOut& out, SensorControlParamIn const& in);
    // Fills the library's zoom section, asks it for the zoom rectangles and
    // turns them into one result per sensor. Runs under mLock.
    bool getSensorCrop(SensorControlParamOut& out, SensorControlParamIn const& in);

    MUINT32 getLastCameraRole() const { return lastCameraRole; }

private:
    [[maybe_unused]] unsigned long mValue;  // kept for the HAL; not used by the decision
    std::mutex mLock;
    // Camera role of the last accepted master.
    MUINT32 lastCameraRole = 0;
};

KELO_EXPORT bool customer_decision_sensor_control(SensorControlParamOut& out, SensorControlParamIn const& in);
// Bokeh: the first two sensors stream, the first is master, default crops.
KELO_EXPORT bool decision_sensor_control_always_streaming(SensorControlParamOut& out, SensorControlParamIn const& in);

}  // namespace sensorcontrol
}  // namespace policy
}  // namespace pipeline
}  // namespace v3
}  // namespace NSCam
