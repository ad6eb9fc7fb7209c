// The maker's camera provider service on the host: a table of registered
// instances, empty unless a test or the simulator registers one.
#include <vendor/kelo/IKeloCameraProvider.h>

#include <map>
#include <mutex>

#include "../testing/include/camhal_testing/Services.h"

namespace {
using vendor::kelo::camera::IKeloCameraProvider;

std::mutex gLock;
std::map<std::string, android::sp<IKeloCameraProvider>>& services() {
    static auto* m = new std::map<std::string, android::sp<IKeloCameraProvider>>();
    return *m;
}
}  // namespace

namespace vendor {
namespace kelo {
namespace camera {

android::sp<IKeloCameraProvider> IKeloCameraProvider::tryGetService(const std::string& instance) {
    std::lock_guard<std::mutex> g(gLock);
    auto it = services().find(instance);
    return it == services().end() ? nullptr : it->second;
}

}  // namespace camera
}  // namespace kelo
}  // namespace vendor

namespace camhal {

void registerKeloCameraProvider(android::sp<IKeloCameraProvider> service, const std::string& instance) {
    android::sp<IKeloCameraProvider> old;  // dropped outside the lock
    std::lock_guard<std::mutex> g(gLock);
    auto it = services().find(instance);
    if (it != services().end()) old = it->second;
    if (service)
        services()[instance] = service;
    else if (it != services().end())
        services().erase(it);
}

}  // namespace camhal
