// A six-frame super-resolution zoom burst at 12 MP NV21 (4000x3000) through
// the provider's negotiate() and process(), the algorithm stand-in doing
// nothing (scripted idle). Reports the provider's own work per frame against
// the 33 ms frame budget and against one memcpy of a frame, the heap
// allocations per frame in steady state, and the image bytes the provider
// copies: none on success (the images are unmapped from the provider's view
// during the run, so any pixel access would stop it), one frame on the
// failure path.
#include <NSCam/Utils/ULog.h>
#include <NSCam/metadata/Tags.h>
#include <benchmark/benchmark.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <kelo_standin/AlgoRecorder.h>
#include <sys/mman.h>

#include <chrono>
#include <utility>
#include <cstring>
#include <vector>

#include "FrameMemcpy.h"
#include "cp_supersensor_zoom/SuperSrZoom.h"
#include "support/ReplacedNew.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

constexpr int kW = 4000, kH = 3000;
constexpr double kBudget30Us = 1e6 / 30.0;
constexpr MINT32 kTele = 3;

// Completes without keeping anything (a recording callback would allocate).
class CountingCallback : public MultiFramePlugin::RequestCallback {
public:
    void onAborted(MultiFramePlugin::RequestPtr) override { ++aborted; }
    void onCompleted(MultiFramePlugin::RequestPtr, MERROR status) override {
        ++completed;
        if (status != 0) ++failed;
    }
    long completed = 0, aborted = 0, failed = 0;
};

IMetadata appTags() {
    IMetadata m = camhal::MetaBuilder()
                      .i32(KELO_CONTROL_CURRENTMODE, SuperSensorZoom::CAMERA_MODE_CLEARZOOM)
                      .f(KELO_CONTROL_ZOOM_RATIO, 4.0f)
                      .i32(ANDROID_JPEG_ORIENTATION, 90)
                      .add<MRect>(MTK_STATISTICS_FACE_RECTANGLES,
                                  {MRect(100, 200, 50, 60), MRect(900, 600, 300, 300), MRect(2000, 1500, 200, 220)})
                      .build();
    IMetadata::IEntry lt(KELO_CONTROL_LOCALTIME);
    for (const char* c = "20261223180500"; *c; ++c) lt.push_back(static_cast<MINT32>(*c), Type2Type<MINT32>());
    m.update(KELO_CONTROL_LOCALTIME, lt);
    return m;
}

struct Rig {
    Rig() {
        camhal::clearProperties();
        camhal::registerStaticMetadata(kTele, camhal::MetaBuilder().u8(MTK_SENSOR_INFO_FACING, 1).build());
        kelostandin::reset();
        kelostandin::setRecording(false);
        kelostandin::setRecordBlocks(false);
        NSCam::Utils::ULog::sMode = 0;
        NSCam::Utils::ULog::sDetailsLevel = 2;
        control = std::make_shared<IMetadata>(appTags());
        for (int i = 0; i < SuperSensorZoom::kBurstFrames; ++i) {
            auto in = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
            auto r = std::make_shared<MultiFrame::Request>();
            r->mSensorId = kTele;
            r->mRequestIndex = static_cast<MUINT8>(i);
            r->mRequestCount = SuperSensorZoom::kBurstFrames;
            r->mIBufferFull = camhal::bufferHandle(in);
            r->mIMetadataApp = camhal::metadataHandle(*control);
            r->mIMetadataHal = camhal::metadataHandle(camhal::MetaBuilder().i32(MTK_KELO_DISABLE_ISP_SMOOTH, 1).build());
            r->mIMetadataDynamic = camhal::metadataHandle();
            if (i == 0) {
                out = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
                r->mOBufferFull = camhal::bufferHandle(out);
                r->mOMetadataApp = camhal::metadataHandle();
                r->mOMetadataHal = camhal::metadataHandle();
            }
            images.push_back(in);
            requests.push_back(r);
        }
        images.push_back(out);
        zoom.init();
        burst();  // the first burst logs in detail and sizes the collections
    }
    ~Rig() {
        zoom.uninit();
        kelostandin::reset();
        kelostandin::setRecording(true);
        camhal::clearStaticMetadata();
        NSCam::Utils::ULog::sMode = 1;
    }
    void negotiate() {
        for (int i = 0; i < SuperSensorZoom::kBurstFrames; ++i) {
            MultiFrame::Selection sel;
            sel.mSensorId = kTele;
            sel.mRequestIndex = static_cast<MUINT8>(i);
            sel.mIMetadataApp.setControl(control);
            benchmark::DoNotOptimize(zoom.negotiate(sel));
        }
    }
    void burst() {
        for (const auto& r : requests) benchmark::DoNotOptimize(zoom.process(r, cb));
    }
    // The provider may not read or write a pixel while this is on.
    void protect(bool on) {
        for (const auto& img : images)
            mprotect(img->plane(0), img->totalBytes(), on ? PROT_NONE : PROT_READ | PROT_WRITE);
    }
    SuperSensorZoom zoom;
    std::shared_ptr<IMetadata> control;
    std::vector<std::shared_ptr<camhal::HostImageBuffer>> images;
    std::shared_ptr<camhal::HostImageBuffer> out;
    std::vector<std::shared_ptr<MultiFrame::Request>> requests;
    std::shared_ptr<CountingCallback> cb = std::make_shared<CountingCallback>();
};

// `us` and `allocs` per burst of `frames`.
void report(benchmark::State& state, double us, double allocs, double frames, double imageBytes) {
    const double frameBytes = double(kW) * kH * 3 / 2;
    state.counters["us/frame"] = us / frames;
    state.counters["allocs/frame"] = double(allocs) / frames;
    state.counters["of_33ms_budget_%"] = 100.0 * us / frames / kBudget30Us;
    state.counters["image_bytes_copied/burst"] = imageBytes;
    state.counters["frames_copied/burst"] = imageBytes / frameBytes;
}

// Runs `work` (one burst) per iteration; its time and allocations per burst.
template <class Work>
std::pair<double, double> measure(benchmark::State& state, Work&& work) {
    const long a0 = alloc_hooks::allocations();
    alloc_hooks::startCounting();
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) work();
    auto t1 = std::chrono::steady_clock::now();
    alloc_hooks::stopCounting();
    const double n = double(state.iterations());
    return {std::chrono::duration<double, std::micro>(t1 - t0).count() / n,
            double(alloc_hooks::allocations() - a0) / n};
}

// Every frame's process(): collection, translation, block refresh; the last
// frame's algorithm call and completion.
void BM_SrZoomProcessBurst(benchmark::State& state) {
    Rig rig;
    kelostandin::scriptIdle(kelostandin::Op::ShotStreamProcessV2);
    rig.protect(true);
    const auto m = measure(state, [&] { rig.burst(); });
    rig.protect(false);
    report(state, m.first, m.second,
           SuperSensorZoom::kBurstFrames, 0.0);
    state.SetItemsProcessed(state.iterations() * SuperSensorZoom::kBurstFrames);
    if (rig.cb->failed != 0) state.SkipWithError("a burst completed with a failure");
}
BENCHMARK(BM_SrZoomProcessBurst)->Unit(benchmark::kMicrosecond);

// Every frame's negotiate(): the selection answer and the additional HAL
// metadata (a new container per frame, which the HAL keeps).
void BM_SrZoomNegotiateBurst(benchmark::State& state) {
    Rig rig;
    const auto m = measure(state, [&] { rig.negotiate(); });
    report(state, m.first, m.second,
           SuperSensorZoom::kBurstFrames, 0.0);
}
BENCHMARK(BM_SrZoomNegotiateBurst)->Unit(benchmark::kMicrosecond);

// The algorithm fails on every burst: the first input is copied to the output.
void BM_SrZoomProcessBurstFailureCopy(benchmark::State& state) {
    Rig rig;
    kelostandin::scriptStatus(kelostandin::Op::ShotStreamProcessV2, STATE_FAIL);
    const auto m = measure(state, [&] { rig.burst(); });
    const bool copied = std::memcmp(rig.out->plane(0), rig.images[0]->plane(0), rig.out->getBufSizeInBytes(0)) == 0;
    report(state, m.first, m.second,
           SuperSensorZoom::kBurstFrames,
           copied ? double(rig.out->getBufSizeInBytes(0) + rig.out->getBufSizeInBytes(1)) : 0.0);
    state.SetItemsProcessed(state.iterations() * SuperSensorZoom::kBurstFrames);
}
BENCHMARK(BM_SrZoomProcessBurstFailureCopy)->Unit(benchmark::kMicrosecond);

// One memcpy of a 12 MP NV21 frame, the yardstick.
void BM_SrZoomFrameMemcpy(benchmark::State& state) {
    benchsupport::frameMemcpy(state, static_cast<size_t>(kW) * kH * 3 / 2);
}
BENCHMARK(BM_SrZoomFrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// The parameter block refresh every frame makes (one 324496-byte copy).
void BM_SrZoomBlockRefreshMemcpy(benchmark::State& state) {
    auto a = CameraAlgoParams::create(), b = CameraAlgoParams::create();
    for (auto _ : state) {
        std::memcpy(b.get(), a.get(), sizeof(CameraAlgoParams));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sizeof(CameraAlgoParams)));
}
BENCHMARK(BM_SrZoomBlockRefreshMemcpy)->Unit(benchmark::kMicrosecond);
}  // namespace
