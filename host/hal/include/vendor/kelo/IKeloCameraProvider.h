#pragma once
// The phone maker's camera provider service: answers integer queries by key.
// Only the non-waiting lookup of an instance and the integer query are relied
// on; the service is absent until registered.
#include <utils/StrongPointer.h>

#include <cstdint>
#include <string>

namespace vendor {
namespace kelo {
namespace camera {

enum : int32_t {
    KELO_PROVIDER_KEY_VIDEO_BEAUTY_LEVEL = 12,  // answered with the video beauty level
};

class IKeloCameraProvider {
public:
    virtual ~IKeloCameraProvider() = default;
    // The registered instance, or null; never waits.
    static android::sp<IKeloCameraProvider> tryGetService(const std::string& instance = "default");
    // The value for `key`; false when the call did not reach the service
    // (`value` untouched).
    virtual bool getIntValue(int32_t key, int32_t* value) = 0;
};

}  // namespace camera
}  // namespace kelo
}  // namespace vendor
