#pragma once
// The raw noise-reduction provider: a burst of raw frames at the current
// exposure merged into one raw14 output in a single pass once every frame has
// arrived (algorithm type 101). The app's raw NR request (or the enable
// switch) selects it. The burst is sized by the maker's tuning library
// ("libkelo.vaf.tunning.so", loaded for the provider's lifetime) from the
// current ISO, or, in the app's low-light mode, by the 3A's custom EV setting
// (at most six frames, each with its own EV). The burst frame
// (multiframe/BurstProvider.h) collects and completes.
#include <pthread.h>

#include <cstdint>

#include "keloalgo/KeloExport.h"
#include "keloalgo/SensorStatic.h"
#include "multiframe/BurstProvider.h"

extern KELO_EXPORT pthread_mutex_t rawnrprocesslock;

namespace kelo {
namespace rawnr {

constexpr const char* kTuningLibrary = "libkelo.vaf.tunning.so";
// Frames to merge for the current exposure: sensor id, front flag, camera
// type (16 bytes, terminated), 0, 0, ISO, 20, 0, 0, 0.
typedef int32_t (*GetLowlightMergeNumSATFn)(int32_t, int32_t, const char*, int32_t, int32_t, int32_t, int32_t,
                                            int32_t, int32_t, int32_t);
constexpr int kMaxLowLightFrames = 6;   // EV entries of the low-light mode
constexpr int kMaxBurstFrames = 255;    // what the HAL's 8-bit frame count holds
constexpr MINT32 kLowLightEvMode = 4;   // E3ACtrl_GetKELOCustomEVSetting mode
constexpr MINT32 kTuningHint = 5005;
constexpr MINT32 kSelectionWord320 = 0x4010005;
constexpr MINT64 kSelectionWord328 = 1000;
constexpr MINT64 kShotMode = 8;

}  // namespace rawnr
}  // namespace kelo

class KeloRAWNRProviderImp : public kelo::mf::BurstProvider {
public:
    KeloRAWNRProviderImp();
    ~KeloRAWNRProviderImp() override;

    const Property& property() override;
    MERROR negotiate(Selection& sel) override;
    int updateParameters(void* request, void* callback) override;
    int updateMetaData(void* request, void* callback) override;

    // The burst's plan: black offsets, the 3A's shading as four planes, the
    // frame count from the tuning library. True when built.
    bool getCurrentCaptureParam(int sensorId, bool useFrontGrab);

    // Views for tests and the simulator.
    bool tuningLoaded() const { return mTuningLib != nullptr; }
    bool tuningFunctionFound() const { return getLowlightMergeNumSAT != nullptr; }
    int32_t frameCount() const { return mFrameCount; }
    const float* shadingGain() const { return mShadingGain; }
    const CameraAlgoParams* params() const { return mParams; }

protected:
    kelo::mf::BatchRange batchAt(int index, int count) const override;
    int inputRecordFormat() const override { return 9; }
    int outputRecordFormat() const override { return 17; }
    float frameEV(int index) const override;
    bool planFrameCount(NS3Av3::IHal3A* hal3A, MINT32 sensorId, int32_t* count) override;
    void logFrameStart(int index, int count, const void* request, const void* callback) const override {
        logWordedFrameStart(index, count, request, callback);
    }
    void logInputImage(int index, const NSCam::IImageBuffer& img, const VImageInfo2& rec) const override {
        logWordedInputImage(index, img, rec);
    }
    void logOutputImage(const NSCam::IImageBuffer& img, const VImageInfo2& rec) const override {
        logWordedOutputImage(img, rec);
    }

private:
    // Per frame: the facing (for the lines) and the AE compensation step.
    MUINT8 readFrameStatics(MINT32 sensorId);
    // Low-light mode: the count and EVs of the 3A's custom EV setting; false
    // (after its line) when the 3A or a frame is missing.
    bool readLowLightPlan(MINT32 sensorId);
    // The EV of frame i in low-light mode; false when the frame has none.
    bool lowLightEV(int i, float* ev) const;
    void addFrameMetadata(Selection& sel, bool lowLight);

    void* mTuningLib = nullptr;
    kelo::rawnr::GetLowlightMergeNumSATFn getLowlightMergeNumSAT = nullptr;
    int mLowLightEVs = 0;  // entries of mFrameEV the current low-light reply filled
};
