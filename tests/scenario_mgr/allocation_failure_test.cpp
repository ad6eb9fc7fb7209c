// Catches an exception leaving a scenario hook when an allocation fails (the HAL's process would
// end), and a failed copy leaving the caller's record half overwritten.
#include <gtest/gtest.h>

#include <functional>

#include "ScenarioTestSupport.h"
#include "support/ReplacedNew.h"

namespace {

using namespace scenario_test;

// Runs `call` with its k-th allocation failing, for k = 1, 2, ... until a run allocates fewer
// than k times. `prepare` resets the outputs before each run (its allocations never fail);
// `check(ok, fired)` judges each run.
void everyAllocationFails(const std::function<void()>& prepare, const std::function<bool()>& call,
                          const std::function<void(bool, bool)>& check) {
    camhal::setLogToStderr(false);
    for (long k = 1; k < 1000; ++k) {
        prepare();
        alloc_hooks::failNth(k);
        bool ok = false;
        bool threw = false;
        try {
            ok = call();
        } catch (...) {
            threw = true;
        }
        const bool fired = alloc_hooks::fired();
        alloc_hooks::failNth(0);
        EXPECT_FALSE(threw) << "allocation " << k;
        check(ok, fired);
        if (!fired) break;
    }
    camhal::setLogToStderr(true);
}

// The lookups copy the table entry; a failure returns false and leaves `features` as it was.
class LookupAllocationFailure : public ::testing::TestWithParam<int> {};

TEST_P(LookupAllocationFailure, FalseAndRecordUnchanged) {
    TableSwap swap(table({{1, features("LOGICAL_NORMAL_WITH_A_LONG_NAME", {0x1, 0x2, 0x3})},
                          {2, features("LOGICAL_ONLY_WITH_A_LONG_NAME", {0x4, 0x5})}}),
                   table({{1, features("MASTER_NORMAL_WITH_A_LONG_NAME", {0x6})}}), table({}),
                   table({{301, features("ISP_ALL_WITH_A_LONG_NAME", {0x7, 0x8})}}));
    const sm::ScenarioFeatures before = features("BEFORE_WITH_A_LONG_NAME", {0xa, 0xb});
    sm::ScenarioFeatures f;
    std::function<bool()> call;
    sm::ScenarioHint hint;
    switch (GetParam()) {
        case 0:  // logical hit
            hint.isLogical = true;
            call = [&] { return sm::customer_get_features_table_by_scenario(1, f, hint); };
            break;
        case 1:  // physical master hit
            hint.isMaster = true;
            call = [&] { return sm::customer_get_features_table_by_scenario(1, f, hint); };
            break;
        case 2:  // physical slave falls back to the logical map
            call = [&] { return sm::customer_get_features_table_by_scenario(2, f, hint); };
            break;
        default:  // ISP reprocessing table
            call = [&] { return sm::customer_get_isp_hidl_features_table_by_scenario(301, f); };
            break;
    }
    long failures = 0;
    everyAllocationFails([&] { f = before; }, call,
        [&](bool ok, bool fired) {
            if (fired) {
                ++failures;
                EXPECT_FALSE(ok);
                EXPECT_TRUE(sameFeatures(f, before));
            } else {
                EXPECT_TRUE(ok);
                EXPECT_FALSE(sameFeatures(f, before));
            }
        });
    EXPECT_GT(failures, 0);  // the copy allocates: at least one run failed
}

INSTANTIATE_TEST_SUITE_P(Tables, LookupAllocationFailure, ::testing::Values(0, 1, 2, 3));

// The streaming configuration appends a margin; a failure leaves the list as it was.
TEST(StreamingConfigAllocationFailure, FalseAndListUnchanged) {
    PolicyEnv env;
    camhal::setProperty("ro.product.model.qzt", "QM3503R_ZN");
    NSCam::IMetadata app =
        camhal::MetaBuilder().i32(KELO_CONTROL_MARGIN_SWITCH, 1).i32(KELO_CONTROL_MARGIN_MODE, 2).build();
    sm::ScenarioHint hint = logicalHint();
    hint.isVideo = true;
    sm::StreamingScenarioConfig config;
    long failures = 0;
    const sm::ScenarioFeatures none;
    everyAllocationFails([&] { config = sm::StreamingScenarioConfig{}; },
                         [&] { return sm::customer_get_streaming_config(51, none, config, hint, &app, false); },
        [&](bool ok, bool fired) {
            if (fired && !ok) {
                // The hook failed: nothing of the configuration was written.
                ++failures;
                EXPECT_TRUE(config.fixMarginList.empty());
                EXPECT_EQ(config.qCount, 0);
            } else if (fired) {
                // The failure was absorbed below the hook (a property read
                // gives its default): the answer is whole, never half written.
                EXPECT_EQ(config.fixMarginList.size(), 1u);
                EXPECT_GT(config.qCount, 0);
            } else {
                EXPECT_TRUE(ok);
                EXPECT_EQ(config.fixMarginList, std::vector<int32_t>{43});
                EXPECT_EQ(config.qCount, 4);
            }
        });
    EXPECT_GT(failures, 0);
}

// The combined hooks pass a failed lookup on as false, without throwing.
TEST(CombinedHooksAllocationFailure, NeverThrow) {
    PolicyEnv env;
    NSCam::IMetadata app;
    sm::ScenarioHint hint = logicalHint();
    hint.isVideo = true;
    int scenario = -1;
    sm::ScenarioFeatures f;
    sm::CaptureScenarioConfig cc;
    sm::StreamingScenarioConfig sc;
    auto okWhenNotFired = [](bool ok, bool fired) {
        if (!fired) {
            EXPECT_TRUE(ok);
        }
    };
    auto fresh = [&] { f = sm::ScenarioFeatures{}; sc = sm::StreamingScenarioConfig{}; };
    everyAllocationFails(fresh, [&] { return sm::customer_get_capture_scenario(scenario, f, cc, hint, &app); },
                         okWhenNotFired);
    everyAllocationFails(fresh, [&] { return sm::customer_get_streaming_scenario(scenario, f, sc, hint, &app, false); },
                         okWhenNotFired);
    hint.ispHidlType = 9;
    everyAllocationFails(fresh, [&] { return sm::customer_get_isp_hidl_capture_scenario(scenario, f, cc, hint, &app); },
                         okWhenNotFired);
}

}  // namespace
