#include <NSCam/FDContainer.h>
#include <NSCam/NSMetadataProviderManager.h>
#include <camhal_testing/Services.h>

#include <algorithm>
#include <cstring>

namespace camhal {

void registerStaticMetadata(MINT32 sensorId, const NSCam::IMetadata& meta) {
    NSCam::NSMetadataProviderManager::add(sensorId, NSCam::IMetadataProvider::create(sensorId, meta));
}

void registerDeviceStaticMetadata(MINT32 deviceId, const NSCam::IMetadata& meta) {
    NSCam::NSMetadataProviderManager::addByDeviceId(deviceId, NSCam::IMetadataProvider::create(deviceId, meta));
}

void clearStaticMetadata() { NSCam::NSMetadataProviderManager::clear(); }

namespace {
void publish(MINT32 sensorId, MINT64 timestamp, MINT32 count, const std::vector<FaceSpec>& faces,
             const std::vector<std::vector<MINT32>>& arrays) {
    NSCam::MTKFDContainerInfo info;
    std::memset(&info, 0, sizeof(info));
    info.sensorId = sensorId;
    info.number_of_faces = count;
    size_t n = std::min(faces.size(), static_cast<size_t>(NSCam::MTKFD_MAX_FACES));
    for (size_t i = 0; i < n; ++i) {
        auto& f = info.faces[i];
        f.rect[0] = faces[i].left;
        f.rect[1] = faces[i].top;
        f.rect[2] = faces[i].right;
        f.rect[3] = faces[i].bottom;
        f.score = faces[i].score;
        f.id = faces[i].id;
        if (i < arrays.size())
            for (size_t k = 0; k < arrays[i].size() && k < static_cast<size_t>(NSCam::MTKFD_FACE_ARRAYS); ++k)
                info.faceArrays[k][i] = arrays[i][k];
    }
    NSCam::IFDContainer::createInstance("camhal_testing", NSCam::IFDContainer::eFDContainer_Opt_Write)
        ->add(timestamp, info);
}
}  // namespace

void publishFaceCount(MINT32 sensorId, MINT64 timestamp, MINT32 count, const std::vector<FaceSpec>& faces) {
    publish(sensorId, timestamp, count, faces, {});
}

void publishFaces(MINT32 sensorId, MINT64 timestamp, const std::vector<FaceSpec>& faces,
                  const std::vector<std::vector<MINT32>>& arrays) {
    MINT32 n = static_cast<MINT32>(std::min(faces.size(), static_cast<size_t>(NSCam::MTKFD_MAX_FACES)));
    publish(sensorId, timestamp, n, faces, arrays);
}

void publishFaces(MINT32 sensorId, MINT64 timestamp, const std::vector<FaceSpec>& faces) {
    MINT32 n = static_cast<MINT32>(std::min(faces.size(), static_cast<size_t>(NSCam::MTKFD_MAX_FACES)));
    publishFaceCount(sensorId, timestamp, n, faces);
}

void clearFaces() {
    NSCam::IFDContainer::createInstance("camhal_testing", NSCam::IFDContainer::eFDContainer_Opt_Write)->clear();
}

// The query is counted and its key kept even when the answer is a failure; value is written only
// on success.
bool FakeKeloCameraProvider::getIntValue(int32_t key, int32_t* value) {
    ++mQueries;
    mLastKey = key;
    if (mFail || !value) return false;
    if (key != vendor::kelo::camera::KELO_PROVIDER_KEY_VIDEO_BEAUTY_LEVEL) return false;
    *value = mLevel;
    return true;
}

namespace {
// Makes a fake that is being replaced refuse further queries, as someone may still hold a pointer
// to it. The cast gives null for any other service, which is left alone. Has to run before the new
// registration, while the old service can still be looked up.
void retireDefaultService() {
    auto current = vendor::kelo::camera::IKeloCameraProvider::tryGetService("default");
    if (auto* fake = dynamic_cast<FakeKeloCameraProvider*>(current.get())) fake->setFailing(true);
}
}  // namespace

void unregisterKeloCameraProvider() {
    retireDefaultService();
    registerKeloCameraProvider(nullptr);
}

android::sp<FakeKeloCameraProvider> registerKeloCameraProvider(int32_t level) {
    retireDefaultService();
    auto s = android::sp<FakeKeloCameraProvider>::make();
    // The level is set before the service is registered, so no caller can find it without one.
    s->setVideoBeautyLevel(level);
    registerKeloCameraProvider(android::sp<vendor::kelo::camera::IKeloCameraProvider>(s));
    return s;
}

}  // namespace camhal
