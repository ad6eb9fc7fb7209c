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
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <camhal_testing/TuningLibrary.h>

#include <cstdlib>
#include <memory>

#include "BurstBench.h"
#include "FrameMemcpy.h"
#include "rawnr/KeloRAWNRImp.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

constexpr int kW = 4000, kH = 3000, kFrames = 8;

struct Host : benchsupport::BurstBenchHost<KeloRAWNRProviderImp> {
    Host() : BurstBenchHost(kFrames) {
        camhal::registerStaticMetadata(0, benchsupport::backWideStatic().build());
        if (!camhal::scriptTuningCount(kFrames)) std::abort();
        start("KeloRAWNRProviderImp", MSize(kW, kH));
        burst->appControl = camhal::MetaBuilder()
                                .i32(KELO_CONTROL_RAWNR_CAPTURE, 1)
                                .i32(KELO_CONTROL_LLS_MODE, 0)
                                .i32(ANDROID_JPEG_ORIENTATION, 90)
                                .build();
        burst->halBase = benchsupport::awbGains().rect(MTK_FEATURE_FACE_RECTANGLES, MRect(100, 100, 400, 400)).build();
        burst->dynamicBase = camhal::MetaBuilder()
                                 .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 8192)
                                 .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 4096)
                                 .i32(MTK_3A_FEATURE_AWB_CCT, 5000)
                                 .i64(ANDROID_SENSOR_EXPOSURE_TIME, 33000000)
                                 .build();
        negotiateAndInit();
    }
};

Host& host() {
    static Host* h = new Host;
    return *h;
}

void BM_RawNrBurstProcessPerFrame(benchmark::State& state) { benchsupport::measureBurstProcess(state, host()); }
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
