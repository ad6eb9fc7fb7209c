#pragma once
// Host controls for the HAL's services: static characteristics per sensor and
// per logical device, face results, and the maker's camera provider service.
#include <NSCam/IMetadata.h>
#include <NSCam/MTypes.h>
#include <vendor/kelo/IKeloCameraProvider.h>
#include <utils/StrongPointer.h>

#include <atomic>
#include <string>
#include <vector>

namespace camhal {

// ---- static characteristics
void registerStaticMetadata(MINT32 sensorId, const NSCam::IMetadata& meta);
void registerDeviceStaticMetadata(MINT32 deviceId, const NSCam::IMetadata& meta);
void clearStaticMetadata();

// ---- face results
struct FaceSpec {
    MINT32 left, top, right, bottom;
    MINT32 score;
    MINT32 id;
};
// Publishes one face result of the sensor (any number of faces; the record
// holds what fits).
void publishFaces(MINT32 sensorId, MINT64 timestamp, const std::vector<FaceSpec>& faces);
// Publishes a result whose face count is `count` whatever the faces given
// (for counts the record cannot hold or negative ones).
void publishFaceCount(MINT32 sensorId, MINT64 timestamp, MINT32 count, const std::vector<FaceSpec>& faces = {});
// The same with the record's per-face arrays: arrays[i][k] goes into array k
// of face i (at most 25 values a face; the rest stay 0).
void publishFaces(MINT32 sensorId, MINT64 timestamp, const std::vector<FaceSpec>& faces,
                  const std::vector<std::vector<MINT32>>& arrays);
void clearFaces();
// The face container's time-window queries: calls of queryLock and
// queryUnlock, results handed out and not given back, unlocks of results
// that were not handed out, and the last window asked for.
struct FaceQueryCounts {
    long locks = 0;
    long unlocks = 0;
    long held = 0;
    long badUnlocks = 0;
    MINT64 lastStart = 0;
    MINT64 lastEnd = 0;
};
FaceQueryCounts faceQueryCounts();
// The user name of the last reader or writer created (null before any): the
// names are literals of the callers.
const char* lastFaceContainerUser();

// ---- the maker's camera provider service
class FakeKeloCameraProvider : public vendor::kelo::camera::IKeloCameraProvider {
public:
    bool getIntValue(int32_t key, int32_t* value) override;
    void setVideoBeautyLevel(int32_t level) { mLevel = level; }
    // Makes every query fail as a dead service does.
    void setFailing(bool fail) { mFail = fail; }
    int queries() const { return mQueries; }
    int32_t lastKey() const { return mLastKey; }

private:
    std::atomic<int32_t> mLevel{0};
    std::atomic<bool> mFail{false};
    std::atomic<int> mQueries{0};
    std::atomic<int32_t> mLastKey{-1};
};
// Registers (or, with a null service, removes) an instance.
void registerKeloCameraProvider(android::sp<vendor::kelo::camera::IKeloCameraProvider> service,
                                const std::string& instance = "default");
// Registers a fake service as instance "default" answering `level`. A fake
// that was registered there before dies: its calls fail from now on, as a
// dead service's do, so that cached pointers to it find out.
android::sp<FakeKeloCameraProvider> registerKeloCameraProvider(int32_t level);
// Removes instance "default"; a fake registered there dies.
void unregisterKeloCameraProvider();

}  // namespace camhal
