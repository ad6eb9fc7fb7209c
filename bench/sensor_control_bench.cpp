// Cost of one sensor-control decision for a logical camera of three sensors
// with the stand-in's reference zoom geometry, as the HAL asks once per
// request; compared with a plain copy of the request's sensor map.
#include <benchmark/benchmark.h>
#include <kelo_standin/AlgoRecorder.h>

#include <memory>

#include "customer_sensor_control.h"

namespace {

using namespace NSCam::v3::pipeline::policy::sensorcontrol;

SensorControlParamIn request(float zoom) {
    SensorControlParamIn in;
    in.sensorIds = {0, 2, 3};
    const struct {
        MINT32 id;
        MUINT32 role;
        float basic;
    } sensors[] = {{0, 1, 1.0f}, {2, 0, 0.6f}, {3, 2, 2.0f}};
    for (const auto& s : sensors) {
        auto i = std::make_shared<SensorControlInfo>();
        i->activeSize = NSCam::MSize(4000, 3000);
        i->minCropSize = NSCam::MSize(1280, 960);
        i->enable = 1;
        i->binValue = 1;
        i->cameraRole = s.role;
        i->basicZoomRatio = s.basic;
        i->readyFlag = 1;
        in.sensorInfoMap[s.id] = i;
    }
    in.defaultCropRegion = NSCam::MRect(0, 0, 4000, 3000);
    in.zoomRatio = zoom;
    in.zoomRatioList = {0.6f, 1.0f, 2.0f, 10.0f};
    in.currentMasterId = 0;
    in.mRecommandId = 0;
    return in;
}

void BM_DoDecisionThreeSensors(benchmark::State& state) {
    kelostandin::setRecording(false);
    kelostandin::setRecordBlocks(false);
    auto policy = CustomerSensorControl::createInstance(0);
    const SensorControlParamIn in[] = {request(0.8f), request(1.5f), request(2.5f)};
    size_t i = 0;
    for (auto _ : state) {
        SensorControlParamOut out;
        benchmark::DoNotOptimize(policy->doDecision(out, in[i++ % 3]));
        benchmark::DoNotOptimize(out.resultMap.size());
    }
    kelostandin::setRecording(true);
    kelostandin::setRecordBlocks(true);
}
BENCHMARK(BM_DoDecisionThreeSensors);

// Reference: copying the input's sensor map, the least any per-request
// answer with three shared records costs.
void BM_CopySensorMap(benchmark::State& state) {
    const SensorControlParamIn in = request(1.5f);
    for (auto _ : state) {
        auto copy = in.sensorInfoMap;
        benchmark::DoNotOptimize(copy.size());
    }
}
BENCHMARK(BM_CopySensorMap);

}  // namespace
