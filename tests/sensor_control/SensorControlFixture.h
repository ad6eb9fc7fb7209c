/*
 * Builds decision requests, runs them through a policy and reads back the master and each sensor's
 * status. Tests usually alter a request from threeSensors, pass it to decide and check the output
 * with masterOf and statusOf. The policy is new for each test but remembers the last accepted
 * role, so earlier decisions affect later ones.
 */
#pragma once
// A logical back camera of three sensors for the sensor-control tests:
// sensor 0 wide (basic ratio 1.0, role 1, the main sensor), sensor 1 tele
// (2.0, role 2), sensor 2 ultra-wide (0.6, role 0); ratio list
// [0.6, 1.0, 2.0, 10.0].
#include <gtest/gtest.h>

#include <camhal_testing/LogCapture.h>
#include <kelo_standin/AlgoRecorder.h>
#include <kelo_standin/ZoomGeometry.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "customer_sensor_control.h"

namespace sctest {

using namespace NSCam::v3::pipeline::policy::sensorcontrol;
using NSCam::MRect;
using NSCam::MSize;

inline std::shared_ptr<SensorControlInfo> sensorInfo(MUINT32 role, float basic, MSize active = MSize(4000, 3000)) {
    auto i = std::make_shared<SensorControlInfo>();
    i->activeSize = active;
    i->minCropSize = MSize(0, 0);
    i->binValue = 1;
    i->enable = 1;
    i->cameraRole = role;
    i->basicZoomRatio = basic;
    return i;
}

// With both ids left at -1 no hand-over takes place, and the zoom ratio alone picks the master.
// Copies of the request share its sensor infos.
inline SensorControlParamIn threeSensors(float zoom, MINT32 currentMaster = -1, MINT32 recommend = -1) {
    SensorControlParamIn in;
    in.sensorIds = {0, 1, 2};
    in.sensorInfoMap[0] = sensorInfo(1, 1.0f);
    in.sensorInfoMap[1] = sensorInfo(2, 2.0f);
    in.sensorInfoMap[2] = sensorInfo(0, 0.6f);
    in.defaultCropRegion = MRect(0, 0, 4000, 3000);
    in.zoomRatio = zoom;
    in.zoomRatioList = {0.6f, 1.0f, 2.0f, 10.0f};
    in.currentMasterId = currentMaster;
    in.mRecommandId = recommend;
    return in;
}

// The id whose result is master; -1 for none, -2 for more than one.
inline MINT32 masterOf(const SensorControlParamOut& out) {
    MINT32 m = -1;
    for (const auto& kv : out.resultMap) {
        if (!kv.second || !kv.second->isMaster) continue;
        // Only -1 gives way to an id, so -2 sticks: masters 0, 1 and 2 give 0, -2, -2.
        m = m == -1 ? kv.first : -2;
    }
    return m;
}

// A missing or null result gives -1, distinct from status 0, which the crop pass leaves.
inline MINT32 statusOf(const SensorControlParamOut& out, MINT32 id) {
    auto it = out.resultMap.find(id);
    return it == out.resultMap.end() || !it->second ? -1 : it->second->status;
}

class SensorControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelostandin::reset();
        kelostandin::resetBlocks();
        kelostandin::setZoomGeometry({});
        policy = CustomerSensorControl::createInstance(7);
        // A fatal failure here skips the test body, so tests can use policy unchecked.
        ASSERT_TRUE(policy);
    }
    void TearDown() override {
        kelostandin::setZoomGeometry({});
        kelostandin::reset();
    }

    SensorControlParamOut decide(const SensorControlParamIn& in, bool* ok = nullptr) {
        SensorControlParamOut out;
        bool r = policy->doDecision(out, in);
        if (ok) *ok = r;
        return out;
    }

    // Points at the live block, so a later request's values show through it.
    CameraAlgoParams* satBlock() { return keloalgointerfacefuncs::getInstance()->ops->get_sat_params(); }

    std::shared_ptr<CustomerSensorControl> policy;
};

}  // namespace sctest
