// One preview frame through the preview beauty provider's process() on a
// 1920x1080 NV21 frame with a full set of tags and five faces, the algorithm
// stand-in doing nothing (a scripted failure skips its processing). Reports
// the time per frame against the 30 and 60 fps budgets, the heap allocations
// per frame (global operator new is counted), and the not-in-place cost
// against one memcpy of the frame.
#include <NSCam/Utils/ULog.h>
#include <NSCam/metadata/Tags.h>
#include <benchmark/benchmark.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <kelo_standin/AlgoRecorder.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "FrameMemcpy.h"
#include "s_fb/streaming_fb.h"
#include "support/ReplacedNew.h"


namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

constexpr int kW = 1920, kH = 1080;
constexpr double kBudget30Us = 1e6 / 30.0, kBudget60Us = 1e6 / 60.0;

IMetadata appTags() {
    return camhal::MetaBuilder()
        .i32(KELO_CONTROL_CURRENTMODE, 0x1)
        .i32(KELO_CONTROL_ENGINEER_MODE, 0)
        .i32(KELO_CONTROL_PORTRAIT_LIGHT_TYPE, 1)
        .i32(KELO_CONTROL_SCENE_DETECT, 1)
        .i32(KELO_CONTROL_AI_ALGO_DETECT, 1)
        .i32(KELO_CONTROL_HDR_STATE, 0)
        .i32(KELO_CONTROL_BEAUTY_LEVEL, 40)
        .i32(ANDROID_JPEG_ORIENTATION, 90)
        .f(KELO_CONTROL_ZOOM_RATIO, 1.0f)
        .i32(KELO_CONTROL_PORTRAIT_STYLE, 1)
        .i32(KELO_CONTROL_STYLE_PARAMS, 2)
        .i32(KELO_CONTROL_GENDER_TYPE, 1)
        .i32(KELO_CONTROL_BEAUTY_STATE, 1)
        .i32(KELO_CONTROL_PORTRAIT_STATE, 1)
        .i32(KELO_CONTROL_SINGLE_BLUR_LEVEL, 3)
        .i32(KELO_CONTROL_EYE_TRACK_ID, 2)
        .i32(KELO_CONTROL_EYE_DETECT_ENABLE, 1)
        .i32(KELO_CONTROL_AI_SCENE_MODE, 4)
        .i32(KELO_CONTROL_BEAUTY_SKIN_LEVEL, 60)
        .i64(KELO_CONTROL_PREVIEW_DETECT, 7)
        .add<MINT32>(KELO_CONTROL_AI_SCENE_TYPE, {3, 1})
        .i32(KELO_CONTROL_BEAUTY_ALGO_TYPE, 2)
        .add<MINT32>(KELO_CONTROL_BEAUTY_PARAMS,
                     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22})
        .i32(KELO_CONTROL_STEP_BEAUTY, 1)
        .add<MINT32>(KELO_CONTROL_MAKEUP_PARAMS, {50, 1, 2, 3, 4, 5, 6, 7, 8, 9})
        .i32(KELO_CONTROL_MAKEUP_MALE, 1)
        .add<MINT32>(KELO_CONTROL_MAKEUP_TYPE_PARAMS, {1, 2, 3, 4, 5, 6, 7, 8})
        .add<MINT32>(KELO_CONTROL_MAKEUP_VALUE_PARAMS, {1, 2, 3, 4, 5, 6, 7, 8})
        .add<MUINT8>(KELO_CONTROL_BODY_PARAMS, {1, 2, 3, 4, 5, 6, 7})
        .rect(MTK_SCALER_CROP_REGION, MRect(0, 375, 4000, 2250))
        .build();
}

IMetadata halTags() {
    return camhal::MetaBuilder()
        .i32(MTK_PIPELINE_FRAME_NUMBER, 10)
        .i32(MTK_PIPELINE_REQUEST_ID, 11)
        .rect(MTK_3A_PRV_CROP_REGION, MRect(0, 0, kW, kH))
        .i64(MTK_P1NODE_FRAME_TIMESTAMP, 123456789)
        .rect(MTK_P1NODE_YUV_CROP_REGION, MRect(0, 375, 4000, 2250))
        .rect(MTK_P1NODE_SCALAR_CROP_REGION, MRect(0, 375, 4000, 2250))
        .rect(MTK_P1NODE_SENOSR_CROP_REGION, MRect(0, 0, 4000, 3000))
        .rect(MTK_P1NODE_RESIZE_CROP_REGION, MRect(0, 0, kW, kH))
        .build();
}

IMetadata dynTags() {
    return camhal::MetaBuilder()
        .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 2048)
        .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 5120)
        .i32(MTK_3A_FEATURE_AE_LUX_INDEX, 300)
        .i32(MTK_3A_FEATURE_ADRC_GAIN, 1100)
        .i64(ANDROID_SENSOR_EXPOSURE_TIME, 33333333)
        .i32(MTK_SENSOR_SENSITIVITY, 200)
        .i32(MTK_3A_FEATURE_AWB_CCT, 5000)
        .i32(MTK_STEREO_FEATURE_DOF_LEVEL, 2)
        .f(MTK_LENS_FOCUS_DISTANCE, 2.5f)
        .u8(MTK_CONTROL_AF_STATE, 2)
        .u8(MTK_CONTROL_AF_MODE, 4)
        .u8(MTK_CONTROL_AE_LOCK, 0)
        .u8(MTK_CONTROL_AE_STATE, 2)
        .u8(MTK_CONTROL_AE_MODE, 1)
        .i32(COM_QTI_STATS_CONTROL_ISLLSNEED, 0)
        .add<MINT32>(MTK_3A_FEATURE_AF_ROI, {0, 1, 860, 440, 1060, 640, 1})
        .build();
}

// A configured provider and one request that is processed again and again.
struct Rig {
    explicit Rig(bool inplace, bool writeBack) {
        camhal::clearProperties();
        camhal::setProperty("vendor.debug.tpi.s.fb.inplace", inplace ? "1" : "0");
        camhal::registerStaticMetadata(
            0, camhal::MetaBuilder()
                   .rect(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, MRect(0, 0, 4000, 3000))
                   .u8(MTK_SENSOR_INFO_FACING, 1)
                   .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "wide")
                   .text(KELO_CAMERA_COMPOSITION, "back_wide_main")
                   .build());
        std::vector<camhal::FaceSpec> faces;
        for (int i = 0; i < 5; ++i) faces.push_back({100 + 300 * i, 300, 299 + 300 * i, 499, 90, i + 1});
        camhal::publishFaces(0, 1, faces);
        kelostandin::reset();
        kelostandin::setRecording(false);
        kelostandin::setRecordBlocks(false);
        kelostandin::scriptStatus(kelostandin::Op::PreviewStreamProcess, STATE_FAIL);
        NSCam::Utils::ULog::sMode = 0;
        NSCam::Utils::ULog::sDetailsLevel = 2;

        Join::Selection sel;
        sel.mSelStage = 0;
        sel.mMaxOutputSize = MSize(kW, kH);
        sel.mStreamingSize = MSize(kW, kH);
        sel.mSensorIdList = {0};
        fb.negotiate(sel);
        fb.init();

        in = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
        out = inplace ? in : camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
        req = std::make_shared<Join::Request>();
        req->mIBufferMain1 = camhal::bufferHandle(in);
        req->mOBufferFull = camhal::bufferHandle(out);
        req->mIMetadataApp = camhal::metadataHandle(appTags());
        req->mIMetadataHal1 = camhal::metadataHandle(halTags());
        req->mIMetadataDynamic1 = camhal::metadataHandle(dynTags());
        if (writeBack) req->mOMetadataApp = camhal::metadataHandle();
        fb.process(req, nullptr);  // the first frame logs in detail; steady state starts after it
    }
    ~Rig() {
        fb.uninit();
        kelostandin::reset();
        kelostandin::setRecording(true);
        camhal::clearStaticMetadata();
        camhal::clearFaces();
        camhal::clearProperties();
        NSCam::Utils::ULog::sMode = 1;
    }
    Algorithm_Preview fb;
    std::shared_ptr<camhal::HostImageBuffer> in, out;
    std::shared_ptr<Join::Request> req;
};

// `release`: the HAL has consumed and dropped the previous frame's results
// before the next frame (the output metadata is emptied after each frame).
void runFrames(benchmark::State& state, bool inplace, bool writeBack, bool release = true) {
    Rig rig(inplace, writeBack);
    IMetadata* out = writeBack ? std::static_pointer_cast<camhal::TestMetadataHandle>(rig.req->mOMetadataApp)->meta().get()
                               : nullptr;
    long allocBefore = alloc_hooks::allocations();
    auto t0 = std::chrono::steady_clock::now();
    alloc_hooks::startCounting();
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.fb.process(rig.req, nullptr));
        if (out && release) out->clear();
    }
    alloc_hooks::stopCounting();
    auto t1 = std::chrono::steady_clock::now();
    double n = static_cast<double>(state.iterations());
    double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / n;
    state.counters["allocs/frame"] = static_cast<double>(alloc_hooks::allocations() - allocBefore) / n;
    state.counters["us/frame"] = us;
    state.counters["of_33ms_budget_%"] = 100.0 * us / kBudget30Us;
    state.counters["of_16.7ms_budget_%"] = 100.0 * us / kBudget60Us;
}

void BM_PreviewFrameInPlace(benchmark::State& state) { runFrames(state, true, true); }
BENCHMARK(BM_PreviewFrameInPlace);

// The previous frame's results still held when the next frame writes its own.
void BM_PreviewFrameInPlaceResultsHeld(benchmark::State& state) { runFrames(state, true, true, false); }
BENCHMARK(BM_PreviewFrameInPlaceResultsHeld);

// The same frame without output app metadata: what the result entries cost.
void BM_PreviewFrameInPlaceNoResults(benchmark::State& state) { runFrames(state, true, false); }
BENCHMARK(BM_PreviewFrameInPlaceNoResults);

// Not in place: the output starts as a copy of the input and, as the scripted
// run fails, is copied again afterwards (two frame copies per frame).
void BM_PreviewFrameNotInPlace(benchmark::State& state) { runFrames(state, false, true); }
BENCHMARK(BM_PreviewFrameNotInPlace);

// The one copy a not-in-place frame makes when the algorithm succeeds.
void BM_FrameCopyImage(benchmark::State& state) {
    auto a = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
    auto b = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
    for (auto _ : state) {
        ChiKeloAlgoNode::copyImage(a.get(), b.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (a->getBufSizeInBytes(0) + a->getBufSizeInBytes(1))));
}
BENCHMARK(BM_FrameCopyImage);

void BM_FrameMemcpy(benchmark::State& state) {
    benchsupport::frameMemcpy(state, static_cast<size_t>(kW) * kH * 3 / 2);
}
BENCHMARK(BM_FrameMemcpy);

}  // namespace
