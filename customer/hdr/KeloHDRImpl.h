#pragma once
// The HDR provider: a burst of up to six full-size NV21 frames at the EVs of
// the 3A's HDR setting, merged all at once on the last frame (algorithm type
// 103). The burst frame (multiframe/BurstProvider.h) collects and completes;
// this member adds its selection rule, plan, per-frame settings, dummy frames
// and translation (hdr/HdrSteps.h).
#include <pthread.h>

#include "hdr/HdrSteps.h"
#include "keloalgo/KeloExport.h"
#include "multiframe/BurstProvider.h"

extern KELO_EXPORT pthread_mutex_t hdrprocesslock;

class KeloHDRProviderImpl : public kelo::mf::BurstProvider {
public:
    KeloHDRProviderImpl();

    const Property& property() override;
    MERROR negotiate(Selection& sel) override;
    int updateParameters(void* request, void* callback) override;
    int updateMetaData(void* request, void* callback) override;

    // The burst's plan from the 3A (frame count at most 6, EVs, delayed
    // frames, zero records) and the library's block; `flicker` is not used.
    // True when the plan was built.
    bool getCurrentCaptureParam(int sensorId, bool useFrontGrab, int flicker);

protected:
    kelo::mf::BatchRange batchAt(int index, int count) const override;
    int inputRecordFormat() const override { return 1; }
    int outputRecordFormat() const override { return 1; }
    void onBurstEnd() override;
    float frameEV(int index) const override;
    void logFrameStart(int index, int count, const void* request, const void* callback) const override;
    void logInputImage(int index, const NSCam::IImageBuffer& img, const VImageInfo2& rec) const override;
    void logOutputImage(const NSCam::IImageBuffer& img, const VImageInfo2& rec) const override;
    void logPassBegin(int index, int count) const override;
    void logPassEnd(int index, int count, int result, int64_t ms) const override;

private:
    // Static facts of the burst's sensor, read on frame 0.
    void readSensorFacts();

    int32_t mFdTolerance = 500000000;
    kelo::hdr::BurstExposures mExposures;  // hdrGains, hdrShutters
};
