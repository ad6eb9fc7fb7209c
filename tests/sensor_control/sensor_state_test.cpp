// Streaming states and master hand-over: catches a wrong widening window, a
// master switched before the HAL is ready (black preview), a master held
// forever, and hand-over reading outside the ratio list.
#include <deque>
#include <map>
#include <string>

#include "SensorControlFixture.h"

namespace sctest {
namespace {

struct StateCase {
    const char* name;
    float zoom;
    MINT32 currentMaster, recommend;
    MUINT32 uwReady;             // readyFlag of the ultra-wide
    // Requests decided first: zoom, and the HAL's current master (also recommended).
    std::vector<std::pair<float, MINT32>> warmUp;
    bool ok;
    MINT32 master;
    std::map<MINT32, MINT32> status;
    MUINT32 lastRole;
};

class StateDecision : public SensorControlTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateDecision, StatesMasterAndRole) {
    const StateCase& c = GetParam();
    for (const auto& w : c.warmUp) {
        bool ok = false;
        decide(threeSensors(w.first, w.second, w.second), &ok);
        ASSERT_TRUE(ok);
    }
    SensorControlParamIn in = threeSensors(c.zoom, c.currentMaster, c.recommend);
    in.sensorInfoMap[2]->readyFlag = c.uwReady;
    bool ok = false;
    SensorControlParamOut out = decide(in, &ok);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(masterOf(out), c.master);
    for (const auto& kv : c.status) EXPECT_EQ(statusOf(out, kv.first), kv.second) << "sensor " << kv.first;
    EXPECT_EQ(policy->getLastCameraRole(), c.lastRole);
}

const StateCase kStateCases[] = {
    // 1.0 x 1.2 is not above 1.9: the ultra-wide stands by; the tele streams
    // (2.0 x 0.8 < 1.9 < 10.0 x 1.2); the wide is the main sensor.
    {"wide_accepted", 1.9f, 0, 0, 0, {}, true, 0, {{0, 2}, {1, 2}, {2, 1}}, 1},
    // Zooming in without a recommendation for the tele: back to the sensor of R[1].
    {"zoom_in_held", 2.1f, 0, 0, 0, {{1.5f, 0}}, true, 0, {{0, 2}, {1, 2}, {2, 1}}, 1},
    {"zoom_in_recommended", 2.1f, 0, 1, 0, {{1.5f, 0}}, true, 1, {{0, 2}, {1, 2}, {2, 1}}, 2},
    // The HAL already runs the tele: accepted whatever the recommendation.
    {"zoom_in_current", 2.1f, 1, 0, 0, {{1.5f, 0}}, true, 1, {{0, 2}, {1, 2}, {2, 1}}, 2},
    // Zooming out to an ultra-wide that is not ready: back to the sensor of R[1].
    {"zoom_out_not_ready", 0.9f, 0, 2, 0, {{1.5f, 0}}, true, 0, {{0, 2}, {1, 1}, {2, 2}}, 1},
    {"zoom_out_ready", 0.9f, 0, 2, 1, {{1.5f, 0}}, true, 2, {{0, 2}, {1, 1}, {2, 2}}, 0},
    // Same role as the last accepted master while the HAL reports another.
    {"same_role", 2.1f, 0, 0, 0, {{1.5f, 0}, {2.5f, 1}}, true, 1, {{0, 2}, {1, 2}, {2, 1}}, 2},
    // No hand-over without both HAL ids: the ratio's master, role unchanged.
    {"no_current_master", 2.1f, -1, 1, 0, {{1.5f, 0}}, true, 1, {{1, 2}}, 1},
    {"no_recommendation", 2.1f, 0, -1, 0, {{1.5f, 0}}, true, 1, {{1, 2}}, 1},
    // The last entry is in range but in no interval: sensor id 0.
    {"last_ratio_entry", 10.0f, -1, -1, 0, {}, true, 0, {{0, 2}, {1, 2}, {2, 1}}, 0},
    {"first_ratio_entry", 0.6f, -1, -1, 0, {}, true, 2, {{0, 2}, {1, 1}, {2, 2}}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, StateDecision, ::testing::ValuesIn(kStateCases),
                         [](const ::testing::TestParamInfo<StateCase>& i) { return std::string(i.param.name); });

// Out of range: the first sensor streams as master, the zoom resets to 1.0,
// false, and the other results stay as the crop pass left them.
class OutOfRange : public SensorControlTest, public ::testing::WithParamInterface<float> {};

TEST_P(OutOfRange, OnlyFirstSensorActivated) {
    camhal::LogCapture cap;
    bool ok = true;
    SensorControlParamOut out = decide(threeSensors(GetParam(), 0, 0), &ok);
    EXPECT_FALSE(ok);
    EXPECT_FLOAT_EQ(out.zoomRatio, 1.0f);
    ASSERT_EQ(out.resultMap.size(), 3u);
    EXPECT_TRUE(out.resultMap.at(0)->isMaster);
    EXPECT_EQ(out.resultMap.at(0)->status, 2);
    for (MINT32 id : {1, 2}) {
        EXPECT_FALSE(out.resultMap.at(id)->isMaster);
        EXPECT_EQ(out.resultMap.at(id)->status, 0);
    }
    EXPECT_TRUE(cap.contains("zoomratio error, only active first sensor"));
    EXPECT_EQ(policy->getLastCameraRole(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Zooms, OutOfRange, ::testing::Values(0.5f, 10.5f));

// A HAL that feeds the previous master back as the current one, recommends
// the sensor of the zoom two requests late, and flags a sensor ready after
// three streaming requests in a row.
struct HalModel {
    std::deque<MINT32> wanted;
    std::map<MINT32, int> streamedFor;
    MINT32 previousMaster = -1;

    static MINT32 wantedFor(float z) { return z < 1.0f ? 2 : z < 2.0f ? 0 : 1; }

    SensorControlParamIn request(float z) {
        wanted.push_back(wantedFor(z));
        SensorControlParamIn in = threeSensors(z, previousMaster, wanted.size() > 2 ? wanted.front() : -1);
        if (wanted.size() > 2) wanted.pop_front();
        for (auto& kv : in.sensorInfoMap) kv.second->readyFlag = streamedFor[kv.first] >= 3 ? 1 : 0;
        return in;
    }
    void answer(const SensorControlParamOut& out) {
        for (const auto& kv : out.resultMap) streamedFor[kv.first] = kv.second->status == 2 ? streamedFor[kv.first] + 1 : 0;
        if (masterOf(out) >= 0) previousMaster = masterOf(out);
    }
};

TEST_F(SensorControlTest, ZoomInAndOutWithLateHal) {
    struct Step {
        float zoom;
        MINT32 master;
        MUINT32 lastRole;
    };
    const Step steps[] = {
        {1.0f, 0, 0}, {1.1f, 0, 0},  // no recommendation yet: nothing accepted
        {1.2f, 0, 1}, {1.3f, 0, 1}, {1.4f, 0, 1}, {1.5f, 0, 1}, {1.6f, 0, 1}, {1.7f, 0, 1}, {1.8f, 0, 1},
        {1.9f, 0, 1},
        {2.0f, 0, 1}, {2.1f, 0, 1},  // tele by ratio, held until the HAL recommends it
        {2.2f, 1, 2}, {2.3f, 1, 2}, {2.4f, 1, 2}, {2.5f, 1, 2},
        {2.4f, 1, 2}, {2.3f, 1, 2}, {2.2f, 1, 2}, {2.1f, 1, 2}, {2.0f, 1, 2},
        {1.9f, 0, 1},  // the wide always streams, so it is ready at once
        {1.8f, 0, 1}, {1.7f, 0, 1}, {1.6f, 0, 1}, {1.5f, 0, 1}, {1.4f, 0, 1}, {1.3f, 0, 1}, {1.2f, 0, 1},
        {1.1f, 0, 1}, {1.0f, 0, 1},
        {0.9f, 0, 1},  // ultra-wide by ratio but streaming for two requests only
        {0.8f, 2, 0},
    };
    HalModel hal;
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "request " << n++ << " zoom " << s.zoom);
        bool ok = false;
        SensorControlParamOut out = decide(hal.request(s.zoom), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(masterOf(out), s.master);
        EXPECT_EQ(statusOf(out, masterOf(out)), 2) << "the master must stream";
        EXPECT_EQ(policy->getLastCameraRole(), s.lastRole);
        hal.answer(out);
    }
}

// Hand-over never reads outside zoomRatioList: the ratio's master stays and
// the role is kept.
TEST_F(SensorControlTest, HandOverFallbackOutsideRatioList) {
    // Zoom-in: a sensor in role 5 (no zoom slot, no result) is the ratio's
    // master; without a recommendation the fallback would be R[4] of 4 entries.
    SensorControlParamIn in = threeSensors(3.0f, 0, 0);
    in.sensorInfoMap[1]->cameraRole = 5;
    camhal::LogCapture cap;
    bool ok = false;
    SensorControlParamOut out = decide(in, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(masterOf(out), -1);  // the role-5 sensor has no result to mark
    EXPECT_EQ(policy->getLastCameraRole(), 0u);
    EXPECT_TRUE(cap.contains("curCameraRole[5], lastCameraRole[0]"));

    // Zoom-out: two sensors, ratio list of three entries. A master in role 3
    // is accepted, then a role-2 sensor that is not ready would fall back to
    // R[3].
    auto twoSensors = [](float z, MINT32 current) {
        SensorControlParamIn p;
        p.sensorIds = {5, 6};
        p.sensorInfoMap[5] = sensorInfo(3, 1.0f);
        p.sensorInfoMap[6] = sensorInfo(2, 2.0f);
        p.defaultCropRegion = MRect(0, 0, 4000, 3000);
        p.zoomRatio = z;
        p.zoomRatioList = {1.0f, 2.0f, 10.0f};
        p.currentMasterId = current;
        p.mRecommandId = current;
        return p;
    };
    auto other = CustomerSensorControl::createInstance(0);
    SensorControlParamOut first;
    ASSERT_TRUE(other->doDecision(first, twoSensors(1.5f, 5)));
    ASSERT_EQ(other->getLastCameraRole(), 3u);
    SensorControlParamOut second;
    ASSERT_TRUE(other->doDecision(second, twoSensors(2.5f, 5)));
    EXPECT_EQ(masterOf(second), 6);
    EXPECT_EQ(other->getLastCameraRole(), 3u);
}

// A ratio that matches no sensor's basic ratio maps to sensor id 0.
TEST_F(SensorControlTest, UnmatchedRatioMapsToSensorZero) {
    SensorControlParamIn in = threeSensors(1.5f);
    in.sensorInfoMap[0]->basicZoomRatio = 1.05f;
    camhal::LogCapture cap;
    bool ok = false;
    SensorControlParamOut out = decide(in, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(masterOf(out), 0);
    EXPECT_TRUE(cap.contains("error, not find camera ratio(1.000000)"));
}

}  // namespace
}  // namespace sctest
