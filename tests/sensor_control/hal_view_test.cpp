// The HAL's view of the policy: it knows CustomerSensorControl only by name
// and reaches ISensorControl through the object's start
// (sensorcontrol::asSensorControl). Catches a base or member placed before the
// interface, which would make the HAL call through a wrong virtual table.
#include <NSCam/pipeline/policy/SensorControl.h>
#include <gtest/gtest.h>

#include "customer_sensor_control.h"

namespace sc = NSCam::v3::pipeline::policy::sensorcontrol;

TEST(SensorControlHalView, TheInterfaceIsAtTheStartOfTheObject) {
    std::shared_ptr<sc::CustomerSensorControl> p = sc::CustomerSensorControl::createInstance(0);
    ASSERT_NE(p, nullptr);
    const void* asBase = static_cast<sc::ISensorControl*>(p.get());
    EXPECT_EQ(asBase, static_cast<const void*>(p.get()));
    std::shared_ptr<sc::ISensorControl> viaHal = sc::asSensorControl(p);
    EXPECT_EQ(viaHal.get(), static_cast<sc::ISensorControl*>(p.get()));
    EXPECT_EQ(p.use_count(), 2);  // the view shares the policy's ownership
}
