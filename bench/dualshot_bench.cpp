// One dual-camera portrait capture through each provider's negotiate() and
// process(): the depth provider on two 12 MP NV21 views and a 480x360 map,
// the bokeh provider on a 12 MP main image, that map and a 12 MP output. The
// algorithm stand-in checks its arguments and does no pixel work, so what is
// measured is the providers' own work. Reported against one memcpy of a
// 12 MP NV21 frame and against a 33 ms frame; the bypass (engineer mode),
// whose one frame copy is the provider's, is measured beside them.
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/Utils/ULog.h>
#include <NSCam/metadata/Tags.h>
#include <benchmark/benchmark.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <kelo_standin/AlgoRecorder.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "keloalgo/ChiKeloAlgoNode.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

// The images are 4000x3000. The 480x360 map keeps the same 4:3 shape, so both views scale to it
// evenly in x and y.
constexpr int kW = 4000, kH = 3000;
// Host registers the static metadata under this id and also sets it as the logical device of
// StereoSettingProvider, so both uses must keep the same value.
constexpr MINT32 kDevice = 5;
// Microseconds in one frame at 30 fps, about 33,333; report() divides by it, so a capture of 500
// us shows as 1.5 percent.
constexpr double kFrameUs = 1e6 / 30.0;

// The counters are plain longs, so completions must arrive one at a time. runCaptures() reads them
// after its loop has ended.
template <class Kind>
class CountingCallback : public PipelinePlugin<Kind>::RequestCallback {
public:
    void onAborted(typename PipelinePlugin<Kind>::RequestPtr) override {}
    void onCompleted(typename PipelinePlugin<Kind>::RequestPtr, MERROR status) override {
        ++completed;
        // A failed completion counts in both totals, so failed never exceeds completed.
        if (status != 0) ++failed;
    }
    long completed = 0, failed = 0;
};

IMetadata appTags(MINT32 engineerMode) {
    std::vector<MRect> faces;
    // Face i moves 600 further right in both its first and third number: 500 and 900 for face 0,
    // 2900 and 3300 for face 4. Face 0 has the same four numbers as the AE region below and the AF
    // region in dynTags().
    for (int i = 0; i < 5; ++i) faces.push_back(MRect(MPoint(500 + 600 * i, 800), MSize(900 + 600 * i, 1200)));
    IMetadata m = camhal::MetaBuilder()
                      .i32(KELO_CONTROL_CURRENTMODE, 0x20)
                      .i32(KELO_CONTROL_ENGINEER_MODE, engineerMode)
                      .i32(KELO_CONTROL_PORTRAIT_STYLE, 1)
                      .i32(KELO_CONTROL_STYLE_PARAMS, 2)
                      .i32(KELO_CONTROL_GENDER_TYPE, 1)
                      .i32(KELO_CONTROL_BEAUTY_STATE, 1)
                      .i32(KELO_CONTROL_PORTRAIT_STATE, 1)
                      .i32(KELO_CONTROL_BOKEH_FACULA, 2)
                      .i32(KELO_CONTROL_MIRROR, 0)
                      .i32(ANDROID_JPEG_ORIENTATION, 90)
                      .add<MINT32>(ANDROID_CONTROL_AE_REGIONS, {500, 800, 900, 1200, 1})
                      .build();
    IMetadata::IEntry e(MTK_STATISTICS_FACE_RECTANGLES);
    for (const MRect& r : faces) e.push_back(r);
    m.update(MTK_STATISTICS_FACE_RECTANGLES, e);
    return m;
}

// The depth request takes a separate copy of these tags for each of its two views. Exposure time
// is in nanoseconds, so 20000000 is 20 ms.
IMetadata dynTags() {
    return camhal::MetaBuilder()
        .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 2048)
        .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 5120)
        .i64(ANDROID_SENSOR_EXPOSURE_TIME, 20000000)
        .i32(MTK_3A_FEATURE_AWB_CCT, 5000)
        .i32(MTK_STEREO_FEATURE_DOF_LEVEL, 8)
        .u8(MTK_CONTROL_AF_MODE, 4)
        .u8(MTK_CONTROL_AF_STATE, 2)
        .add<MINT32>(MTK_3A_FEATURE_AF_ROI, {0, 1, 500, 800, 900, 1200, 1})
        .build();
}

struct Host {
    Host() {
        (void)ChiKeloAlgoNode::shotNodeCount();  // keeps the product library linked
        camhal::clearProperties();
        camhal::registerDeviceStaticMetadata(
            kDevice, camhal::MetaBuilder()
                         .rect(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, MRect(0, 0, kW, kH))
                         .u8(MTK_SENSOR_INFO_FACING, 1)
                         .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "wide")
                         .text(KELO_CAMERA_COMPOSITION, "back_dual")
                         .build());
        StereoSettingProvider::__logicalDeviceID = kDevice;
        kelostandin::reset();
        kelostandin::setRecording(false);
        // Scripted after reset(), so that the reset cannot undo it.
        kelostandin::scriptIdle(kelostandin::Op::ShotStreamProcessV2);
        NSCam::Utils::ULog::sMode = 0;
        NSCam::Utils::ULog::sDetailsLevel = 2;
        main = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
        second = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
        // One byte per pixel, 172,800 bytes. The depth provider gets this buffer as its output and
        // the bokeh provider as an input.
        map = camhal::allocImage(eImgFmt_Y8, MSize(480, 360));
        out = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
    }
    ~Host() {
        kelostandin::reset();
        kelostandin::setRecording(true);
        camhal::clearStaticMetadata();
        StereoSettingProvider::__logicalDeviceID = -1;
        NSCam::Utils::ULog::sMode = 1;
    }
    std::shared_ptr<camhal::HostImageBuffer> main, second, map, out;
};

// Creates a provider from each registered creator in turn and returns the first whose name
// matches; the others are released as the loop moves on. The result is null when no name matches,
// which the caller must check.
template <class Kind>
typename PipelinePlugin<Kind>::IProviderPtr providerNamed(const char* name) {
    for (auto creator : PluginRegistry<Kind>::getProviders()) {
        auto p = creator();
        if (p && std::strcmp(p->property().mName, name) == 0) return p;
    }
    return nullptr;
}

void report(benchmark::State& state, double us, long failed) {
    state.counters["us/capture"] = us;
    state.counters["of_33ms_frame_%"] = 100.0 * us / kFrameUs;
    state.counters["failed"] = static_cast<double>(failed);
}

// The library may call a benchmark several times with growing iteration counts, and each call
// builds a new Host, provider and request. build receives the Host and returns the request for
// Kind.
template <class Kind, class Build>
void runCaptures(benchmark::State& state, const char* name, Build build) {
    Host host;
    auto provider = providerNamed<Kind>(name);
    if (!provider) {
        state.SkipWithError("provider not registered");
        return;
    }
    auto cb = std::make_shared<CountingCallback<Kind>>();
    // One request serves every iteration, so its allocations stay out of the timing and each
    // capture reuses the same buffers.
    auto req = build(host);
    typename PipelinePlugin<Kind>::Selection sel;
    // Negotiation sees engineer mode 0 in every benchmark, the bypass included; the bypass value
    // travels only in the request's own metadata.
    sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(appTags(0)));
    provider->init();
    // Started after init() and stopped before uninit(), so the figure covers only negotiate and
    // process pairs.
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(provider->negotiate(sel));
        // The returned status is not examined here; failures reach the report through the
        // callback's count.
        benchmark::DoNotOptimize(provider->process(req, cb));
    }
    auto t1 = std::chrono::steady_clock::now();
    provider->uninit();
    report(state, std::chrono::duration<double, std::micro>(t1 - t0).count() / double(state.iterations()), cb->failed);
}

std::shared_ptr<Depth::Request> depthRequest(Host& h) {
    auto r = std::make_shared<Depth::Request>();
    r->mIBufferFull = camhal::bufferHandle(h.main);
    r->mIBufferFull2 = camhal::bufferHandle(h.second);
    r->mOBufferDepth = camhal::bufferHandle(h.map);
    r->mIMetadataApp = camhal::metadataHandle(appTags(0));
    r->mIMetadataDynamic = camhal::metadataHandle(dynTags());
    r->mIMetadataDynamic2 = camhal::metadataHandle(dynTags());
    r->mIMetadataHal = camhal::metadataHandle();
    r->mIMetadataHal2 = camhal::metadataHandle();
    r->mOMetadataApp = camhal::metadataHandle();
    r->mOMetadataHal = camhal::metadataHandle();
    return r;
}

// engineerMode goes into the request's app metadata and is the only difference between the normal
// and bypass captures.
std::shared_ptr<Bokeh::Request> bokehRequest(Host& h, MINT32 engineerMode) {
    auto r = std::make_shared<Bokeh::Request>();
    r->mIBufferFull = camhal::bufferHandle(h.main);
    r->mIBufferDepth = camhal::bufferHandle(h.map);
    r->mOBufferFull = camhal::bufferHandle(h.out);
    r->mIMetadataApp = camhal::metadataHandle(appTags(engineerMode));
    r->mIMetadataDynamic = camhal::metadataHandle(dynTags());
    r->mIMetadataHal = camhal::metadataHandle();
    r->mOMetadataApp = camhal::metadataHandle();
    r->mOMetadataHal = camhal::metadataHandle();
    return r;
}

void BM_DepthCapture(benchmark::State& state) { runCaptures<Depth>(state, "TP_DEPTH", depthRequest); }
BENCHMARK(BM_DepthCapture);

void BM_BokehCapture(benchmark::State& state) {
    // The lambda fixes the mode, since runCaptures() passes build nothing but the Host.
    runCaptures<Bokeh>(state, "TP_BOKEH", [](Host& h) { return bokehRequest(h, 0); });
}
BENCHMARK(BM_BokehCapture);

// Engineer calibration: the output is a copy of the main image.
void BM_BokehBypassCapture(benchmark::State& state) {
    runCaptures<Bokeh>(state, "TP_BOKEH", [](Host& h) { return bokehRequest(h, 0x01); });
}
// The unit changes the library's own time columns; the us/capture counter stays in microseconds.
BENCHMARK(BM_BokehBypassCapture)->Unit(benchmark::kMillisecond);

// The yardstick: one copy of a 12 MP NV21 frame.
void BM_Memcpy12MP(benchmark::State& state) {
    // NV21 takes one and a half bytes per pixel, so this is 18,000,000 bytes. Both vectors are
    // filled on construction, which touches their pages before the clock starts.
    std::vector<uint8_t> a(size_t(kW) * kH * 3 / 2, 1), b(a.size());
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the repeated
        // copies.
        benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    state.counters["us/copy"] = std::chrono::duration<double, std::micro>(t1 - t0).count() / double(state.iterations());
}
BENCHMARK(BM_Memcpy12MP)->Unit(benchmark::kMillisecond);

}  // namespace
