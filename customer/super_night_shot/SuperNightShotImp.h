#pragma once
// The night-shot provider: a raw burst of up to 16 frames (10 for a raw14
// burst on the back camera) planned by the 3A, fed to the algorithm in batches
// while the burst arrives (frames 0-6, 7-11 or 7-9 for raw14, then one by one).
// The collection and completion are the burst frame's (multiframe/BurstProvider.h).
#include <pthread.h>

#include "keloalgo/KeloExport.h"
#include "multiframe/BurstProvider.h"

extern KELO_EXPORT pthread_mutex_t snsprocesslock;

class KeloSNSProviderImpl : public kelo::mf::BurstProvider {
public:
    KeloSNSProviderImpl();
    ~KeloSNSProviderImpl() override = default;

    const Property& property() override;
    MERROR negotiate(Selection& sel) override;
    int updateParameters(void* request, void* callback) override;

    // The burst's exposure plan (night-shot form); true when it was built.
    bool getCurrentCaptureParam(int sensorId, bool useFrontGrab);

    // Test and simulator views of the burst state.
    bool useFrontGrab() const { return mbUseFrontGrab; }
    bool raw14Burst() const { return mRaw14Burst; }
    int32_t frameCount() const { return mFrameCount; }
    float frameEVAt(int i) const { return planEV(i); }
    const int32_t* blackLevel() const { return mBlackLevel; }
    const float* shadingGain() const { return mShadingGain; }
    const CameraAlgoParams* params() const { return mParams; }
    const char* cameraType() const { return cameraTypeShot; }
    const char* cameraComposition() const { return cameraCompositionShot; }
    const float* expoInfoForCpu() const { return supernsExpoInfoForCpu; }

protected:
    kelo::mf::BatchRange batchAt(int index, int count) const override;
    int inputRecordFormat() const override { return 6; }
    int outputRecordFormat() const override { return mRaw14Burst ? 17 : 9; }
    float frameEV(int index) const override { return planEV(index); }

private:
    void readStatics();
    void writeBurstParameters(const NSCam::IMetadata* hal, const NSCam::IMetadata* dynamic, int index, int count,
                              int32_t orientation, uint64_t dumpTimestamp);
    void readShortFrame(const NSCam::IMetadata* dynamic, int index, int count, bool second);

    int32_t m_enableFrontGrab = 0;
    int32_t mFdTolerance = 0;
    bool mbUseFrontGrab = false;
    bool mRaw14Burst = false;
    int32_t mRaw14Capture = 0;
    float supernsExpoInfoForCpu[4] = {0, 0, 0, 0};
};
