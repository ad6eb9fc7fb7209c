// Capture scenario decision, buffer configuration and the application's NR and
// high-quality controls.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "ScenarioTestSupport.h"

namespace {

using namespace scenario_test;

// Drives the capture side of the scenario policy: a hint is turned into a scenario number, a
// number into buffer counts, and two application controls into feature bits. The parameterized
// tests take their rows from const arrays, and a row's name becomes part of the gtest case name,
// so it must be unique in its array and purely alphanumeric. Results are judged by the output
// arguments and by log lines, so a LogCapture has to exist before the hook runs. Outputs start
// from values the right answer would not give, or are compared afterwards with what they held,
// which exposes a missing or unwanted write.
struct RuleCase {
    const char* name;
    std::function<void(sm::ScenarioHint&)> set;
    int expected;
    const char* logText;  // the rule's line, or null when the rule logs nothing of its own
};

// Catches a rule tried out of order (a lower rule winning over a higher one) or a wrong number.
class CaptureRuleOrder : public ::testing::TestWithParam<RuleCase> {};

// The setter changes a plain logical hint, so flags it does not touch keep their defaults. Rows
// with two flags show which rule is tried first: CShotBeatsRawReprocess expects 5, and would get 8
// if the raw rule came before.
TEST_P(CaptureRuleOrder, FirstMatchingRuleDecides) {
    const RuleCase& c = GetParam();
    sm::ScenarioHint hint = logicalHint();
    c.set(hint);
    // Empty but not null: the decision refuses a null pointer, while the answers of these rows
    // come from the hint alone.
    NSCam::IMetadata app;
    // Compared with its value after the call rather than with zero, so misuse counted earlier in
    // the process does not matter.
    const auto misuse = camhal::metadataMisuseCount();
    camhal::LogCapture cap;
    // No row expects -77, so a hook that returns true without writing the scenario fails.
    int scenario = -77;
    ASSERT_TRUE(sm::customer_get_capture_scenario(scenario, hint, &app));
    EXPECT_EQ(scenario, c.expected);
    EXPECT_TRUE(cap.contains("[customer_get_capture_scenario] scenario:" + std::to_string(c.expected)));
    // A null text skips only this check. CShotBeatsRawReprocess leaves it null although the CShot
    // scenario has a line, which ForcedZeroIgnored already checks.
    if (c.logText) {
        EXPECT_TRUE(cap.contains(std::string("[customer_get_capture_scenario] ") + c.logText)) << c.logText;
    }
    EXPECT_EQ(camhal::metadataMisuseCount(), misuse);
}

// The "Beats" rows link neighbouring rules into one chain: forced index, 5, 10, 9, 6, 103 or 104,
// 8, 7, 105, 106, 107. Priority does not follow the numbers. Night stands above raw reprocessing
// but still looks at that flag, giving 104 instead of 103 when both are set. A new rule needs a
// row against the one above it and another against the one below.
const RuleCase kRuleCases[] = {
    {"Normal", [](sm::ScenarioHint&) {}, 1, "no dedicated scenario, normal scenario"},
    {"ForcedIndex", [](sm::ScenarioHint& h) { h.captureScenarioIndex = 7; }, 7, "forced captureScenarioIndex:7"},
    {"ForcedOneBeatsCShot", [](sm::ScenarioHint& h) { h.captureScenarioIndex = 1; h.isCShot = true; }, 1,
     "forced captureScenarioIndex:1"},
    {"ForcedBeatsEveryFlag",
     [](sm::ScenarioHint& h) {
         // A flag that won over the index would show as 10, 6 or 104, never as 250.
         h.captureScenarioIndex = 250;
         h.isSuperNightMode = h.isRawReprocess = h.isDngOrOpaqueRaw = h.isRawRequestForIspHidl = true;
     },
     250, nullptr},
    {"ForcedZeroIgnored", [](sm::ScenarioHint& h) { h.captureScenarioIndex = 0; h.isCShot = true; }, 5,
     "CShot scenario!"},
    {"ForcedNegativeIgnored", [](sm::ScenarioHint& h) { h.captureScenarioIndex = -3; h.isCShot = true; }, 5, nullptr},
    {"CShotBeatsRawReprocess", [](sm::ScenarioHint& h) { h.isCShot = h.isRawReprocess = true; }, 5, nullptr},
    {"CShotBeatsIspRaw", [](sm::ScenarioHint& h) { h.isCShot = h.isRawRequestForIspHidl = true; }, 5, nullptr},
    {"IspRaw",
     [](sm::ScenarioHint& h) {
         // The tuning hint affects only the log text checked here. It is 3 in this row and 2 in
         // IspYuv, so a fixed digit in the message would fail one of them.
         h.isRawRequestForIspHidl = true;
         h.ispTuningHint = 3;
     },
     10, "request one raw frame for isp hidl reprocessing, ispTuningHint:3"},
    {"IspRawBeatsIspYuv", [](sm::ScenarioHint& h) { h.isRawRequestForIspHidl = h.isYuvRequestForIspHidl = true; }, 10,
     nullptr},
    {"IspYuv",
     [](sm::ScenarioHint& h) {
         h.isYuvRequestForIspHidl = true;
         h.ispTuningHint = 2;
     },
     9, "request one yuv frame for isp hidl reprocessing, ispTuningHint:2"},
    {"IspYuvBeatsDng", [](sm::ScenarioHint& h) { h.isYuvRequestForIspHidl = h.isDngOrOpaqueRaw = true; }, 9, nullptr},
    {"Dng", [](sm::ScenarioHint& h) { h.isDngOrOpaqueRaw = true; }, 6, "request dng or opaque raw"},
    {"DngBeatsNight", [](sm::ScenarioHint& h) { h.isDngOrOpaqueRaw = h.isSuperNightMode = true; }, 6, nullptr},
    {"Night", [](sm::ScenarioHint& h) { h.isSuperNightMode = true; }, 103, nullptr},
    {"NightWithRawReprocess", [](sm::ScenarioHint& h) { h.isSuperNightMode = h.isRawReprocess = true; }, 104, nullptr},
    {"NightBeatsYuvReprocess", [](sm::ScenarioHint& h) { h.isSuperNightMode = h.isYuvReprocess = true; }, 103,
     nullptr},
    {"RawReprocess", [](sm::ScenarioHint& h) { h.isRawReprocess = true; }, 8, "Raw reprocessing scenario!"},
    {"RawBeatsYuvReprocess", [](sm::ScenarioHint& h) { h.isRawReprocess = h.isYuvReprocess = true; }, 8, nullptr},
    {"YuvReprocess", [](sm::ScenarioHint& h) { h.isYuvReprocess = true; }, 7, "Yuv reprocessing scenario!"},
    {"YuvReprocessBeatsSuperZoom", [](sm::ScenarioHint& h) { h.isYuvReprocess = h.isSuperZoomprocess = true; }, 7,
     nullptr},
    {"SuperZoom", [](sm::ScenarioHint& h) { h.isSuperZoomprocess = true; }, 105, nullptr},
    {"SuperZoomBeatsLLHDR", [](sm::ScenarioHint& h) { h.isSuperZoomprocess = h.isLLHDRMode = true; }, 105, nullptr},
    {"LLHDR", [](sm::ScenarioHint& h) { h.isLLHDRMode = true; }, 106, nullptr},
    {"LLHDRBeatsFaceUI", [](sm::ScenarioHint& h) { h.isLLHDRMode = h.isFaceUI = true; }, 106, nullptr},
    {"FaceUI", [](sm::ScenarioHint& h) { h.isFaceUI = true; }, 107, "FaceUI scenario"},
    {"VSDoF",
     [](sm::ScenarioHint& h) {
         // On device path 1 the feature mode picks the scenario: 1 gives 2, 0 gives 4, and other
         // values such as 5 or -1 give 3.
         h.isDualCam = true;
         h.dualDevicePath = 1;
         h.multiCamFeatureMode = 1;
     },
     2, "DualCam VSDoF scenario!"},
    {"ZoomIgnoresFaceUI",
     [](sm::ScenarioHint& h) {
         // FaceUI alone gives 107 on a logical camera, but the multicam branch does not consult
         // it, so mode 0 still gives 4.
         h.isDualCam = h.isFaceUI = true;
         h.dualDevicePath = 1;
         h.multiCamFeatureMode = 0;
     },
     4, "Zoom scenario!"},
    {"GenericMulticam",
     [](sm::ScenarioHint& h) {
         h.isDualCam = true;
         h.dualDevicePath = 1;
         h.multiCamFeatureMode = 5;
     },
     3, "Default Multicam scenario!"},
    {"MulticamNegativeMode",
     [](sm::ScenarioHint& h) {
         // A negative mode must land in the default case just as 5 does.
         h.isDualCam = true;
         h.dualDevicePath = 1;
         h.multiCamFeatureMode = -1;
     },
     3, nullptr},
    {"MulticamOtherPathSingleFlow",
     [](sm::ScenarioHint& h) {
         // Path 2 leads to the single-camera flow whatever the mode says; the same mode 1 on path
         // 1 gives 2.
         h.isDualCam = true;
         h.dualDevicePath = 2;
         h.multiCamFeatureMode = 1;
     },
     1, "using single cam flow in multicam device."},
    {"NotLogicalNotDualSingleFlow",
     [](sm::ScenarioHint& h) {
         // logicalHint() sets this flag, so it has to be cleared. The hint is then neither logical
         // nor dual, and FaceUI no longer yields 107.
         h.isLogical = false;
         h.isFaceUI = true;
     },
     1, "using single cam flow in multicam device."},
    {"NotLogicalPathOne",
     [](sm::ScenarioHint& h) {
         // isDualCam stays unset: not being logical is enough to reach the multicam choice, where
         // path 1 and mode 0 give 4.
         h.isLogical = false;
         h.dualDevicePath = 1;
         h.multiCamFeatureMode = 0;
     },
     4, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Rules, CaptureRuleOrder, ::testing::ValuesIn(kRuleCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Catches a decision that runs (and overwrites the caller's scenario) without application metadata.
TEST(CaptureScenarioNullMetadata, FailsAndLeavesScenario) {
    camhal::LogCapture cap;
    sm::ScenarioHint hint = logicalHint();
    int scenario = 42;
    EXPECT_FALSE(sm::customer_get_capture_scenario(scenario, hint, nullptr));
    EXPECT_EQ(scenario, 42);
    // The expected text stops at the opening brace and hash, so whatever follows them in the
    // message is free to change.
    EXPECT_TRUE(cap.contains("[customer_get_capture_scenario] pAppMetadata is invalid nullptr! (customer_get_capture_scenario){#"));

    // The overload that also fills features and configuration must fail before touching any of its
    // outputs, so all of them are preset to recognisable values.
    sm::ScenarioFeatures f = features("KEEP", {0x5});
    sm::CaptureScenarioConfig config{true, 99, 98};
    EXPECT_FALSE(sm::customer_get_capture_scenario(scenario, f, config, hint, nullptr));
    EXPECT_EQ(scenario, 42);
    EXPECT_TRUE(sameFeatures(f, features("KEEP", {0x5})));
    EXPECT_TRUE(config.isSuperNightRawReprocess);
    EXPECT_EQ(config.maxAppRaw16OutputBufferNum, 99);
    EXPECT_EQ(config.maxJpegNum, 98);
}

// lowRamLog is separate from lowRam because the flag is not consulted for each scenario:
// RawReprocessIgnoresJpegProp sets it and expects no log line.
struct BufferCase {
    const char* name;
    int scenario;
    bool lowRam;
    const char* jpegProp;  // "vendor.debug.default.jpegnum", null when unset
    bool ispFlow;
    sm::CaptureScenarioConfig expected;
    bool lowRamLog;
};

// Catches wrong buffer counts per scenario, the low-RAM default and the property override being
// mixed up, and the ISP flow override not applying to every scenario. The load-time flag is set
// directly here (it is exported data), since the property is read only once at load.
class CaptureBufferConfig : public ::testing::TestWithParam<BufferCase> {};

TEST_P(CaptureBufferConfig, FillsTheScenarioRow) {
    const BufferCase& c = GetParam();
    // Must come before the flag and the property are set: its constructor saves the flag and
    // clears the properties, and its destructor puts the saved flag back for later tests.
    PolicyEnv env;
    sm::gIsLowMemoryDevice = c.lowRam;
    if (c.jpegProp) camhal::setProperty("vendor.debug.default.jpegnum", c.jpegProp);
    sm::ScenarioHint hint = logicalHint();
    hint.isIspHidlFlow = c.ispFlow;
    // Starts from the opposite flag and from counts of -1, so a field the hook forgets to write
    // cannot match by chance.
    sm::CaptureScenarioConfig config{!c.expected.isSuperNightRawReprocess, -1, -1};
    camhal::LogCapture cap;
    EXPECT_TRUE(sm::customer_get_capture_config_by_scenario(c.scenario, hint, config));
    EXPECT_EQ(config.isSuperNightRawReprocess, c.expected.isSuperNightRawReprocess);
    EXPECT_EQ(config.maxAppRaw16OutputBufferNum, c.expected.maxAppRaw16OutputBufferNum);
    EXPECT_EQ(config.maxJpegNum, c.expected.maxJpegNum);
    EXPECT_EQ(cap.contains("it is low_ram project"), c.lowRamLog);
    EXPECT_EQ(cap.contains("set maxAppRaw16OutputBufferNum=8 for ISP HIDL flow"), c.ispFlow);
}

// For scenarios 1, 5 and 100 the JPEG count is 6, or 5 on a low-RAM device, and a numeric property
// replaces either: LowRamJpegPropWins logs the low-RAM line, yet ends at 9. Scenario 8 keeps its
// own 8 despite a property of 11. The ISP flow replaces only the RAW16 count, raising 3 to 8 for
// scenario 8 and lowering 17 to 8 for 104, while the JPEG count stays.
const BufferCase kBufferCases[] = {
    {"RawReprocess", 8, false, nullptr, false, {false, 3, 8}, false},
    {"RawReprocessIgnoresJpegProp", 8, true, "11", false, {false, 3, 8}, false},
    {"Night", 103, false, nullptr, false, {false, 17, 8}, false},
    {"NightRawReprocess", 104, false, nullptr, false, {true, 17, 8}, false},
    {"CShot", 5, false, nullptr, false, {false, 2, 6}, false},
    {"CShotLowRam", 5, true, nullptr, false, {false, 2, 5}, true},
    {"NormalJpegProp", 1, false, "3", false, {false, 2, 3}, false},
    {"LowRamJpegPropWins", 1, true, "9", false, {false, 2, 9}, true},
    {"BadJpegPropGivesDefault", 1, false, "many", false, {false, 2, 6}, false},
    {"UndecidedValue", 100, false, nullptr, false, {false, 2, 6}, false},
    {"IspFlowNormal", 1, false, nullptr, true, {false, 8, 6}, false},
    {"IspFlowNight", 104, false, nullptr, true, {true, 8, 8}, false},
    {"IspFlowRawReprocess", 8, false, nullptr, true, {false, 8, 8}, false},
};

INSTANTIATE_TEST_SUITE_P(Table, CaptureBufferConfig, ::testing::ValuesIn(kBufferCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Catches the load-time read defaulting to a low-memory device when the property is unset.
TEST(LowMemoryFlag, FalseWhenPropertyUnsetAtLoad) { EXPECT_FALSE(sm::gIsLowMemoryDevice); }

struct ControlCase {
    const char* name;
    std::optional<int32_t> nr;  // nullopt: tag absent
    std::optional<int32_t> hq;
    bool emptyEntries;          // the tags present with no item
    // One combination per feature set, matched by index with `after`, so both lists need the same
    // length.
    std::vector<uint64_t> before;
    std::vector<uint64_t> after;
};

// Catches the controls switching bits they must leave (value 2, absent, empty), a set skipped, and
// the high-quality feature's three bits not moving together.
class FeatureCombinationUpdate : public ::testing::TestWithParam<ControlCase> {};

TEST_P(FeatureCombinationUpdate, SwitchesEverySet) {
    const ControlCase& c = GetParam();
    camhal::MetaBuilder b;
    // Tags without items must act like absent ones. The row using this leaves nr and hq unset, so
    // it also expects no "App set" line.
    if (c.emptyEntries) {
        b.add<MINT32>(MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, {});
        b.add<MINT32>(MTK_CONTROL_CAPTURE_HIGH_QUALITY_YUV, {});
    }
    if (c.nr) b.i32(MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, *c.nr);
    if (c.hq) b.i32(MTK_CONTROL_CAPTURE_HIGH_QUALITY_YUV, *c.hq);
    NSCam::IMetadata app = b.build();
    sm::ScenarioFeatures f = features("S", c.before);
    const auto misuse = camhal::metadataMisuseCount();
    camhal::LogCapture cap;
    EXPECT_TRUE(sm::customer_update_capture_feature_combination(f, &app));
    // Fatal on a mismatch, because the loop below indexes both lists by the same position.
    ASSERT_EQ(f.featureSets.size(), c.after.size());
    for (size_t i = 0; i < c.after.size(); ++i)
        EXPECT_EQ(f.featureSets[i].featureCombination, c.after[i]) << "set " << i;
    // The line is expected whenever the tag holds a value, even 2 or -1, which switch nothing, and
    // even when there are no feature sets.
    EXPECT_EQ(cap.contains("App set MTK_CONTROL_CAPTURE_SINGLE_YUV_NR"), c.nr.has_value());
    EXPECT_EQ(cap.contains("App set MTK_CONTROL_CAPTURE_HIGH_QUALITY_YUV"), c.hq.has_value());
    EXPECT_EQ(camhal::metadataMisuseCount(), misuse);
}

// NR is bit 0x10 and high quality is 0x100c0, that is 0x10000, 0x80 and 0x40 together. Switching
// on ORs the mask in and switching off clears it: 0x100d1 without 0x100c0 leaves 0x11, and 0x8
// with both controls on becomes 0x100d8. Other bits must survive, as the 0x1 does in HqOn.
const ControlCase kControlCases[] = {
    {"NrOn", 1, std::nullopt, false, {0x0, 0x1}, {0x10, 0x11}},
    {"NrOffEverySet", 0, std::nullopt, false, {0x10, 0x11, 0x100d0}, {0x0, 0x1, 0x100c0}},
    {"NrTwoLeaves", 2, std::nullopt, false, {0x10, 0x1}, {0x10, 0x1}},
    {"NrNegativeLeaves", -1, std::nullopt, false, {0x10}, {0x10}},
    {"HqOn", std::nullopt, 1, false, {0x1}, {0x100c1}},
    {"HqOnFromOneBit", std::nullopt, 1, false, {0x40}, {0x100c0}},
    {"HqOffClearsAllThree", std::nullopt, 0, false, {0x100d1, 0x80}, {0x11, 0x0}},
    {"HqTwoLeaves", std::nullopt, 2, false, {0x10040}, {0x10040}},
    {"BothOn", 1, 1, false, {0x0, 0x8}, {0x100d0, 0x100d8}},
    {"NrOnHqOff", 1, 0, false, {0x100c0}, {0x10}},
    {"AbsentLeaves", std::nullopt, std::nullopt, false, {0x100d0, 0x1}, {0x100d0, 0x1}},
    {"EmptyEntriesLeave", std::nullopt, std::nullopt, true, {0x100d0}, {0x100d0}},
    {"NoFeatureSets", 1, 1, false, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Controls, FeatureCombinationUpdate, ::testing::ValuesIn(kControlCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Catches a wrong text or value in the per-set lines the HAL's logs are read by.
TEST(FeatureCombinationLog, NamesTheSetAndBothCombinations) {
    // Opposite values make the order visible: NR is handled first and takes 0x11 to 0x1, and high
    // quality then starts from that 0x1 and reaches 0x100c1.
    NSCam::IMetadata app = camhal::MetaBuilder()
                               .i32(MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, 0)
                               .i32(MTK_CONTROL_CAPTURE_HIGH_QUALITY_YUV, 1)
                               .build();
    sm::ScenarioFeatures f;
    // The log names a set by its first string, the feature name, and not by the combination name
    // "COMB".
    f.featureSets.push_back({"TP_FEATURE_FB", "COMB", 0x1, 0x11});
    camhal::LogCapture cap;
    ASSERT_TRUE(sm::customer_update_capture_feature_combination(f, &app));
    EXPECT_TRUE(cap.contains("[customer_update_capture_feature_combination] App set MTK_CONTROL_CAPTURE_SINGLE_YUV_NR(0)"));
    EXPECT_TRUE(cap.contains("[customer_update_capture_feature_combination] key feature(TP_FEATURE_FB): App disable "
                             "MTK_FEATURE_NR(10), featureCombination(0x11 --> 0x1)"));
    EXPECT_TRUE(cap.contains("key feature(TP_FEATURE_FB): APP enable MTK_FEATURE_HIGH_QUALITY_YUV(100c0), "
                             "featureCombination(0x1 --> 0x100c1)"));
}

// Catches the update touching the features when there is no application metadata.
TEST(FeatureCombinationNullMetadata, WarnsAndLeaves) {
    sm::ScenarioFeatures f = features("S", {0x10});
    camhal::LogCapture cap;
    EXPECT_FALSE(sm::customer_update_capture_feature_combination(f, nullptr));
    EXPECT_EQ(f.featureSets[0].featureCombination, 0x10u);
    auto lines = cap.lines();
    // Fatal when nothing was logged, since the next checks read the first line.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].priority, 5);  // warning
    // Compared for equality, so the warning must be the first line captured and carry no extra
    // text.
    EXPECT_EQ(lines[0].text, "[customer_update_capture_feature_combination] pAppMetadata is invalid nullptr!");
}

}  // namespace
