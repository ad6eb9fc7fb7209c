#pragma once
// The low-light HDR provider: a raw burst of up to seven frames, each captured
// with its own exposure record from the 3A's EV capture (sent with the frame
// as KELO_CAPTURE_PARAM and read back from its input HAL metadata), merged in
// one batch of frames 0 to 6 (algorithm type 101). The burst frame
// (multiframe/BurstProvider.h) collects and completes; this member adds its
// selection rule, plan, per-frame settings and translation (llhdr/LLHdrSteps.h).
#include <pthread.h>

#include "keloalgo/KeloExport.h"
#include "llhdr/LLHdrSteps.h"
#include "multiframe/BurstProvider.h"

extern KELO_EXPORT pthread_mutex_t llhdrprocesslock;

class KeloLLHDRProviderImp : public kelo::mf::BurstProvider {
public:
    KeloLLHDRProviderImp();

    const Property& property() override;
    MERROR negotiate(Selection& sel) override;
    int updateParameters(void* request, void* callback) override;
    int updateMetaData(void* request, void* callback) override;

    // The burst's plan: black offsets, the 3A's shading table, up to seven EVs
    // each with its exposure record, the library's block. True when built.
    bool getCurrentCaptureParam(int sensorId, bool useFrontGrab);

protected:
    kelo::mf::BatchRange batchAt(int index, int count) const override;
    int inputRecordFormat() const override { return 9; }
    int outputRecordFormat() const override { return 9; }
    float frameEV(int index) const override { return planEV(index); }
    void logFrameStart(int index, int count, const void* request, const void* callback) const override;
    void logInputImage(int index, const NSCam::IImageBuffer& img, const VImageInfo2& rec) const override;
    void logOutputImage(const NSCam::IImageBuffer& img, const VImageInfo2& rec) const override;

private:
    // Static facts of the burst's sensor, read on frame 0.
    void readSensorFacts();
};
