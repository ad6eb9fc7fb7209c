// One preview frame of the multi-camera providers at 1920x1080 NV21, the
// algorithm stand-in moving no pixels: the zoom preview with two inputs (both
// cameras' metadata, five faces, the 3A settle query per camera, the FOVA
// record and the output tags) and the dual preview (main1, main2, output,
// full tags). Reports microseconds and heap allocations per frame in steady
// state (global operator new is counted), against the 30 fps frame budget and
// against one memcpy of the frame.
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/module/ModuleFactory.h>
#include <NSCam/Utils/ULog.h>
#include <NSCam/metadata/Tags.h>
#include <benchmark/benchmark.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/MultiCam.h>
#include <camhal_testing/Services.h>
#include <kelo_standin/AlgoRecorder.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "FrameMemcpy.h"
#include "s_dual/streaming_dual.h"
#include "s_sat/kelo_streaming_sat.h"
#include "support/ReplacedNew.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

constexpr int kW = 1920, kH = 1080;
constexpr double kBudget30Us = 1e6 / 30.0;
constexpr MINT64 kTs = 1000000000;

IMetadata dyn(MINT64 exposure) {
    return camhal::MetaBuilder()
        .i64(ANDROID_SENSOR_EXPOSURE_TIME, exposure)
        .i32(MTK_SENSOR_SENSITIVITY, 200)
        .u8(MTK_CONTROL_AF_STATE, 2)
        .i64(ANDROID_SENSOR_TIMESTAMP, kTs)
        .f(MTK_LENS_FOCUS_DISTANCE, 2.5f)
        .i32(KELO_MASTER_HINT, 0)
        .add<MINT32>(MTK_3A_FEATURE_AF_ROI, {0, 1, 860, 440, 1060, 640, 1})
        .build();
}

IMetadata hal() {
    return camhal::MetaBuilder()
        .rect(MTK_3A_PRV_CROP_REGION, MRect(0, 0, kW, kH))
        .i64(MTK_P1NODE_FRAME_TIMESTAMP, kTs)
        .i32(MTK_PIPELINE_FRAME_NUMBER, 4)
        .i32(MTK_PIPELINE_REQUEST_ID, 5)
        .build();
}

IMetadata app() {
    return camhal::MetaBuilder()
        .f(KELO_CONTROL_ZOOM_RATIO, 1.5f)
        .rect(MTK_SCALER_CROP_REGION, MRect(0, 375, 4000, 2250))
        .rect(ANDROID_SCALER_CROP_REGION, MRect(0, 375, 4000, 2250))
        .add<MINT32>(ANDROID_CONTROL_AF_REGIONS, {0, 0, 100, 100, 1})
        .add<MINT32>(ANDROID_CONTROL_AE_REGIONS, {0, 0, 100, 100, 1})
        .i32(KELO_CONTROL_CURRENT_UI_MODE, 1)
        .build();
}

// A two-camera 1080p request with the full tags; the images live as long as
// the request's handles.
std::shared_ptr<Join::Request> twoCameraRequest(std::shared_ptr<camhal::TestMetadataHandle>& outApp) {
    auto req = std::make_shared<Join::Request>();
    req->mIBufferMain1 = camhal::bufferHandle(camhal::allocImage(eImgFmt_NV21, MSize(kW, kH)));
    req->mIBufferMain2 = camhal::bufferHandle(camhal::allocImage(eImgFmt_NV21, MSize(kW, kH)));
    req->mOBufferFull = camhal::bufferHandle(camhal::allocImage(eImgFmt_NV21, MSize(kW, kH)));
    req->mIMetadataApp = camhal::metadataHandle(app());
    req->mIMetadataHal1 = camhal::metadataHandle(hal());
    req->mIMetadataHal2 = camhal::metadataHandle(hal());
    req->mIMetadataDynamic1 = camhal::metadataHandle(dyn(33000000));
    req->mIMetadataDynamic2 = camhal::metadataHandle(dyn(20000000));
    outApp = camhal::metadataHandle();
    req->mOMetadataApp = outApp;
    return req;
}

void quietHost() {
    camhal::clearProperties();
    kelostandin::reset();
    kelostandin::setRecording(false);
    kelostandin::setRecordBlocks(false);
    kelostandin::setPixelWork(false);
    NSCam::Utils::ULog::sMode = 0;
    NSCam::Utils::ULog::sDetailsLevel = 2;
    std::vector<camhal::FaceSpec> faces;
    for (int i = 0; i < 5; ++i) faces.push_back({100 + 300 * i, 300, 299 + 300 * i, 499, 90, i + 1});
    camhal::publishFaces(0, kTs - 100, faces);
}

void restoreHost() {
    kelostandin::setPixelWork(true);
    kelostandin::setRecording(true);
    kelostandin::setRecordBlocks(true);
    kelostandin::reset();
    camhal::clearFaces();
    camhal::resetHal3A();
    NSCam::Utils::ULog::sMode = 1;
}

struct Result {
    double us, allocs;
};

template <class Frame>
Result run(benchmark::State& state, Frame&& frame, IMetadata* outApp) {
    frame();  // the first frame sizes the kept lists and entries
    if (outApp) outApp->clear();
    long before = alloc_hooks::allocations();
    auto t0 = std::chrono::steady_clock::now();
    alloc_hooks::startCounting();
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame());
        // The HAL consumes and drops the frame's results before the next one.
        if (outApp) outApp->clear();
    }
    alloc_hooks::stopCounting();
    auto t1 = std::chrono::steady_clock::now();
    double n = static_cast<double>(state.iterations());
    Result r{std::chrono::duration<double, std::micro>(t1 - t0).count() / n,
             static_cast<double>(alloc_hooks::allocations() - before) / n};
    state.counters["us/frame"] = r.us;
    state.counters["allocs/frame"] = r.allocs;
    state.counters["of_33ms_budget_%"] = 100.0 * r.us / kBudget30Us;
    return r;
}

// `hostQuiet`: no face result in the window and no 3A module, so that what
// the host's own services allocate (their copies and call records) is left
// out and only the provider's allocations are counted.
void zoomFrames(benchmark::State& state, bool hostQuiet) {
    quietHost();
    if (hostQuiet) {
        camhal::clearFaces();
        camhal::setModuleAvailable(MODULE_ID_AAA_HAL_3A, false);
    }
    StereoSettingProvider::setStereoFeatureMode(0x20);
    camhal::script3ACtrl(0x288, [](const camhal::CtrlCall& c) {
        *reinterpret_cast<MINT32*>(c.arg1) = 1;
        return 0;
    });
    CameraAlgoParams* b = keloalgointerfacefuncs::getInstance()->ops->get_sat_params();
    b->satCamParams[1] = SatCamParams{1, {0, 0, 0}, 4000, 3000, 0, 1, 1.0f};
    b->satCamParams[0] = SatCamParams{1, {0, 0, 0}, 4000, 3000, 2, 1, 0.6f};
    {
        S_SAT_Plugin sat;
        Join::Selection sel;
        sel.mSelStage = 0;
        sel.mTimestamp = 42;
        sel.mSensorIdList = {0, 2};
        sat.negotiate(sel);
        sat.init();
        std::shared_ptr<camhal::TestMetadataHandle> outApp;
        auto req = twoCameraRequest(outApp);
        req->mOMetadataHal = camhal::metadataHandle(camhal::MetaBuilder().i32(MTK_HAL_REQUEST_SENSOR_ID, 0).build());
        req->mIBufferMain1Info.mSensorId = 0;
        req->mIBufferMain2Info.mSensorId = 2;
        run(state, [&] { return sat.process(req, nullptr); }, outApp->meta().get());
        sat.uninit();
    }
    StereoSettingProvider::setStereoFeatureMode(0);
    camhal::setModuleAvailable(MODULE_ID_AAA_HAL_3A, true);
    restoreHost();
}

void BM_ZoomPreviewFrame2Inputs(benchmark::State& state) { zoomFrames(state, false); }
BENCHMARK(BM_ZoomPreviewFrame2Inputs);
void BM_ZoomPreviewFrame2InputsHostQuiet(benchmark::State& state) { zoomFrames(state, true); }
BENCHMARK(BM_ZoomPreviewFrame2InputsHostQuiet);

void dualFrames(benchmark::State& state, bool hostQuiet) {
    quietHost();
    if (hostQuiet) camhal::clearFaces();
    camhal::registerDeviceStaticMetadata(
        StereoSettingProvider::getLogicalDeviceID(),
        camhal::MetaBuilder()
            .rect(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, MRect(0, 0, 4000, 3000))
            .u8(MTK_SENSOR_INFO_FACING, 1)
            .build());
    {
        S_DUAL_Plugin dual;
        Join::Selection sel;
        sel.mSelStage = 0;
        sel.mMaxOutputSize = MSize(kW, kH);
        dual.negotiate(sel);
        dual.init();
        std::shared_ptr<camhal::TestMetadataHandle> outApp;
        auto req = twoCameraRequest(outApp);
        run(state, [&] { return dual.process(req, nullptr); }, outApp->meta().get());
        dual.uninit();
    }
    camhal::clearStaticMetadata();
    restoreHost();
}

void BM_DualPreviewFrame(benchmark::State& state) { dualFrames(state, false); }
BENCHMARK(BM_DualPreviewFrame);
void BM_DualPreviewFrameHostQuiet(benchmark::State& state) { dualFrames(state, true); }
BENCHMARK(BM_DualPreviewFrameHostQuiet);

void BM_FrameMemcpy1080p(benchmark::State& state) {
    benchsupport::frameMemcpy(state, static_cast<size_t>(kW) * kH * 3 / 2);
}
BENCHMARK(BM_FrameMemcpy1080p);

}  // namespace
