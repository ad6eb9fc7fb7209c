#pragma once
// Host control of the maker's services: absent until registered here.
#include <vendor/kelo/INativeCameraProvider.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace camhal {

// Registers (or, with a null service, removes) an instance.
void registerNativeCameraProvider(android::sp<vendor::kelo::camera::INativeCameraProvider> service,
                                  const std::string& instance = "default");
void clearNativeCameraProviders();

// A device answering property queries from a table; unknown names give "".
class FakeKeloDevice : public vendor::kelo::camera::IKeloDevice {
public:
    void setProperty(const std::string& name, const std::string& value) {
        std::lock_guard<std::mutex> g(mLock);
        mProps[name] = value;
    }
    void getProperty(const std::string& name, getProperty_cb cb) override {
        std::string v;
        {
            std::lock_guard<std::mutex> g(mLock);
            auto it = mProps.find(name);
            if (it != mProps.end()) v = it->second;
            ++mQueries;
        }
        if (cb) cb(v);
    }
    int queries() const {
        std::lock_guard<std::mutex> g(mLock);
        return mQueries;
    }

private:
    mutable std::mutex mLock;
    std::map<std::string, std::string> mProps;
    int mQueries = 0;
};

// A provider service handing out one device (possibly none).
class FakeNativeCameraProvider : public vendor::kelo::camera::INativeCameraProvider {
public:
    explicit FakeNativeCameraProvider(android::sp<vendor::kelo::camera::IKeloDevice> device = nullptr)
        : mDevice(std::move(device)) {}
    android::sp<vendor::kelo::camera::IKeloDevice> getKeloDevice() override { return mDevice; }

private:
    android::sp<vendor::kelo::camera::IKeloDevice> mDevice;
};

// Registers a provider whose device answers `name` = `value`; returns the device.
inline android::sp<FakeKeloDevice> registerMakerProperty(const std::string& name, const std::string& value) {
    auto dev = android::sp<FakeKeloDevice>::make();
    dev->setProperty(name, value);
    registerNativeCameraProvider(android::sp<vendor::kelo::camera::INativeCameraProvider>(
        std::make_shared<FakeNativeCameraProvider>(dev)));
    return dev;
}

}  // namespace camhal
