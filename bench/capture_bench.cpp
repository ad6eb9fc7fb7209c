// The capture beauty provider on a 4000x3000 NV21 still with a full set of
// capture controls and two faces.
//   BM_CaptureOwnWork: negotiate + process (translation with the refresh of
//     the 324,496-byte block, record building, completion), the algorithm
//     stand-in doing nothing; reported against one memcpy of the block and the
//     aim of 2x that memcpy + 5 us.
//   BM_CaptureFailureCopy: the same capture with the algorithm failing, so the
//     frame is copied input to output; reported as memcpy of the frame between
//     the same two buffers / the capture (at least 0.95 is the aim), and
//     copyImage alone likewise (fastest of the interleaved runs each).
#include <NSCam/Utils/ULog.h>
#include <NSCam/metadata/Tags.h>
#include <benchmark/benchmark.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <kelo_standin/AlgoRecorder.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "cp_fb/capture_fb.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using Clock = std::chrono::steady_clock;

constexpr int kW = 4000, kH = 3000;

IMetadata appTags() {
    IMetadata m = camhal::MetaBuilder()
                      .i32(KELO_CONTROL_CURRENTMODE, 0x10)
                      .i32(ANDROID_JPEG_ORIENTATION, 90)
                      .i32(KELO_CONTROL_MIRROR, 0)
                      .i32(KELO_CONTROL_FILTER_TYPE, 3)
                      .f(KELO_CONTROL_FILTER_INTENSITY, 0.8f)
                      .i32(KELO_CONTROL_FILTER_MASK, 1)
                      .i32(KELO_CONTROL_PORTRAIT_LIGHT_TYPE, 1)
                      .i32(KELO_CONTROL_DISTORTION_FLAG_BACK, 1)
                      .i32(KELO_CONTROL_DISTORTION_FLAG_FRONT, 0)
                      .f(KELO_CONTROL_ZOOM_RATIO, 1.0f)
                      .i32(KELO_CONTROL_PORTRAIT_STYLE, 1)
                      .i32(KELO_CONTROL_STYLE_PARAMS, 2)
                      .i32(KELO_CONTROL_GENDER_TYPE, 1)
                      .i32(KELO_CONTROL_BEAUTY_STATE, 1)
                      .i32(KELO_CONTROL_BEAUTY_DEBLACKNEVUS, 1)
                      .i32(KELO_CONTROL_PORTRAIT_STATE, 1)
                      .i32(KELO_CONTROL_SINGLE_BLUR_LEVEL, 3)
                      .i32(KELO_CONTROL_EXTREME_MODE, 0)
                      .i32(KELO_CONTROL_ENGINEER_MODE, 0)
                      .i32(KELO_CONTROL_AI_SCENE_TYPE, 2)
                      .i32(KELO_CONTROL_STEP_BEAUTY, 10)
                      .rect(MTK_SCALER_CROP_REGION, MRect(0, 0, kW, kH))
                      .build();
    IMetadata::IEntry faces(MTK_STATISTICS_FACE_RECTANGLES);
    faces.push_back(MRect(1200, 900, 1799, 1499));
    faces.push_back(MRect(2500, 1100, 2899, 1499));
    m.update(MTK_STATISTICS_FACE_RECTANGLES, faces);
    IMetadata::IEntry t(KELO_CONTROL_LOCALTIME);
    for (char c : std::string("20261223180000")) t.push_back(static_cast<MINT32>(c));
    m.update(KELO_CONTROL_LOCALTIME, t);
    return m;
}

class NullCallback : public YuvPlugin::RequestCallback {
public:
    void onAborted(YuvPlugin::RequestPtr) override {}
    void onCompleted(YuvPlugin::RequestPtr, MERROR) override {}
};

struct Rig {
    Rig() {
        camhal::clearProperties();
        camhal::registerStaticMetadata(0, camhal::MetaBuilder()
                                              .rect(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, MRect(0, 0, kW, kH))
                                              .u8(MTK_SENSOR_INFO_FACING, 1)
                                              .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "wide")
                                              .text(KELO_CAMERA_COMPOSITION, "back_wide_main")
                                              .build());
        kelostandin::reset();
        kelostandin::setRecording(false);
        kelostandin::setRecordBlocks(false);
        NSCam::Utils::ULog::sMode = 0;
        NSCam::Utils::ULog::sDetailsLevel = 2;
        app = std::make_shared<IMetadata>(appTags());
        in = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
        out = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
        std::memset(in->plane(0), 0x60, in->totalBytes());
        req = std::make_shared<Yuv::Request>();
        req->mIBufferFull = camhal::bufferHandle(in);
        req->mOBufferFull = camhal::bufferHandle(out);
        req->mIMetadataApp = camhal::metadataHandle(*app);
        req->mIMetadataDynamic = camhal::metadataHandle(camhal::MetaBuilder().i32(MTK_3A_FEATURE_AWB_CCT, 5000).build());
        req->mIMetadataHal = camhal::metadataHandle();
        sel.mSensorId = 0;
        sel.mIMetadataApp.setControl(app);
        fb.init();
    }
    ~Rig() {
        fb.uninit();
        kelostandin::reset();
        kelostandin::setRecording(true);
        camhal::clearStaticMetadata();
        NSCam::Utils::ULog::sMode = 1;
    }
    // One capture as the HAL runs it: negotiate, then process with a callback.
    MERROR capture() {
        Yuv::Selection s;
        s.mSensorId = sel.mSensorId;
        s.mIMetadataApp.setControl(app);
        fb.negotiate(s);
        return fb.process(req, cb);
    }
    KeloCaptureFBProviderImpl fb;
    Yuv::Selection sel;
    std::shared_ptr<IMetadata> app;
    std::shared_ptr<camhal::HostImageBuffer> in, out;
    std::shared_ptr<Yuv::Request> req;
    std::shared_ptr<NullCallback> cb = std::make_shared<NullCallback>();
};

// Microseconds of one memcpy of `n` bytes, averaged over `reps` copies.
double memcpyUs(size_t n, int reps) {
    std::vector<uint8_t> a(n, 1), b(n, 2);
    std::memcpy(b.data(), a.data(), n);  // pages in
    auto t0 = Clock::now();
    for (int i = 0; i < reps; ++i) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / reps;
}

void BM_CaptureOwnWork(benchmark::State& state) {
    Rig rig;
    kelostandin::scriptIdle(kelostandin::Op::ShotStreamProcessV2);
    rig.capture();
    auto t0 = Clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(rig.capture());
    double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / static_cast<double>(state.iterations());
    double block = memcpyUs(sizeof(CameraAlgoParams), 2000);
    state.counters["us/capture"] = us;
    state.counters["memcpy_block_us"] = block;
    state.counters["x_memcpy_block"] = us / block;
    state.counters["aim_us"] = 2 * block + 5;
}
BENCHMARK(BM_CaptureOwnWork);

void BM_CaptureFailureCopy(benchmark::State& state) {
    Rig rig;
    kelostandin::scriptStatus(kelostandin::Op::ShotStreamProcessV2, STATE_FAIL);
    rig.capture();
    const size_t frame = rig.in->getBufSizeInBytes(0) + rig.in->getBufSizeInBytes(1);
    auto usOf = [](auto&& fn) {
        auto t = Clock::now();
        fn();
        return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
    };
    // The three are interleaved and each one's fastest run is kept: the
    // machine is shared, and a copy is only ever slowed by others. The
    // reference copies between the same two buffers (shared memory behind
    // descriptors, as the HAL's are), so only the copy code differs.
    double capture = 1e30, copy = 1e30, mem = 1e30;
    for (auto _ : state) {
        capture = std::min(capture, usOf([&] { benchmark::DoNotOptimize(rig.capture()); }));
        copy = std::min(copy, usOf([&] { ChiKeloAlgoNode::copyImage(rig.in.get(), rig.out.get()); }));
        mem = std::min(mem, usOf([&] {
            std::memcpy(rig.out->plane(0), rig.in->plane(0), frame);
            benchmark::ClobberMemory();
        }));
    }
    state.counters["capture_us"] = capture;
    state.counters["copyImage_us"] = copy;
    state.counters["memcpy_frame_us"] = mem;
    state.counters["memcpy_over_capture"] = mem / capture;
    state.counters["memcpy_over_copyImage"] = mem / copy;
}
BENCHMARK(BM_CaptureFailureCopy)->Unit(benchmark::kMillisecond);

}  // namespace
