// Streaming scenario decision and the stabilisation margin and queue count of a stream.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "ScenarioTestSupport.h"

namespace {

using namespace scenario_test;

// One row of the decision table. The logged line is checked as well as the number because several
// branches end in the same scenario.
struct StreamCase {
    const char* name;
    // Edits a fresh logicalHint() in place, so a row states just the fields that matter to its
    // rule.
    std::function<void(sm::ScenarioHint&)> set;
    int expected;
    const char* logText;
};

// Catches the forced index, the dual-camera modes and the video flag being tried in the wrong order.
class StreamingDecision : public ::testing::TestWithParam<StreamCase> {};

// Calls the overload that only decides. It takes no feature table, so a row may expect a number
// such as 7 without any table holding it.
TEST_P(StreamingDecision, Decides) {
    const StreamCase& c = GetParam();
    sm::ScenarioHint hint = logicalHint();
    c.set(hint);
    NSCam::IMetadata app;
    // Has to exist before the hook runs, since the checks below read the lines logged during the
    // call.
    camhal::LogCapture cap;
    int scenario = -1;
    ASSERT_TRUE(sm::customer_get_streaming_scenario(scenario, hint, &app));
    EXPECT_EQ(scenario, c.expected);
    EXPECT_TRUE(cap.contains("[customer_get_streaming_scenario] scenario:" + std::to_string(c.expected)));
    // Preview and Dual0 both give 51, and this text is what tells the normal branch from the
    // dual-camera one.
    EXPECT_TRUE(cap.contains(std::string("[customer_get_streaming_scenario] ") + c.logText)) << c.logText;
}

// The rows fix the precedence: a forced index above zero, then dual camera, then the video flag.
// Forced sets all three and still expects 7, while an index of 0 falls through to video and 52.
// Dual modes 1, 2 and 3 give 53, 54 and 55. Other dual modes give 51 even with isVideo set, so
// DualVideoIsStillDual expects 51 and not 52.
const StreamCase kStreamCases[] = {
    {"Preview", [](sm::ScenarioHint&) {}, 51, "no dedicated scenario, normal scenario"},
    {"Video", [](sm::ScenarioHint& h) { h.isVideo = true; }, 52, "no dedicated scenario, normal scenario"},
    {"Forced", [](sm::ScenarioHint& h) { h.streamingScenarioIndex = 7; h.isDualCam = h.isVideo = true; h.dualFeatureMode = 1; }, 7, "forced streamingScenarioIndex:7"},
    {"ForcedZeroIgnored", [](sm::ScenarioHint& h) { h.streamingScenarioIndex = 0; h.isVideo = true; }, 52, "no dedicated scenario, normal scenario"},
    {"Dual1", [](sm::ScenarioHint& h) { h.isDualCam = true; h.dualFeatureMode = 1; }, 53, "DualCam scenario!"},
    {"Dual2", [](sm::ScenarioHint& h) { h.isDualCam = true; h.dualFeatureMode = 2; }, 54, "DualCam scenario!"},
    {"Dual3", [](sm::ScenarioHint& h) { h.isDualCam = true; h.dualFeatureMode = 3; }, 55, "DualCam scenario!"},
    {"Dual4", [](sm::ScenarioHint& h) { h.isDualCam = true; h.dualFeatureMode = 4; }, 51, "DualCam scenario!"},
    {"Dual0", [](sm::ScenarioHint& h) { h.isDualCam = true; h.dualFeatureMode = 0; }, 51, "DualCam scenario!"},
    {"DualVideoIsStillDual", [](sm::ScenarioHint& h) { h.isDualCam = h.isVideo = true; h.dualFeatureMode = 0; }, 51, "DualCam scenario!"},
};

// The row name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Rules, StreamingDecision, ::testing::ValuesIn(kStreamCases),
                         [](const auto& i) { return std::string(i.param.name); });

// One row sets up the model, the metadata tags, the stream kind and the debug properties, then
// states what the hook should append and which queue count should remain.
struct MarginCase {
    const char* name;
    const char* model;  // null: property unset
    // An empty optional leaves the tag out of the metadata, which is a different input from a tag
    // holding 0; SwitchMissing and SwitchZero cover both.
    std::optional<int32_t> marginSwitch, marginMode, platformMode;
    // Passed as the last argument of the hook. The rows expect it to matter for QM3502R_ZN, where
    // true suppresses margin and queue count even with both properties set, and to be ignored for
    // QM3503R_ZN.
    bool trailing;
    bool isVideo;
    // Null leaves the property unset, so the rule's own value applies; the same holds for
    // qCountProp.
    const char* marginProp;
    const char* qCountProp;
    std::vector<int32_t> margins;  // appended after the HAL's own entry
    int32_t qCount;                // the start value -7 when unchanged
};

// Catches the margin rule applying in the wrong model group, mode or switch state, the trailing
// bool mattering outside its group, a prefix counting as a model, and the queue count reaching
// a preview stream.
class StreamingConfig : public ::testing::TestWithParam<MarginCase> {};

TEST_P(StreamingConfig, AppliesTheMarginRule) {
    const MarginCase& c = GetParam();
    PolicyEnv env;
    if (c.model) camhal::setProperty("ro.product.model.qzt", c.model);
    if (c.marginProp) camhal::setProperty("vendor.debug.scenario.s.eisMargin", c.marginProp);
    if (c.qCountProp) camhal::setProperty("vendor.debug.scenario.s.eisQCount", c.qCountProp);
    camhal::MetaBuilder b;
    if (c.marginSwitch) b.i32(KELO_CONTROL_MARGIN_SWITCH, *c.marginSwitch);
    if (c.marginMode) b.i32(KELO_CONTROL_MARGIN_MODE, *c.marginMode);
    if (c.platformMode) b.i32(MTK_STREAMING_FEATURE_HFPS_MODE, *c.platformMode);
    NSCam::IMetadata app = b.build();
    sm::ScenarioHint hint = logicalHint();
    hint.isVideo = c.isVideo;
    sm::StreamingScenarioConfig config;
    // The existing entry shows that the hook appends and does not replace the list. The queue
    // count starts at -7, a value no row expects to be written, so an untouched count can be
    // recognised.
    config.fixMarginList = {11};
    config.qCount = -7;
    camhal::LogCapture cap;
    // Scenario 51 and the empty features are the same for every row, so the differences in queue
    // count come from hint.isVideo and not from the scenario number.
    EXPECT_TRUE(sm::customer_get_streaming_config(51, sm::ScenarioFeatures{}, config, hint, &app, c.trailing));
    std::vector<int32_t> expected = {11};
    expected.insert(expected.end(), c.margins.begin(), c.margins.end());
    // Compares the whole list, so a lost first entry, a wrong order or a duplicate append fails
    // too.
    EXPECT_EQ(config.fixMarginList, expected);
    EXPECT_EQ(config.qCount, c.qCount);
    // The logged size includes the entry that was there before: QM3504Mode2Video ends with {11,
    // 43} and logs fixMarginList(2), qCount(4).
    EXPECT_TRUE(cap.contains("[customer_get_streaming_config] streaming scenario config, fixMarginList(" +
                             std::to_string(expected.size()) + "), qCount(" + std::to_string(c.qCount) + ")"));
    for (int32_t m : expected) EXPECT_TRUE(cap.contains("fix margin add (" + std::to_string(m) + ")")) << m;
}

// With a nonzero switch, mode 2 gives margin 43 and modes 1, 4 and 7 give 25; modes 0 and 3 change
// nothing. QM3502R_ZN differs: mode 2, or platform mode 1, adds no margin unless the property
// supplies one, yet video still gets its queue count. That count is 4 for QM3503 to QM3506 and 30
// otherwise, and the property replaces it on video only. A margin property of 0 appends nothing
// but leaves the count at 4.
const MarginCase kMarginCases[] = {
    {"QM3504Mode2Preview", "QM3504R_ZN", 1, 2, std::nullopt, false, false, nullptr, nullptr, {43}, -7},
    {"QM3504Mode2Video", "QM3504R_ZN", 1, 2, std::nullopt, false, true, nullptr, nullptr, {43}, 4},
    {"QM3503Mode1Video", "QM3503R_ZN", 1, 1, std::nullopt, false, true, nullptr, nullptr, {25}, 4},
    {"QM3505Mode4Video", "QM3505R_ZN", 1, 4, 1, false, true, nullptr, nullptr, {25}, 4},
    {"QM3506Mode7Video", "QM3506R_ZN", 1, 7, std::nullopt, false, true, nullptr, nullptr, {25}, 4},
    {"QM3503TrailingIgnored", "QM3503R_ZN", 1, 2, std::nullopt, true, true, nullptr, nullptr, {43}, 4},
    {"QM3502PlatformOneNoMargin", "QM3502R_ZN", 1, 1, 1, false, true, nullptr, nullptr, {}, 30},
    {"QM3502PlatformOneMarginProp", "QM3502R_ZN", 1, 1, 1, false, true, "10", nullptr, {10}, 30},
    {"QM3502PlatformZero", "QM3502R_ZN", 1, 1, 0, false, true, nullptr, nullptr, {25}, 30},
    {"QM3502Mode2", "QM3502R_ZN", 1, 2, std::nullopt, false, true, nullptr, nullptr, {}, 30},
    {"QM3502TrailingTrue", "QM3502R_ZN", 1, 1, 0, true, true, "10", "9", {}, -7},
    {"OtherModelPlatformOne", "QM9999", 1, 4, 1, false, true, nullptr, nullptr, {25}, 30},
    {"LongerModelIsNoGroup", "QM3503R_ZN_PRO", 1, 2, std::nullopt, false, true, nullptr, nullptr, {43}, 30},
    {"ShorterModelIsNoGroup", "QM3503R_Z", 1, 1, std::nullopt, false, true, nullptr, nullptr, {25}, 30},
    {"NoModel", nullptr, 1, 1, std::nullopt, false, true, nullptr, nullptr, {25}, 30},
    {"Mode3", "QM3503R_ZN", 1, 3, std::nullopt, false, true, nullptr, nullptr, {}, -7},
    {"Mode0", "QM3503R_ZN", 1, 0, std::nullopt, false, true, nullptr, nullptr, {}, -7},
    {"SwitchZero", "QM3503R_ZN", 0, 2, std::nullopt, false, true, nullptr, nullptr, {}, -7},
    {"SwitchMissing", "QM3503R_ZN", std::nullopt, 2, std::nullopt, false, true, nullptr, nullptr, {}, -7},
    {"SwitchNegative", "QM3503R_ZN", -1, 2, std::nullopt, false, true, nullptr, nullptr, {43}, 4},
    {"MarginPropOverrides", "QM3503R_ZN", 1, 2, std::nullopt, false, true, "16", nullptr, {16}, 4},
    {"MarginPropZeroAppendsNothing", "QM3503R_ZN", 1, 2, std::nullopt, false, true, "0", nullptr, {}, 4},
    {"QCountPropOverrides", "QM3503R_ZN", 1, 2, std::nullopt, false, true, nullptr, "12", {43}, 12},
    {"QCountPropNotOnPreview", "QM3503R_ZN", 1, 2, std::nullopt, false, false, nullptr, "12", {43}, -7},
};

INSTANTIATE_TEST_SUITE_P(Rule, StreamingConfig, ::testing::ValuesIn(kMarginCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Catches a crash or a changed configuration when the HAL passes no application metadata.
TEST(StreamingConfigNullMetadata, TagsCountAsMissing) {
    PolicyEnv env;
    camhal::setProperty("ro.product.model.qzt", "QM3503R_ZN");
    sm::ScenarioHint hint = logicalHint();
    // Model and video flag are chosen so that a queue count of 4 would follow if the margin tags
    // were present; the start value 3 therefore exposes a wrong write.
    hint.isVideo = true;
    sm::StreamingScenarioConfig config;
    config.qCount = 3;
    // Missing metadata is not an error here, unlike in the scenario decision, which returns false
    // for it.
    EXPECT_TRUE(sm::customer_get_streaming_config(51, sm::ScenarioFeatures{}, config, hint, nullptr, false));
    EXPECT_TRUE(config.fixMarginList.empty());
    EXPECT_EQ(config.qCount, 3);
}

// Catches the combined call touching its outputs after a failed step, or skipping the configuration.
TEST(StreamingCombined, StopsAtTheFirstFailure) {
    PolicyEnv env;
    camhal::setProperty("ro.product.model.qzt", "QM3504R_ZN");
    NSCam::IMetadata app =
        camhal::MetaBuilder().i32(KELO_CONTROL_MARGIN_SWITCH, 1).i32(KELO_CONTROL_MARGIN_MODE, 2).build();
    // Scenario 52 is the sole entry, so the video decision can be looked up and the forced index
    // 77 cannot.
    TableSwap swap(table({{52, features("VIDEO", {0x800})}}), table({}), table({}), table({}));
    sm::ScenarioHint hint = logicalHint();
    hint.isVideo = true;

    int scenario = -1;
    sm::ScenarioFeatures f;
    sm::StreamingScenarioConfig config;
    // The decision is the first step and fails on null metadata, so scenario keeps its -1.
    EXPECT_FALSE(sm::customer_get_streaming_scenario(scenario, f, config, hint, nullptr, false));
    EXPECT_EQ(scenario, -1);
    EXPECT_TRUE(config.fixMarginList.empty());

    hint.streamingScenarioIndex = 77;  // not in the table
    EXPECT_FALSE(sm::customer_get_streaming_scenario(scenario, f, config, hint, &app, false));
    // The decision had already succeeded, so its result is stored although the call returns false.
    EXPECT_EQ(scenario, 77);
    EXPECT_TRUE(f.featureSets.empty());
    // The metadata asks for margin 43, so an empty list proves that the lookup comes before the
    // configuration. The combined capture hook runs them the other way round.
    EXPECT_TRUE(config.fixMarginList.empty());
    EXPECT_EQ(config.qCount, 0);

    // A negative index switches forcing off, and the video flag decides again. The outputs are
    // reused on purpose: the list is exactly {43} only if the two failed calls added nothing.
    hint.streamingScenarioIndex = -1;
    EXPECT_TRUE(sm::customer_get_streaming_scenario(scenario, f, config, hint, &app, false));
    EXPECT_EQ(scenario, 52);
    EXPECT_TRUE(sameFeatures(f, features("VIDEO", {0x800})));
    EXPECT_EQ(config.fixMarginList, std::vector<int32_t>{43});
    EXPECT_EQ(config.qCount, 4);
}

// Catches a decision that overwrites the caller's scenario without application metadata.
TEST(StreamingScenarioNullMetadata, FailsAndLeavesScenario) {
    camhal::LogCapture cap;
    // Differs from the 51 that a plain logical hint is decided as, so an overwrite would show.
    int scenario = 9;
    EXPECT_FALSE(sm::customer_get_streaming_scenario(scenario, logicalHint(), nullptr));
    EXPECT_EQ(scenario, 9);
    EXPECT_TRUE(cap.contains("[customer_get_streaming_scenario] pAppMetadata is invalid nullptr!"));
}

}  // namespace
