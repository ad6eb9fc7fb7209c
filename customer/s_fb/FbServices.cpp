/*
 * Keeps one camera provider service pointer for the process: requests share it under a mutex, and
 * a holder can hand its pointer back to have it forgotten and looked up afresh.
 */
#include "s_fb/FbServices.h"

#include <mutex>

#include "s_fb/StreamingFbLog.h"

namespace kelo {
namespace fb {

namespace {
std::mutex gServiceLock;
android::sp<vendor::kelo::camera::IKeloCameraProvider> gKeloCameraProvider;
}  // namespace

android::sp<vendor::kelo::camera::IKeloCameraProvider> keloCameraProvider(bool detailed) {
    std::lock_guard<std::mutex> lock(gServiceLock);
    if (gKeloCameraProvider == nullptr) {
        gKeloCameraProvider = vendor::kelo::camera::IKeloCameraProvider::tryGetService("default");
        if (gKeloCameraProvider == nullptr) {
            MY_LOGE("%s: get service error!", __FUNCTION__);
        } else {
            MY_LOGD_IF(detailed, "%s: create service success!", __FUNCTION__);
        }
    }
    return gKeloCameraProvider;
}

void dropKeloCameraProvider(const android::sp<vendor::kelo::camera::IKeloCameraProvider>& service) {
    std::lock_guard<std::mutex> lock(gServiceLock);
    // The comparison matters when another thread has already fetched a newer service: a late drop
    // of the old pointer then leaves the new one in place.
    if (gKeloCameraProvider == service) gKeloCameraProvider = nullptr;
}

}  // namespace fb
}  // namespace kelo
