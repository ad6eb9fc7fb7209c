// The raw NR provider at 12 MP (4000x3000 packed 10-bit input, raw14
// output), an 8-frame burst sized by the tuning stand-in, the algorithm
// stand-in doing nothing: the provider's own work per frame in process() (the
// per-frame translation refreshes the 324 KB block from the library) and in
// negotiate(), heap allocations per frame once warm, and the cost of the
// negotiation on the frames of MultiFrame captures that raw NR declines (it
// runs on every frame of every burst the HAL offers). References: one memcpy
// of a 12 MP raw frame, one of the parameter block, the 33 ms frame budget.
#include <NSCam/metadata/Tags.h>
#include <benchmark/benchmark.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <camhal_testing/TuningLibrary.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstring>
#include <memory>
#include <vector>

#include "FrameMemcpy.h"
#include "rawnr/KeloRAWNRImp.h"
#include "support/CountingCallback.h"
#include "support/ReplacedNew.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

constexpr int kW = 4000, kH = 3000, kFrames = 8;

typedef Interceptor<MultiFrame, KeloRAWNRProviderImp> Wrapper;

typedef testsupport::CountingCallback<MultiFrame> NullCallback;

struct Host {
    Host() {
        camhal::setLogToStderr(false);
        camhal::clearProperties();
        camhal::resetHal3A();
        kelostandin::reset();
        kelostandin::setRecording(false);
        kelostandin::scriptIdle(kelostandin::Op::ShotStreamProcessV2);
        camhal::registerStaticMetadata(0, camhal::MetaBuilder()
                                              .u8(MTK_SENSOR_INFO_FACING, 1)
                                              .u8(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, 0)
                                              .rational(MTK_CONTROL_AE_COMPENSATION_STEP, MRational(1, 6))
                                              .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "wide")
                                              .text(KELO_CAMERA_COMPOSITION, "back_wide_main")
                                              .build());
        if (!camhal::scriptTuningCount(kFrames)) std::abort();
        provider = std::make_shared<Wrapper>("KeloRAWNRProviderImp");
        burst = std::make_unique<camhal::BurstDriver>(provider);
        burst->expectOutcomes = false;
        burst->imageSize = MSize(kW, kH);
        burst->appControl = camhal::MetaBuilder()
                                .i32(KELO_CONTROL_RAWNR_CAPTURE, 1)
                                .i32(KELO_CONTROL_LLS_MODE, 0)
                                .i32(ANDROID_JPEG_ORIENTATION, 90)
                                .build();
        burst->halBase = camhal::MetaBuilder()
                             .i32(KELO_AWB_R_GAIN, 1900)
                             .i32(KELO_AWB_G_GAIN, 1024)
                             .i32(KELO_AWB_B_GAIN, 1700)
                             .rect(MTK_FEATURE_FACE_RECTANGLES, MRect(100, 100, 400, 400))
                             .build();
        burst->dynamicBase = camhal::MetaBuilder()
                                 .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 8192)
                                 .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 4096)
                                 .i32(MTK_3A_FEATURE_AWB_CCT, 5000)
                                 .i64(ANDROID_SENSOR_EXPOSURE_TIME, 33000000)
                                 .build();
        if (burst->negotiate() != 0 || burst->count() != kFrames) std::abort();
        provider->init();
    }
    ~Host() {
        provider->uninit();
        kelostandin::reset();
        kelostandin::setRecording(true);
    }
    void runBurst() {
        for (int i = 0; i < kFrames; ++i) provider->process(burst->frame(i).request, callback);
    }
    std::shared_ptr<Wrapper> provider;
    std::unique_ptr<camhal::BurstDriver> burst;
    std::shared_ptr<NullCallback> callback = std::make_shared<NullCallback>();
};

Host& host() {
    static Host* h = new Host;
    return *h;
}

void BM_RawNrBurstProcessPerFrame(benchmark::State& state) {
    Host& h = host();
    h.runBurst();  // warm
    alloc_hooks::gAllocations.store(0);
    alloc_hooks::startCounting();
    long bursts = 0;
    for (auto _ : state) {
        h.runBurst();
        ++bursts;
    }
    alloc_hooks::stopCounting();
    const double frames = static_cast<double>(bursts) * kFrames;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["us_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(alloc_hooks::allocations()) / frames;
    state.counters["failed_completions"] = static_cast<double>(h.callback->failed);
}
BENCHMARK(BM_RawNrBurstProcessPerFrame)->Unit(benchmark::kMicrosecond);

// A frame raw NR takes part in (frame 0 builds the plan; later frames only
// their settings): frames 1..7.
void BM_RawNrNegotiateTakenPerFrame(benchmark::State& state) {
    Host& h = host();
    auto control = std::make_shared<IMetadata>(h.burst->appControl);
    long n = 0;
    alloc_hooks::gAllocations.store(0);
    alloc_hooks::startCounting();
    for (auto _ : state) {
        MultiFrame::Selection sel;
        sel.mSensorId = 0;
        sel.mRequestIndex = static_cast<MUINT8>(1 + n % (kFrames - 1));
        sel.mRequestCount = kFrames;
        sel.mIMetadataApp.setControl(control);
        benchmark::DoNotOptimize(h.provider->negotiate(sel));
        ++n;
    }
    alloc_hooks::stopCounting();
    state.counters["allocs_per_frame"] = static_cast<double>(alloc_hooks::allocations()) / static_cast<double>(n);
}
BENCHMARK(BM_RawNrNegotiateTakenPerFrame)->Unit(benchmark::kNanosecond);

// A frame of another member's burst (night shot's mode, no raw NR request),
// which raw NR declines; the HAL's selection is built once.
void BM_RawNrNegotiateDeclinedPerFrame(benchmark::State& state) {
    Host& h = host();
    MultiFrame::Selection sel;
    sel.mSensorId = 0;
    sel.mRequestIndex = 3;
    sel.mRequestCount = 10;
    sel.mIMetadataApp.setControl(camhal::MetaBuilder()
                                     .i32(KELO_CONTROL_CURRENTMODE, 0x80000)
                                     .i32(KELO_CONTROL_RAWNR_CAPTURE, 0)
                                     .shared());
    const long before = camhal::hal3ACounts("LLSHDR provider").created;
    long n = 0;
    alloc_hooks::gAllocations.store(0);
    alloc_hooks::startCounting();
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.provider->negotiate(sel));
        ++n;
    }
    alloc_hooks::stopCounting();
    state.counters["allocs_per_frame"] = static_cast<double>(alloc_hooks::allocations()) / static_cast<double>(n);
    state.counters["hal3a_made"] = static_cast<double>(camhal::hal3ACounts("LLSHDR provider").created - before);
}
BENCHMARK(BM_RawNrNegotiateDeclinedPerFrame)->Unit(benchmark::kNanosecond);

// What creating and releasing the 3A object costs on every declined frame
// when it is made before the participation test.
void BM_Hal3ACreateRelease(benchmark::State& state) {
    for (auto _ : state) {
        NS3Av3::IHal3A* p = NS3Av3::MAKE_Hal3A(0, "LLSHDR provider");
        benchmark::DoNotOptimize(p);
        if (p) p->destroyInstance("LLSHDR provider");
    }
}
BENCHMARK(BM_Hal3ACreateRelease)->Unit(benchmark::kNanosecond);

void BM_Memcpy12MPRaw(benchmark::State& state) {
    benchsupport::frameMemcpy(state, static_cast<size_t>(kW) * kH * 10 / 8);
}
BENCHMARK(BM_Memcpy12MPRaw)->Unit(benchmark::kMicrosecond);

// The per-frame block refresh alone.
void BM_MemcpyParameterBlock(benchmark::State& state) { benchsupport::frameMemcpy(state, sizeof(CameraAlgoParams)); }
BENCHMARK(BM_MemcpyParameterBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
