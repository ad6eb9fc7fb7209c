// The combined capture hook as the HAL calls it on every capture request:
// scenario decision, buffer configuration and the feature lookup of the
// normal capture (five feature sets), against the 1 us budget of a hook.
#include <NSCam/Utils/ULog.h>
#include <NSCam/pipeline/policy/ScenarioMgr.h>
#include <benchmark/benchmark.h>
#include <camhal_testing/Host.h>

namespace {

namespace sm = NSCam::v3::pipeline::policy::scenariomgr;

// A normal capture request on the logical camera, with info and debug lines
// off as on a production device (warnings stay on).
struct NormalCapture {
    sm::ScenarioHint hint;
    NSCam::IMetadata app;
    sm::CaptureScenarioConfig config;
    int scenario = -1;
    NormalCapture() {
        NSCam::Utils::ULog::sDetailsLevel = 2;
        camhal::clearProperties();
        hint.isLogical = true;
    }
    bool run(sm::ScenarioFeatures& features) {
        return sm::customer_get_capture_scenario(scenario, features, config, hint, &app);
    }
};

void BM_CombinedCaptureHook(benchmark::State& state) {
    NormalCapture c;
    sm::ScenarioFeatures features;
    if (!c.run(features) || c.scenario != 1 || features.featureSets.size() != 5) {
        state.SkipWithError("normal capture must give scenario 1 with five feature sets");
        return;
    }
    for (auto _ : state) {
        // The HAL hands in a fresh record per request.
        sm::ScenarioFeatures perRequest;
        bool ok = c.run(perRequest);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(perRequest);
    }
}
BENCHMARK(BM_CombinedCaptureHook);

void BM_CombinedCaptureHookReusedRecord(benchmark::State& state) {
    NormalCapture c;
    sm::ScenarioFeatures features;
    for (auto _ : state) {
        bool ok = c.run(features);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_CombinedCaptureHookReusedRecord);

}  // namespace
