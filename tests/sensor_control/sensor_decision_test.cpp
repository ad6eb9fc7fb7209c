// Entry paths of the policy: catches input the HAL hands over that the policy
// then reads past (empty sensor list, short ratio list, null pointers), the
// bokeh path deciding the wrong streams, and a lifecycle that does not open
// or close the library's zoom support.
#include <NSCam/StereoSettingProvider.h>

#include <string>
#include <unordered_map>

#include "SensorControlFixture.h"

namespace sctest {
namespace {

using kelostandin::Op;

struct RejectCase {
    const char* name;
    std::vector<MINT32> sensorIds;
    std::vector<float> ratios;
    const char* error;
};

class RejectedInput : public SensorControlTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RejectedInput, FalseBeforeAnythingIsWrittenOrAsked) {
    const RejectCase& c = GetParam();
    SensorControlParamIn in = threeSensors(1.5f, 0, 0);
    in.sensorIds = c.sensorIds;
    in.zoomRatioList = c.ratios;
    in.sensorInfoMap[3] = sensorInfo(0, 0.6f);
    satBlock()->zoomMainSensorId = 77;
    kelostandin::reset();
    camhal::LogCapture cap;
    bool ok = true;
    SensorControlParamOut out = decide(in, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(out.resultMap.empty());
    EXPECT_EQ(kelostandin::callCount(Op::GetSatParams), 0u);
    EXPECT_EQ(kelostandin::callCount(Op::GetPreviewZoom), 0u);
    EXPECT_EQ(satBlock()->zoomMainSensorId, 77);
    EXPECT_TRUE(cap.contains(c.error)) << c.error;
}

const RejectCase kRejectCases[] = {
    {"four_sensors", {0, 1, 2, 3}, {0.6f, 1.0f, 2.0f, 5.0f, 10.0f}, "Not support"},
    {"no_sensors", {}, {0.6f, 1.0f, 2.0f, 10.0f}, "no sensor ids"},
    {"ratio_list_one_short", {0, 1, 2}, {0.6f, 1.0f, 2.0f}, "zoomRatioList has 3 entries"},
    {"ratio_list_empty", {0, 1, 2}, {}, "zoomRatioList has 0 entries"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RejectedInput, ::testing::ValuesIn(kRejectCases),
                         [](const ::testing::TestParamInfo<RejectCase>& i) { return std::string(i.param.name); });

// Bokeh: the first two sensors stream, the first is master, default crops,
// zoom 1.0; the library is not asked.
TEST_F(SensorControlTest, BokehAlwaysStreamsFirstTwo) {
    SensorControlParamIn in = threeSensors(3.0f);
    in.featureMode = 2;
    in.sensorIds = {0, 2, 3};
    in.defaultCropRegion = MRect(10, 20, 300, 400);
    camhal::LogCapture cap;
    bool ok = false;
    SensorControlParamOut out = decide(in, &ok);
    EXPECT_TRUE(ok);
    EXPECT_FLOAT_EQ(out.zoomRatio, 1.0f);
    ASSERT_EQ(out.resultMap.size(), 3u);
    const std::pair<MINT32, MINT32> expected[] = {{0, 2}, {2, 2}, {3, 1}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.first);
        const SensorControlResult& r = *out.resultMap.at(e.first);
        EXPECT_EQ(r.status, e.second);
        EXPECT_EQ(r.isMaster, e.first == 0);
        EXPECT_EQ(r.previewCrop, in.defaultCropRegion);
        EXPECT_EQ(r.captureCrop, in.defaultCropRegion);
    }
    EXPECT_EQ(kelostandin::callCount(Op::GetPreviewZoom), 0u);
    EXPECT_TRUE(cap.contains("kelo_debug Bokeh"));
}

TEST(SensorControlFreeFunctions, AlwaysStreamingKeepsExistingAndEmpty) {
    SensorControlParamIn in;
    in.sensorIds = {4, 5};
    in.defaultCropRegion = MRect(1, 2, 3, 4);
    SensorControlParamOut out;
    out.zoomRatio = 3.0f;
    auto kept = std::make_shared<SensorControlResult>();
    kept->status = 1;
    out.resultMap[5] = kept;
    EXPECT_TRUE(decision_sensor_control_always_streaming(out, in));
    EXPECT_EQ(out.resultMap.at(5), kept);
    EXPECT_EQ(out.resultMap.at(5)->status, 1);
    EXPECT_TRUE(out.resultMap.at(4)->isMaster);
    EXPECT_FLOAT_EQ(out.zoomRatio, 1.0f);

    SensorControlParamIn none;
    SensorControlParamOut untouched;
    untouched.zoomRatio = 3.0f;
    EXPECT_TRUE(decision_sensor_control_always_streaming(untouched, none));
    EXPECT_FLOAT_EQ(untouched.zoomRatio, 3.0f);
    EXPECT_TRUE(untouched.resultMap.empty());

    SensorControlParamOut hook;
    hook.zoomRatio = 2.0f;
    EXPECT_TRUE(customer_decision_sensor_control(hook, in));
    EXPECT_FLOAT_EQ(hook.zoomRatio, 2.0f);
    EXPECT_TRUE(hook.resultMap.empty());
}

// Null per-sensor information is skipped everywhere, not followed.
TEST_F(SensorControlTest, NullSensorInfoSkipped) {
    SensorControlParamIn in = threeSensors(2.1f, 0, 0);
    in.sensorInfoMap[1] = nullptr;  // the tele: ratio master at 2.1
    bool ok = false;
    camhal::LogCapture cap;
    SensorControlParamOut out = decide(in, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out.resultMap.count(1), 0u);
    EXPECT_EQ(out.resultMap.size(), 2u);
    // No sensor has ratio 2.0 now: the ratio's master is sensor 0.
    EXPECT_EQ(masterOf(out), 0);
    EXPECT_TRUE(cap.contains("error, not find camera ratio(2.000000)"));

    // The library failing: every listed sensor still gets the default result.
    kelostandin::scriptStatus(Op::GetPreviewZoom, 1, 1);
    SensorControlParamOut failed = decide(in, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(failed.resultMap.size(), 3u);
}

TEST_F(SensorControlTest, HandOverWithoutMasterInfo) {
    SensorControlParamIn in = threeSensors(2.1f, 0, 0);
    in.sensorInfoMap[1]->basicZoomRatio = 2.5f;  // R[2] = 2.0 maps to no sensor: id 0
    in.sensorInfoMap.erase(0);
    in.sensorInfoMap[9] = sensorInfo(1, 1.0f);
    camhal::LogCapture cap;
    bool ok = false;
    decide(in, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(cap.contains("not find masterID[0]"));
    EXPECT_EQ(policy->getLastCameraRole(), 0u);
}

TEST_F(SensorControlTest, LifecycleOpensAndClosesZoomSupport) {
    camhal::LogCapture cap;
    auto p = CustomerSensorControl::createInstance(42);
    EXPECT_TRUE(cap.contains("[createInstance] createInstance customer"));
    EXPECT_TRUE(p->init(SensorControlParamInit{}));
    EXPECT_TRUE(p->uninit());
    ASSERT_EQ(kelostandin::callOrder(), (std::vector<Op>{Op::AlgoLibOpen, Op::AlgoLibClose}));
    EXPECT_EQ(kelostandin::calls(Op::AlgoLibOpen).at(0).value, 2);
    EXPECT_TRUE(cap.contains("[init] init CustomerSensorControl"));
    EXPECT_TRUE(cap.contains("[uninit] uninit CustomerSensorControl"));
    for (const auto& l : cap.lines()) EXPECT_EQ(l.tag, "OpenKeloAlgoLib");
}

// Group map: every exclusive group of the device is added, a sensor already
// present keeps its group, a null map is not followed.
TEST_F(SensorControlTest, SensorGroupMerge) {
    StereoSettingProvider::setExclusiveGroup(4, {{0, 1}, {2, 1}, {3, 2}});
    std::unordered_map<MUINT32, MINT32> groups{{2, 7}};
    SensorGroupInfo g;
    g.deviceId = 4;
    g.groupMap = &groups;
    EXPECT_TRUE(policy->decideSensorGroup(g));
    EXPECT_EQ(groups, (std::unordered_map<MUINT32, MINT32>{{0, 1}, {2, 7}, {3, 2}}));

    std::unordered_map<MUINT32, MINT32> unknown;
    g.deviceId = 5;
    g.groupMap = &unknown;
    EXPECT_TRUE(policy->decideSensorGroup(g));
    EXPECT_TRUE(unknown.empty());

    camhal::LogCapture cap;
    g.deviceId = 4;
    g.groupMap = nullptr;
    EXPECT_TRUE(policy->decideSensorGroup(g));
    EXPECT_TRUE(cap.contains("has no group map"));
    StereoSettingProvider::clearExclusiveGroups();
}

}  // namespace
}  // namespace sctest
