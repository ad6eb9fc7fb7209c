#pragma once
// The phone maker's native camera provider service and its device interface.
// Only the non-waiting lookup of an instance, the device accessor and the
// property query (answered through a callback with one string) are relied on.
#include <utils/StrongPointer.h>

#include <functional>
#include <string>

namespace vendor {
namespace kelo {
namespace camera {

class IKeloDevice {
public:
    virtual ~IKeloDevice() = default;
    using getProperty_cb = std::function<void(const std::string& value)>;
    // Calls `cb` once with the property's value (possibly empty).
    virtual void getProperty(const std::string& name, getProperty_cb cb) = 0;
};

class INativeCameraProvider {
public:
    virtual ~INativeCameraProvider() = default;
    // The registered instance, or null; never waits.
    static android::sp<INativeCameraProvider> tryGetService(const std::string& instance = "default");
    // The device interface, possibly null.
    virtual android::sp<IKeloDevice> getKeloDevice() = 0;
};

}  // namespace camera
}  // namespace kelo
}  // namespace vendor
