// Catches shared mutable state in the scenario hooks: the HAL calls them from several threads at
// once, and each call must give the answer it gives alone.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ScenarioTestSupport.h"

namespace {

using namespace scenario_test;

TEST(ScenarioHooksConcurrency, ParallelCallsGiveTheSingleThreadAnswer) {
    struct Expect {
        sm::ScenarioHint hint;
        int capture;
        int streaming;
        sm::ScenarioFeatures captureFeatures;
    };
    std::vector<Expect> cases;
    const NSCam::IMetadata app = camhal::MetaBuilder().i32(MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, 0).build();
    auto add = [&](sm::ScenarioHint h) {
        Expect e{h, -1, -1, {}};
        sm::CaptureScenarioConfig c;
        sm::StreamingScenarioConfig sc;
        sm::ScenarioFeatures sf;
        ASSERT_TRUE(sm::customer_get_capture_scenario(e.capture, e.captureFeatures, c, h, &app));
        ASSERT_TRUE(sm::customer_update_capture_feature_combination(e.captureFeatures, &app));
        ASSERT_TRUE(sm::customer_get_streaming_scenario(e.streaming, sf, sc, h, &app, false));
        cases.push_back(e);
    };
    sm::ScenarioHint h = logicalHint();
    add(h);
    h.isSuperNightMode = true;
    add(h);
    h = logicalHint();
    h.isVideo = h.isFaceUI = true;
    add(h);
    h = sm::ScenarioHint{};  // physical slave: falls back to the logical table
    h.isLLHDRMode = true;
    add(h);
    ASSERT_EQ(cases.size(), 4u);

    camhal::LogCapture quiet(2);  // warnings only: the point is the answers, not the lines
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const Expect& e = cases[static_cast<size_t>(t + i) % cases.size()];
                int capture = -1, streaming = -1;
                sm::ScenarioFeatures f, sf;
                sm::CaptureScenarioConfig c;
                sm::StreamingScenarioConfig sc;
                bool ok = sm::customer_get_capture_scenario(capture, f, c, e.hint, &app) &&
                          sm::customer_update_capture_feature_combination(f, &app) &&
                          sm::customer_get_streaming_scenario(streaming, sf, sc, e.hint, &app, false);
                if (!ok || capture != e.capture || streaming != e.streaming || !sameFeatures(f, e.captureFeatures))
                    ++mismatches;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
