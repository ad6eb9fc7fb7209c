// The combined capture hook as the HAL calls it on every capture request:
// scenario decision, buffer configuration and the feature lookup of the
// normal capture (five feature sets), against the 1 us budget of a hook.
#include <NSCam/Utils/ULog.h>
#include <NSCam/pipeline/policy/ScenarioMgr.h>
#include <benchmark/benchmark.h>
#include <camhal_testing/Host.h>

namespace {

namespace sm = NSCam::v3::pipeline::policy::scenariomgr;

void BM_CombinedCaptureHook(benchmark::State& state) {
    // Info and debug lines are off on a production device; warnings stay on.
    NSCam::Utils::ULog::sDetailsLevel = 2;
    camhal::clearProperties();
    sm::ScenarioHint hint;
    hint.isLogical = true;
    NSCam::IMetadata app;
    sm::ScenarioFeatures features;
    sm::CaptureScenarioConfig config;
    int scenario = -1;
    if (!sm::customer_get_capture_scenario(scenario, features, config, hint, &app) || scenario != 1 ||
        features.featureSets.size() != 5) {
        state.SkipWithError("normal capture must give scenario 1 with five feature sets");
        return;
    }
    for (auto _ : state) {
        // The HAL hands in a fresh record per request.
        sm::ScenarioFeatures perRequest;
        bool ok = sm::customer_get_capture_scenario(scenario, perRequest, config, hint, &app);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(perRequest);
    }
}
BENCHMARK(BM_CombinedCaptureHook);

void BM_CombinedCaptureHookReusedRecord(benchmark::State& state) {
    NSCam::Utils::ULog::sDetailsLevel = 2;
    camhal::clearProperties();
    sm::ScenarioHint hint;
    hint.isLogical = true;
    NSCam::IMetadata app;
    sm::ScenarioFeatures features;
    sm::CaptureScenarioConfig config;
    int scenario = -1;
    for (auto _ : state) {
        bool ok = sm::customer_get_capture_scenario(scenario, features, config, hint, &app);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_CombinedCaptureHookReusedRecord);

}  // namespace
