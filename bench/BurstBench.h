#pragma once
// What the MultiFrame burst benchmarks share: a quiet host with the algorithm
// stand-in idle, the provider behind the HAL's interceptor driven by a
// BurstDriver with the HAL's requests and buffers reused, and the per-frame
// measure of process() over whole bursts. Brings the allocation counter, so
// it belongs in the benchmark program's one source file.
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <NSCam/metadata/Tags.h>
#include <benchmark/benchmark.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "support/CountingCallback.h"
#include "support/ReplacedNew.h"

namespace benchsupport {

// The back wide sensor's static characteristics both bursts run on; a
// benchmark adds what its provider reads beyond them.
inline camhal::MetaBuilder backWideStatic() {
    camhal::MetaBuilder b;
    b.u8(MTK_SENSOR_INFO_FACING, 1)
        .u8(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, 0)
        .rational(MTK_CONTROL_AE_COMPENSATION_STEP, NSCam::MRational(1, 6))
        .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "wide")
        .text(KELO_CAMERA_COMPOSITION, "back_wide_main");
    return b;
}

// The white balance gains every frame's HAL metadata carries.
inline camhal::MetaBuilder awbGains() {
    camhal::MetaBuilder b;
    b.i32(KELO_AWB_R_GAIN, 1900).i32(KELO_AWB_G_GAIN, 1024).i32(KELO_AWB_B_GAIN, 1700);
    return b;
}

// Construct first (resets the host), then script the platform, then start()
// and set the burst's metadata, then negotiateAndInit().
template <class Impl>
struct BurstBenchHost {
    typedef NSCam::NSPipelinePlugin::MultiFrame MultiFrame;
    typedef NSCam::NSPipelinePlugin::Interceptor<MultiFrame, Impl> Wrapper;
    typedef testsupport::CountingCallback<MultiFrame> NullCallback;

    explicit BurstBenchHost(int frames) : frames(frames) {
        camhal::setLogToStderr(false);
        camhal::clearProperties();
        camhal::resetHal3A();
        kelostandin::reset();
        kelostandin::setRecording(false);
        kelostandin::scriptIdle(kelostandin::Op::ShotStreamProcessV2);
    }
    BurstBenchHost(const BurstBenchHost&) = delete;
    BurstBenchHost& operator=(const BurstBenchHost&) = delete;
    ~BurstBenchHost() {
        if (provider) provider->uninit();
        kelostandin::reset();
        kelostandin::setRecording(true);
    }
    void start(const char* name, NSCam::MSize imageSize) {
        provider = std::make_shared<Wrapper>(name);
        burst = std::make_unique<camhal::BurstDriver>(provider);
        burst->expectOutcomes = false;
        burst->imageSize = imageSize;
    }
    // A benchmark without its whole burst would measure nothing.
    void negotiateAndInit() {
        if (burst->negotiate() != 0 || burst->count() != frames) std::abort();
        provider->init();
    }
    // One whole burst.
    void runBurst() {
        for (int i = 0; i < frames; ++i) provider->process(burst->frame(i).request, callback);
    }

    const int frames;
    std::shared_ptr<Wrapper> provider;
    std::unique_ptr<camhal::BurstDriver> burst;
    std::shared_ptr<NullCallback> callback = std::make_shared<NullCallback>();
};

// process() per frame once warm, with the heap allocations per frame and the
// failed completions; returns the frames measured.
template <class Host>
double measureBurstProcess(benchmark::State& state, Host& h) {
    h.runBurst();  // warm
    alloc_hooks::gAllocations.store(0);
    alloc_hooks::startCounting();
    long bursts = 0;
    for (auto _ : state) {
        h.runBurst();
        ++bursts;
    }
    alloc_hooks::stopCounting();
    const double frames = static_cast<double>(bursts) * h.frames;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["us_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(alloc_hooks::allocations()) / frames;
    state.counters["failed_completions"] = static_cast<double>(h.callback->failed);
    return frames;
}

}  // namespace benchsupport
