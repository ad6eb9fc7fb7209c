// Whole bursts of the HDR provider (6 frames, 12 MP NV21) and of the low-light
// HDR provider (7 frames, 12 MP 16-bit raw) as the HAL drives them, with the
// algorithm stand-in idle, so the time is the providers' own:
// negotiate and process of every frame. Reports per frame the time (against
// the 33 ms frame budget of a 30 fps capture), the heap allocations of
// process() and of negotiate() in steady state, and the bytes of image data
// the provider wrote (the output is checked against its fill after the run:
// none outside the failure copy). The failure copy itself is timed against
// one memcpy of the frame.
#include <NS3Av3/IHal3A.h>
#include <NS3Av3/IHalISP.h>
#include <NSCam/ImageFormat.h>
#include <NSCam/metadata/Tags.h>
#include <benchmark/benchmark.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <camhal_testing/Services.h>
#include <kelo_standin/AlgoRecorder.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "hdr/KeloHDRImpl.h"
#include "llhdr/KeloLLHDRImp.h"
#include "support/ReplacedNew.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using Plugin = PipelinePlugin<MultiFrame>;

constexpr int kW = 4000, kH = 3000;
constexpr double kBudgetUs = 1e6 / 30.0;
constexpr uint8_t kFill = 0xA5;

// Counts completions without allocating.
class CountingCallback : public Plugin::RequestCallback {
public:
    void onAborted(Plugin::RequestPtr) override { aborted.fetch_add(1); }
    void onCompleted(Plugin::RequestPtr, MERROR status) override {
        completed.fetch_add(1);
        if (status != 0) failed.fetch_add(1);
    }
    std::atomic<long> completed{0}, aborted{0}, failed{0};
};

struct Burst {
    Plugin::IProviderPtr provider;
    IMetadata control;
    int format = eImgFmt_NV21;
    std::vector<Plugin::RequestPtr> requests;
    std::vector<std::shared_ptr<camhal::HostImageBuffer>> inputs;
    std::shared_ptr<camhal::HostImageBuffer> output;
    std::shared_ptr<CountingCallback> callback = std::make_shared<CountingCallback>();

    // Frame 0's negotiation fixes the count; the requests are built once for
    // it, as the HAL's are alike from burst to burst.
    bool prepare() {
        MultiFrame::Selection sel;
        sel.mSensorId = 0;
        sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(control));
        if (provider->negotiate(sel) != 0 || sel.mRequestCount < 1) return false;
        const int n = sel.mRequestCount;
        output = camhal::allocImage(format, MSize(kW, kH));
        if (!output) return false;
        std::memset(output->plane(0), kFill, output->totalBytes());
        IMetadata hal;
        if (auto add = sel.mIMetadataHal.getAddtional()) hal += *add;
        for (int i = 0; i < n; ++i) {
            auto in = camhal::allocImage(format, MSize(kW, kH));
            if (!in) return false;
            std::memset(in->plane(0), 40 + 20 * i, in->totalBytes());
            inputs.push_back(in);
            auto r = std::make_shared<MultiFrame::Request>();
            r->mSensorId = 0;
            r->mRequestIndex = static_cast<MUINT8>(i);
            r->mRequestCount = static_cast<MUINT8>(n);
            r->mIBufferFull = camhal::bufferHandle(in);
            if (i == 0) r->mOBufferFull = camhal::bufferHandle(output);
            r->mIMetadataApp = camhal::metadataHandle(control);
            r->mIMetadataHal = camhal::metadataHandle(hal);
            r->mIMetadataDynamic = camhal::metadataHandle(camhal::MetaBuilder()
                                                              .i32(MTK_SENSOR_SENSITIVITY, 400)
                                                              .i64(ANDROID_SENSOR_EXPOSURE_TIME, 20000000)
                                                              .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 2048)
                                                              .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 4096)
                                                              .build());
            requests.push_back(r);
        }
        provider->init();
        return true;
    }
    size_t outputBytesChanged() const {
        size_t n = 0;
        for (size_t k = 0; k < output->totalBytes(); ++k) n += output->plane(0)[k] != kFill;
        return n;
    }
};

void setUpHost() {
    // The product's registration runs when the library is loaded: name a
    // symbol of it so that the link keeps it.
    benchmark::DoNotOptimize(&hdrprocesslock);
    benchmark::DoNotOptimize(&llhdrprocesslock);
    kelostandin::reset();
    kelostandin::setRecording(false);
    camhal::resetHal3A();
    camhal::registerStaticMetadata(0, camhal::MetaBuilder()
                                          .u8(MTK_SENSOR_INFO_FACING, 1)
                                          .u8(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, 0)
                                          .rational(MTK_CONTROL_AE_COMPENSATION_STEP, MRational(1, 6))
                                          .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "wide")
                                          .build());
    const std::vector<float> evs = {0, -2, 2, -1, 1, -3, 3};
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, camhal::reply::customEV(7, evs));
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetDelayedFrameCount, camhal::reply::delayedFrames(2));
    NS3Av3::CaptureParam_T exp{};
    exp.u4Eposuretime = 20000;
    exp.u4AfeGain = 1024;
    exp.u4IspGain = 4096;
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetExposureParam, camhal::reply::exposure(exp));
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetEvCapture, camhal::reply::evCapture([](MINT64 ev1000) {
                             camhal::reply::EvExposure e;
                             e.exposureTime = static_cast<MUINT32>(20000 + ev1000);
                             e.afeGain = 1024;
                             e.ispGain = 4096;
                             return e;
                         }));
    camhal::scriptIspCtrl(NS3Av3::EISPCtrl_GetOBOffset, camhal::reply::obOffset(64, 64, 64, 64));
}

void tearDownHost() {
    kelostandin::setRecording(true);
    kelostandin::reset();
    camhal::resetHal3A();
    camhal::clearStaticMetadata();
}

using Clock = std::chrono::steady_clock;

void runBursts(benchmark::State& state, const char* name, int format, const IMetadata& control, bool fail) {
    setUpHost();
    Burst b;
    b.provider = camhal::ProviderDriver<MultiFrame>::fromRegistry(name).provider();
    b.format = format;
    b.control = control;
    if (!b.provider || !b.prepare()) {
        state.SkipWithError("burst could not be prepared");
        tearDownHost();
        return;
    }
    // Success: the stand-in idles (answers 0, no pixel work). Failure: a
    // scripted STATE_FAIL, which skips the work as well.
    if (fail)
        kelostandin::scriptStatus(kelostandin::Op::ShotStreamProcessV2, STATE_FAIL);
    else
        kelostandin::scriptIdle(kelostandin::Op::ShotStreamProcessV2);
    const int n = static_cast<int>(b.requests.size());
    double negotiateNs = 0, processNs = 0;
    long negotiateAllocs = 0, processAllocs = 0, bursts = 0;
    std::vector<MultiFrame::Selection> sels(static_cast<size_t>(n));
    auto runOne = [&](bool measure) {
        for (int i = 0; i < n; ++i) {
            MultiFrame::Selection& sel = sels[static_cast<size_t>(i)];
            sel = MultiFrame::Selection();
            sel.mSensorId = 0;
            sel.mRequestIndex = static_cast<MUINT8>(i);
            sel.mRequestCount = static_cast<MUINT8>(n);
            sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(b.control));
            long a0 = alloc_hooks::allocations();
            auto t0 = Clock::now();
            b.provider->negotiate(sel);
            auto t1 = Clock::now();
            long a1 = alloc_hooks::allocations();
            b.provider->process(b.requests[static_cast<size_t>(i)], b.callback);
            auto t2 = Clock::now();
            long a2 = alloc_hooks::allocations();
            if (measure) {
                negotiateNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
                processNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
                negotiateAllocs += a1 - a0;
                processAllocs += a2 - a1;
            }
        }
    };
    runOne(false);  // the first burst grows what later bursts reuse
    alloc_hooks::startCounting();
    for (auto _ : state) {
        runOne(true);
        ++bursts;
    }
    alloc_hooks::stopCounting();
    const double frames = static_cast<double>(bursts) * n;
    const double usPerFrame = (negotiateNs + processNs) / 1000.0 / frames;
    state.counters["frames/burst"] = n;
    state.counters["us/frame"] = usPerFrame;
    state.counters["negotiate_us/frame"] = negotiateNs / 1000.0 / frames;
    state.counters["process_us/frame"] = processNs / 1000.0 / frames;
    state.counters["of_33ms_budget_%"] = 100.0 * usPerFrame / kBudgetUs;
    state.counters["process_allocs/frame"] = static_cast<double>(processAllocs) / frames;
    state.counters["negotiate_allocs/frame"] = static_cast<double>(negotiateAllocs) / frames;
    state.counters["output_bytes_written"] = static_cast<double>(b.outputBytesChanged());
    state.counters["failed_completions"] = static_cast<double>(b.callback->failed.load());
    b.provider->uninit();
    tearDownHost();
}

IMetadata hdrControl() { return camhal::MetaBuilder().i32(KELO_CONTROL_HDR_STATE, 1).build(); }
IMetadata llhdrControl() { return camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x40000).build(); }

void BM_HdrBurst12MP(benchmark::State& state) {
    runBursts(state, "THIRD_PARTY_HDR", eImgFmt_NV21, hdrControl(), false);
}
BENCHMARK(BM_HdrBurst12MP)->Unit(benchmark::kMicrosecond)->Iterations(20)->UseRealTime();

void BM_LowLightHdrBurst12MP(benchmark::State& state) {
    runBursts(state, "THIRD_PARTY_LLHDR", eImgFmt_BAYER16_UNPAK, llhdrControl(), false);
}
BENCHMARK(BM_LowLightHdrBurst12MP)->Unit(benchmark::kMicrosecond)->Iterations(20)->UseRealTime();

// The library failing every burst: the provider copies the first input into
// the output once per burst (the only image copy it makes).
void BM_HdrBurst12MPFailureCopy(benchmark::State& state) {
    runBursts(state, "THIRD_PARTY_HDR", eImgFmt_NV21, hdrControl(), true);
}
BENCHMARK(BM_HdrBurst12MPFailureCopy)->Unit(benchmark::kMicrosecond)->Iterations(10)->UseRealTime();

// What one 12 MP NV21 frame costs to copy, for the failure copy's ratio.
void BM_Memcpy12MPNV21(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(kW) * kH * 3 / 2;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Memcpy12MPNV21)->Unit(benchmark::kMicrosecond);

}  // namespace
