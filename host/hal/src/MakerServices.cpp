// The maker's HIDL services on the host: a table of registered instances,
// empty unless a test or the simulator registers one.
#include <vendor/kelo/INativeCameraProvider.h>

#include <map>
#include <mutex>

#include "../testing/include/camhal_testing/MakerServices.h"

namespace {
using vendor::kelo::camera::INativeCameraProvider;

std::mutex gLock;
std::map<std::string, android::sp<INativeCameraProvider>>& services() {
    static auto* m = new std::map<std::string, android::sp<INativeCameraProvider>>();
    return *m;
}
}  // namespace

namespace vendor {
namespace kelo {
namespace camera {

android::sp<INativeCameraProvider> INativeCameraProvider::tryGetService(const std::string& instance) {
    std::lock_guard<std::mutex> g(gLock);
    auto it = services().find(instance);
    return it == services().end() ? nullptr : it->second;
}

}  // namespace camera
}  // namespace kelo
}  // namespace vendor

namespace camhal {

void registerNativeCameraProvider(android::sp<INativeCameraProvider> service, const std::string& instance) {
    std::lock_guard<std::mutex> g(gLock);
    if (service)
        services()[instance] = service;
    else
        services().erase(instance);
}

void clearNativeCameraProviders() {
    std::lock_guard<std::mutex> g(gLock);
    services().clear();
}

}  // namespace camhal
