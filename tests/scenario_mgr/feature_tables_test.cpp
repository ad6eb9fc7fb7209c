// Feature lookup in the logical, physical and ISP reprocessing tables, the ISP scenario decision and
// the combined hooks.
#include <gtest/gtest.h>

#include <climits>

#include "ScenarioTestSupport.h"

namespace {

using namespace scenario_test;

enum class Cam { Logical, LogicalMasterFlag, Master, Slave };

sm::ScenarioHint hintFor(Cam cam) {
    sm::ScenarioHint h;
    h.isLogical = cam == Cam::Logical || cam == Cam::LogicalMasterFlag;
    h.isMaster = cam == Cam::Master || cam == Cam::LogicalMasterFlag;
    return h;
}

struct LookupCase {
    const char* name;
    Cam cam;
    int scenario;
    const char* expectedName;  // null: not found
    const char* logText;
    int logPriority;           // Android priority of logText
};

// The tables every lookup case runs on: scenario 1 everywhere, 2 only in the logical map, 3 only
// in the physical maps, 4 only in second maps, 5 in a second physical map and the logical map.
sm::ScenarioFeaturesTable withSecond(sm::ScenarioFeaturesMap first, sm::ScenarioFeaturesMap second) {
    sm::ScenarioFeaturesTable t;
    t.push_back(std::move(first));
    t.push_back(std::move(second));
    return t;
}

TableSwap lookupTables() {
    return TableSwap(withSecond({{1, features("L1", {0x1, 0x2})}, {2, features("L2", {0x3})}, {5, features("L5", {0x5})}},
                                {{4, features("L4b", {0x4})}}),
                     withSecond({{1, features("M1", {0x11})}, {3, features("M3", {0x13})}},
                                {{4, features("M4b", {0x14})}, {5, features("M5b", {0x15})}}),
                     withSecond({{1, features("S1", {0x21})}, {3, features("S3", {0x23})}},
                                {{4, features("S4b", {0x24})}, {5, features("S5b", {0x25})}}),
                     table({}));
}

// Catches the wrong table for a camera, a missing or unwanted fall-back to the logical map, maps
// after the first being consulted, and `features` changing on a failed lookup.
class FeatureLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(FeatureLookup, FindsInTheRightMap) {
    const LookupCase& c = GetParam();
    TableSwap swap = lookupTables();
    const sm::ScenarioFeatures before = features("BEFORE", {0xdead, 0xbeef, 0xf00d});
    sm::ScenarioFeatures f = before;
    camhal::LogCapture cap;
    const bool ok = sm::customer_get_features_table_by_scenario(c.scenario, f, hintFor(c.cam));
    EXPECT_EQ(ok, c.expectedName != nullptr);
    if (c.expectedName) {
        EXPECT_EQ(f.scenarioName, c.expectedName);
        const sm::ScenarioFeatures* src = nullptr;
        for (const auto* t : {&sm::gCustomerScenarioFeaturesMaps, &sm::gCustomerScenarioFeaturesMapsPhyMaster,
                              &sm::gCustomerScenarioFeaturesMapsPhySlave})
            for (const auto& kv : t->front())
                if (kv.second.scenarioName == c.expectedName) src = &kv.second;
        ASSERT_NE(src, nullptr);
        EXPECT_TRUE(sameFeatures(f, *src));
    } else {
        EXPECT_TRUE(sameFeatures(f, before));
    }
    bool logged = false;
    for (const auto& l : cap.lines())
        if (l.text.find(c.logText) != std::string::npos && l.priority == c.logPriority) logged = true;
    EXPECT_TRUE(logged) << c.logText;
    EXPECT_TRUE(cap.contains("[customer_get_features_table_by_scenario] scenario:" + std::to_string(c.scenario) +
                             ", table size:2"));
}

const LookupCase kLookupCases[] = {
    {"LogicalHit", Cam::Logical, 1, "L1", "find features for scenario(1 : L1) in logical map", 4},
    {"LogicalIgnoresMasterFlag", Cam::LogicalMasterFlag, 3, nullptr,
     "cannot find features for scenario(3) in logical map", 6},
    {"LogicalMiss", Cam::Logical, 9, nullptr, "cannot find features for scenario(9) in logical map", 6},
    {"LogicalSecondMapNeverFound", Cam::Logical, 4, nullptr, "cannot find features for scenario(4) in logical map", 6},
    {"MasterHit", Cam::Master, 1, "M1", "find features for scenario(1 : M1) in physical master map", 4},
    {"SlaveHit", Cam::Slave, 3, "S3", "find features for scenario(3 : S3) in physical slave map", 4},
    {"MasterFallsBack", Cam::Master, 2, "L2",
     "cannot find features in physical master map, find features for scenario(2 : L2) in logical map", 5},
    {"SlaveFallsBack", Cam::Slave, 2, "L2",
     "cannot find features in physical slave map, find features for scenario(2 : L2) in logical map", 5},
    {"SlaveSecondMapSkippedForLogical", Cam::Slave, 5, "L5",
     "cannot find features in physical slave map, find features for scenario(5 : L5) in logical map", 5},
    {"MasterMissEverywhere", Cam::Master, 9, nullptr,
     "cannot find features for scenario(9) in physical master map and logical map", 6},
    {"SlaveSecondMapsNeverFound", Cam::Slave, 4, nullptr,
     "cannot find features for scenario(4) in physical slave map and logical map", 6},
};

INSTANTIATE_TEST_SUITE_P(Tables, FeatureLookup, ::testing::ValuesIn(kLookupCases),
                         [](const auto& i) { return std::string(i.param.name); });

struct EmptyCase {
    const char* name;
    bool logicalEmpty, physicalEmpty, ispEmpty;
    Cam cam;
    bool isp;  // look up in the ISP table instead
    bool found;
    const char* logText;
};

// Catches a read past the end of a table that holds no map (it must count as not found, with the
// branch's error, `features` unchanged); ASan reports the read in the asan build.
class EmptyTable : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyTable, CountsAsNotFound) {
    const EmptyCase& c = GetParam();
    auto pick = [](bool empty, const char* name) {
        return empty ? sm::ScenarioFeaturesTable{} : table({{1, features(name, {0x1})}});
    };
    TableSwap swap(pick(c.logicalEmpty, "L1"), pick(c.physicalEmpty, "M1"), pick(c.physicalEmpty, "S1"),
                   c.ispEmpty ? sm::ScenarioFeaturesTable{} : table({{301, features("ISP", {0x1})}}));
    sm::ScenarioFeatures f = features("BEFORE", {0x7});
    camhal::LogCapture cap;
    const bool ok = c.isp ? sm::customer_get_isp_hidl_features_table_by_scenario(301, f)
                          : sm::customer_get_features_table_by_scenario(1, f, hintFor(c.cam));
    EXPECT_EQ(ok, c.found);
    if (!c.found) {
        EXPECT_TRUE(sameFeatures(f, features("BEFORE", {0x7})));
    }
    EXPECT_TRUE(cap.contains(c.logText)) << c.logText;
    EXPECT_TRUE(cap.contains("table size:0"));
}

const EmptyCase kEmptyCases[] = {
    {"Logical", true, false, false, Cam::Logical, false, false, "cannot find features for scenario(1) in logical map"},
    {"MasterFallsBackToLogical", false, true, false, Cam::Master, false, true,
     "cannot find features in physical master map, find features for scenario(1 : L1) in logical map"},
    {"SlaveAndLogical", true, true, false, Cam::Slave, false, false,
     "cannot find features for scenario(1) in physical slave map and logical map"},
    {"Isp", false, false, true, Cam::Logical, true, false,
     "cannot find features for scenario(301) in gScenarioFeaturesMap"},
};

INSTANTIATE_TEST_SUITE_P(NoMap, EmptyTable, ::testing::ValuesIn(kEmptyCases),
                         [](const auto& i) { return std::string(i.param.name); });

struct IspTypeCase {
    int type;
    int scenario;
    bool defaultLog;
};

// Catches a reprocessing type mapped to the wrong scenario, and a negative or large type read
// outside the table instead of falling to the default scenario.
class IspScenario : public ::testing::TestWithParam<IspTypeCase> {};

TEST_P(IspScenario, MapsTheType) {
    const IspTypeCase& c = GetParam();
    sm::ScenarioHint hint;
    hint.ispHidlType = c.type;
    hint.ispTuningHint = 6;
    NSCam::IMetadata app;
    camhal::LogCapture cap;
    int scenario = -1;
    ASSERT_TRUE(sm::customer_get_isp_hidl_capture_scenario(scenario, hint, &app));
    EXPECT_EQ(scenario, c.scenario);
    EXPECT_EQ(cap.contains("no dedicated scenario, choose default all scenario"), c.defaultLog);
    EXPECT_TRUE(cap.contains("[customer_get_isp_hidl_capture_scenario] scenarioHint(type:" + std::to_string(c.type) +
                             ", hint:6)"));
    EXPECT_TRUE(cap.contains("[customer_get_isp_hidl_capture_scenario] scenario:" + std::to_string(c.scenario)));
}

const IspTypeCase kIspTypes[] = {
    {0, 302, false}, {1, 303, false},  {2, 304, false},  {3, 305, false},      {4, 306, false},
    {5, 307, false}, {6, 308, false},  {7, 309, false},  {8, 310, false},      {9, 301, false},
    {10, 301, true}, {42, 301, true},  {-1, 301, true},  {INT_MAX, 301, true}, {INT_MIN, 301, true},
};

INSTANTIATE_TEST_SUITE_P(Types, IspScenario, ::testing::ValuesIn(kIspTypes), [](const auto& i) {
    return (i.param.type < 0 ? "Minus" + std::to_string(-static_cast<long long>(i.param.type))
                             : std::to_string(i.param.type));
});

// Catches the scope lines missing on an early return, and the decision running without metadata.
TEST(IspScenarioNullMetadata, FailsInsideTheScope) {
    camhal::LogCapture cap;
    int scenario = 12;
    sm::ScenarioHint hint;
    EXPECT_FALSE(sm::customer_get_isp_hidl_capture_scenario(scenario, hint, nullptr));
    EXPECT_EQ(scenario, 12);
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "[customer_get_isp_hidl_capture_scenario] +");
    EXPECT_EQ(lines[0].tag, "mtkcam-customer_scenario_mgr_ISP");
    EXPECT_NE(lines[1].text.find("pAppMetadata is invalid nullptr!"), std::string::npos);
    EXPECT_EQ(lines[2].text, "[customer_get_isp_hidl_capture_scenario] -");
}

// Catches the ISP lookup falling back to the logical table, and the ISP hooks writing `config`.
TEST(IspCombined, NoFallbackAndConfigUntouched) {
    TableSwap swap(table({{1, features("L1", {0x1})}}), table({}), table({}),
                   table({{302, features("ISP302", {0x2, 0x3})}}));
    NSCam::IMetadata app;
    const sm::CaptureScenarioConfig sentinel{true, 41, 42};
    sm::CaptureScenarioConfig config = sentinel;
    sm::ScenarioFeatures f;
    sm::ScenarioHint hint;
    hint.isLogical = true;

    EXPECT_TRUE(sm::customer_get_isp_hidl_capture_config_by_scenario(302, config));
    hint.ispHidlType = 0;
    int scenario = -1;
    EXPECT_TRUE(sm::customer_get_isp_hidl_capture_scenario(scenario, f, config, hint, &app));
    EXPECT_EQ(scenario, 302);
    EXPECT_TRUE(sameFeatures(f, features("ISP302", {0x2, 0x3})));

    hint.ispHidlType = 1;  // 303: not in the ISP table
    EXPECT_FALSE(sm::customer_get_isp_hidl_capture_scenario(scenario, f, config, hint, &app));
    EXPECT_EQ(scenario, 303);
    EXPECT_TRUE(sameFeatures(f, features("ISP302", {0x2, 0x3})));
    EXPECT_FALSE(sm::customer_get_isp_hidl_features_table_by_scenario(1, f));  // only in the logical table

    scenario = -1;
    EXPECT_FALSE(sm::customer_get_isp_hidl_capture_scenario(scenario, f, config, hint, nullptr));
    EXPECT_EQ(scenario, -1);

    EXPECT_EQ(config.isSuperNightRawReprocess, sentinel.isSuperNightRawReprocess);
    EXPECT_EQ(config.maxAppRaw16OutputBufferNum, sentinel.maxAppRaw16OutputBufferNum);
    EXPECT_EQ(config.maxJpegNum, sentinel.maxJpegNum);
}

// Catches the combined capture hook skipping the configuration, or reporting success when the
// decided scenario has no features.
TEST(CaptureCombined, ConfigFilledThenLookupDecides) {
    PolicyEnv env;
    sm::gIsLowMemoryDevice = false;
    TableSwap swap(table({{103, features("NIGHT", {0x1})}}), table({}), table({}), table({}));
    NSCam::IMetadata app;
    sm::ScenarioHint hint = logicalHint();
    hint.isSuperNightMode = true;
    int scenario = -1;
    sm::ScenarioFeatures f;
    sm::CaptureScenarioConfig config;
    EXPECT_TRUE(sm::customer_get_capture_scenario(scenario, f, config, hint, &app));
    EXPECT_EQ(scenario, 103);
    EXPECT_TRUE(sameFeatures(f, features("NIGHT", {0x1})));
    EXPECT_EQ(config.maxAppRaw16OutputBufferNum, 17);
    EXPECT_EQ(config.maxJpegNum, 8);

    hint = logicalHint();
    hint.isCShot = true;  // 5: not in this table
    EXPECT_FALSE(sm::customer_get_capture_scenario(scenario, f, config, hint, &app));
    EXPECT_EQ(scenario, 5);
    EXPECT_TRUE(sameFeatures(f, features("NIGHT", {0x1})));
    EXPECT_EQ(config.maxAppRaw16OutputBufferNum, 2);  // the configuration ran before the lookup failed
    EXPECT_EQ(config.maxJpegNum, 6);
}

// Catches a shipped table that lacks a scenario the decisions can produce, so that the HAL would get
// "not found" for an ordinary request.
TEST(ShippedTables, HoldEveryDecidedScenario) {
    ASSERT_FALSE(sm::gCustomerScenarioFeaturesMaps.empty());
    const auto& logical = sm::gCustomerScenarioFeaturesMaps.front();
    for (int s : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 103, 104, 105, 106, 107, 51, 52, 53, 54, 55})
        EXPECT_TRUE(logical.count(s)) << "logical scenario " << s;
    ASSERT_FALSE(sm::gCustomerIspHidlScenarioFeaturesMaps.empty());
    for (int s = 301; s <= 310; ++s)
        EXPECT_TRUE(sm::gCustomerIspHidlScenarioFeaturesMaps.front().count(s)) << "ISP scenario " << s;
    for (const auto* t : {&sm::gCustomerScenarioFeaturesMapsPhyMaster, &sm::gCustomerScenarioFeaturesMapsPhySlave}) {
        ASSERT_FALSE(t->empty());
        for (const auto& kv : t->front()) EXPECT_TRUE(logical.count(kv.first)) << "physical-only scenario " << kv.first;
    }
}

}  // namespace
