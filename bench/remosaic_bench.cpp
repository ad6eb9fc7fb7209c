// One remosaic capture's own work: negotiate and process of a full-resolution
// 16-bit raw capture with a full set of tags and a 3072-byte calibration
// reply, the algorithm stand-in doing nothing (scripted idle). Reported
// against one memcpy of the 324,496-byte parameter block (the refresh the
// capture cannot avoid), with the heap allocations per capture; and the
// calibration read on its own.
#include <NSCam/HwInfoHelper.h>
#include <NSCam/Utils/ULog.h>
#include <NSCam/metadata/Tags.h>
#include <benchmark/benchmark.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/HwInfo.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <kelo_standin/AlgoRecorder.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "remosaic/RemosaicImpl.h"
#include "support/ReplacedNew.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

constexpr size_t kBlock = sizeof(CameraAlgoParams);

// Median time of one memcpy of the block, in microseconds.
double blockMemcpyUs() {
    // Both blocks are created before the loop, so the samples hold the copy and the clock reads
    // but no allocation of a block.
    auto a = CameraAlgoParams::create();
    auto b = CameraAlgoParams::create();
    std::vector<double> t;
    for (int i = 0; i < 401; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.get(), a.get(), kBlock);
        benchmark::ClobberMemory();
        // The end time is read before push_back runs, so a growing vector never adds to the sample
        // being stored.
        t.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    // nth_element puts only the middle sample in its sorted place, index 200 of 401. The odd count
    // makes that the exact median, and a few samples stretched by an interruption or by first use
    // of the memory barely move it.
    std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
    return t[t.size() / 2];
}

// Holds the provider and everything one capture needs. The host settings are global, so the
// constructor sets them before init() and the first capture, and two fixtures must not be alive at
// once.
struct Rig {
    Rig() {
        camhal::clearProperties();
        camhal::resetHal3A();
        camhal::registerStaticMetadata(0, camhal::MetaBuilder()
                                              .u8(MTK_SENSOR_INFO_FACING, 1)
                                              .u8(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, 0)
                                              .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "wide")
                                              .build());
        camhal::SensorHwInfo hw;
        hw.sizes[NSCamHW::SENSOR_SCENARIO_ID_NORMAL_CAPTURE] = MSize(4000, 3000);
        // This size matches the 8000x6000 buffers allocated below, twice the normal capture size
        // in each direction.
        hw.sizes[NSCamHW::SENSOR_SCENARIO_ID_CUSTOM3] = MSize(8000, 6000);
        hw.fourCellPattern = NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC;
        camhal::setSensorHwInfo(0, hw);
        camhal::setSensorDriverName(0, "SENSOR_DRVNAME_S5KJN1SQ03QM3505_MIPI_RAW");
        camhal::SensorCalibration cal;
        // The reply is a two-byte count followed by the data: 0x0c00 is 12 * 256 = 3072, and 2 +
        // 3072 gives the 3074 bytes also set as replySize.
        cal.bytes.assign(3074, 0x5a);
        cal.bytes[0] = 0x00;  // count 3072, little-endian
        cal.bytes[1] = 0x0c;
        cal.replySize = 3074;
        camhal::setSensorCalibration(0, cal);
        kelostandin::reset();
        kelostandin::setRecording(false);
        kelostandin::setRecordBlocks(false);
        kelostandin::scriptIdle(kelostandin::Op::ShotStreamProcessV2);
        NSCam::Utils::ULog::sMode = 0;
        NSCam::Utils::ULog::sDetailsLevel = 2;

        in = camhal::allocImage(eImgFmt_BAYER16_UNPAK, MSize(8000, 6000));
        out = camhal::allocImage(eImgFmt_BAYER16_UNPAK, MSize(8000, 6000));
        req = std::make_shared<Raw::Request>();
        req->mSensorId = 0;
        req->mIBufferFull = camhal::bufferHandle(in);
        req->mOBufferFull = camhal::bufferHandle(out);
        req->mIMetadataDynamic = camhal::metadataHandle(camhal::MetaBuilder()
                                                            .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 4096)
                                                            .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 6144)
                                                            .i32(MTK_3A_FEATURE_AE_LUX_INDEX, 180)
                                                            .i32(MTK_3A_FEATURE_ADRC_GAIN, 1250)
                                                            .i32(MTK_3A_FEATURE_AE_EXPOSURE_INDEX, 320)
                                                            .i64(ANDROID_SENSOR_EXPOSURE_TIME, 20000000)
                                                            .i32(MTK_SENSOR_SENSITIVITY, 400)
                                                            .build());
        // Built once and kept as a shared pointer, so handing it to each new selection does not
        // add the building of these tags to the measured time.
        control = camhal::MetaBuilder()
                      .i32(MTK_CONTROL_CAPTURE_REMOSAIC_EN, 1)
                      .i32(KELO_CONTROL_CURRENT_UI_MODE, 29)
                      .i32(KELO_CONTROL_CURRENTMODE, 1)
                      .i32(ANDROID_JPEG_ORIENTATION, 90)
                      .add<MINT32>(KELO_CONTROL_LOCALTIME, {'1', '2', '3', '4', '5', '6', '7', '8'})
                      .shared();
        req->mIMetadataApp = camhal::metadataHandle(*control);
        req->mIMetadataHal = camhal::metadataHandle(camhal::MetaBuilder()
                                                        .i32(KELO_AWB_R_GAIN, 1900)
                                                        .i32(KELO_AWB_G_GAIN, 1024)
                                                        .i32(KELO_AWB_B_GAIN, 1600)
                                                        .build());
        // The output handles are reused and not emptied between captures, so from the second
        // capture on, results are written to metadata that has been used before.
        req->mOMetadataApp = camhal::metadataHandle();
        req->mOMetadataHal = camhal::metadataHandle();
        p.init();
        capture();  // first capture outside the measurement
    }
    ~Rig() {
        p.uninit();
        kelostandin::reset();
        kelostandin::setRecording(true);
        camhal::clearStaticMetadata();
        camhal::clearSensorHwInfo();
        camhal::resetHal3A();
        NSCam::Utils::ULog::sMode = 1;
    }
    // Runs both steps as one capture. The selection is built anew each time, so its cost and
    // allocations count, while the request is reused. process() runs even when negotiate() returns
    // an error, and the OR is zero only if both return zero; with two different errors the result
    // may match neither.
    MERROR capture() {
        Raw::Selection sel;
        sel.mSensorId = 0;
        sel.mIMetadataApp.setControl(control);
        MERROR st = p.negotiate(sel);
        return st | p.process(req, nullptr);
    }
    RemosaicProviderImpl p;
    std::shared_ptr<camhal::HostImageBuffer> in, out;
    std::shared_ptr<IMetadata> control;
    std::shared_ptr<Raw::Request> req;
};

// Expects us already divided by the iterations but allocs as the total for the whole loop. With 90
// us per capture and a 30 us block copy, x_block_memcpy is 3.
void report(benchmark::State& state, double us, long allocs) {
    const double n = static_cast<double>(state.iterations());
    const double memcpyUs = blockMemcpyUs();
    state.counters["us/capture"] = us;
    state.counters["block_memcpy_us"] = memcpyUs;
    state.counters["x_block_memcpy"] = us / memcpyUs;
    state.counters["allocs/capture"] = static_cast<double>(allocs) / n;
}

// negotiate + process: what one capture costs the provider itself.
void BM_RemosaicCapture(benchmark::State& state) {
    // The framework may call this function several times with different iteration counts; each
    // call builds a fresh fixture, outside the measured span.
    Rig rig;
    // The counter is cumulative, so its starting value is kept and subtracted after the loop.
    long a0 = alloc_hooks::allocations();
    alloc_hooks::startCounting();
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(rig.capture());
    auto t1 = std::chrono::steady_clock::now();
    alloc_hooks::stopCounting();
    // The allocation difference is evaluated before report() is entered, so the blocks and samples
    // that report() allocates are not charged to the capture.
    report(state, std::chrono::duration<double, std::micro>(t1 - t0).count() / state.iterations(),
           alloc_hooks::allocations() - a0);
}
BENCHMARK(BM_RemosaicCapture);

// The calibration read alone: the sensor object, the 3074-byte reply and the
// copy into the block.
void BM_RemosaicCalibrationRead(benchmark::State& state) {
    Rig rig;
    // The destination is allocated once, before counting starts, so only allocations made by the
    // read itself show up.
    auto dst = CameraAlgoParams::create();
    long a0 = alloc_hooks::allocations();
    alloc_hooks::startCounting();
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.p.updateRemosaicEeprom(0, dst->remosaicEeprom));
        benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    alloc_hooks::stopCounting();
    // The counters keep their per-capture names, but here one iteration is one calibration read.
    report(state, std::chrono::duration<double, std::micro>(t1 - t0).count() / state.iterations(),
           alloc_hooks::allocations() - a0);
}
BENCHMARK(BM_RemosaicCalibrationRead);

void BM_BlockMemcpy(benchmark::State& state) {
    auto a = CameraAlgoParams::create();
    auto b = CameraAlgoParams::create();
    for (auto _ : state) {
        std::memcpy(b.get(), a.get(), kBlock);
        // Makes the compiler treat the copied bytes as observed; otherwise it could drop a copy
        // whose result is never read.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_BlockMemcpy);

}  // namespace
