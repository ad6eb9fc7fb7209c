// A 10-frame raw14 night burst at 12 MP (4000x3000 packed 10-bit input,
// 16-bit output) through the night-shot provider, the algorithm stand-in
// doing nothing: the provider's own work per frame in process() and in
// negotiate(), the heap allocations per frame once warm (global operator new
// is counted), the image bytes the provider copies (the output is checked
// untouched) and what it holds (the HAL's buffers, its records), against one
// memcpy of a 12 MP raw frame (the 33 ms frame budget is the report's ratio).
#include <NSCam/metadata/Tags.h>
#include <benchmark/benchmark.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "BurstBench.h"
#include "FrameMemcpy.h"
#include "super_night_shot/SuperNightShotImp.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

constexpr int kW = 4000, kH = 3000, kFrames = 10;

struct Host : benchsupport::BurstBenchHost<KeloSNSProviderImpl> {
    Host() : BurstBenchHost(kFrames) {
        camhal::registerStaticMetadata(
            0, benchsupport::backWideStatic().add<MINT32>(MTK_CONTROL_AE_COMPENSATION_RANGE, {-12, 12}).build());
        camhal::setSensorDriverName(0, "SENSOR_DRVNAME_S5KGW3SP13QM3503_MIPI_RAW");
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting,
                             camhal::reply::customEV(kFrames, {0, 0, 0, 0, -1, 0, -1, 0, 0, 0}));
        start("KeloSNSProviderImpl", MSize(kW, kH));
        burst->appControl = camhal::MetaBuilder()
                                .i32(KELO_CONTROL_CURRENTMODE, 0x80000)
                                .i32(KELO_CONTROL_RAW14_CAPTURE, 1)
                                .i32(ANDROID_JPEG_ORIENTATION, 90)
                                .build();
        burst->halBase = benchsupport::awbGains().i64(MTK_P1NODE_FRAME_TIMESTAMP, 1000000000).build();
        burst->dynamicBase = camhal::MetaBuilder()
                                 .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 8192)
                                 .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 4096)
                                 .i64(ANDROID_SENSOR_EXPOSURE_TIME, 100000000)
                                 .build();
        negotiateAndInit();
    }
};

Host& host() {
    static Host* h = new Host;
    return *h;
}

void BM_NightBurstProcessPerFrame(benchmark::State& state) {
    Host& h = host();
    auto* out = static_cast<camhal::HostImageBuffer*>(h.burst->frame(0).output->image().get());
    std::memset(out->plane(0), 0x5a, out->getBufSizeInBytes(0));
    benchsupport::measureBurstProcess(state, h);
    // Any image byte the provider wrote would show in the output.
    size_t changed = 0;
    for (size_t k = 0; k < out->getBufSizeInBytes(0); ++k) changed += out->plane(0)[k] != 0x5a;
    state.counters["output_bytes_written"] = static_cast<double>(changed);
    // Held while a burst is collected: the HAL's buffers (10 inputs, one
    // output) and the provider's records.
    double held = 0;
    for (int i = 0; i < kFrames; ++i) held += static_cast<double>(h.burst->frame(i).input->image()->getBufSizeInBytes(0));
    state.counters["hal_buffer_bytes_held"] = held + static_cast<double>(out->getBufSizeInBytes(0));
    state.counters["record_bytes_held"] = static_cast<double>((kFrames + 1) * sizeof(VImageInfo2));
}
BENCHMARK(BM_NightBurstProcessPerFrame)->Unit(benchmark::kMicrosecond);

void BM_NightBurstNegotiatePerFrame(benchmark::State& state) {
    Host& h = host();
    long bursts = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            MultiFrame::Selection sel;
            sel.mSensorId = 0;
            sel.mRequestIndex = static_cast<MUINT8>(i);
            sel.mRequestCount = kFrames;
            sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(h.burst->appControl));
            benchmark::DoNotOptimize(h.provider->negotiate(sel));
        }
        ++bursts;
    }
    const double frames = static_cast<double>(bursts) * kFrames;
    state.counters["us_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NightBurstNegotiatePerFrame)->Unit(benchmark::kMicrosecond);

// The reference: one memcpy of a 12 MP packed raw frame.
void BM_Memcpy12MPRaw(benchmark::State& state) {
    benchsupport::frameMemcpy(state, static_cast<size_t>(kW) * kH * 10 / 8);
}
BENCHMARK(BM_Memcpy12MPRaw)->Unit(benchmark::kMicrosecond);

}  // namespace
