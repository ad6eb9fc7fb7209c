// The maker's native camera provider service on the host.
#include <vendor/kelo/INativeCameraProvider.h>

#include "../testing/include/camhal_testing/MakerServices.h"
#include "ServiceTable.h"

using vendor::kelo::camera::INativeCameraProvider;

// Looks only in the table that registerNativeCameraProvider() fills, so registration under the
// same instance name has to come first.
android::sp<INativeCameraProvider> INativeCameraProvider::tryGetService(const std::string& instance) {
    return camhal::ServiceTable<INativeCameraProvider>::instance().get(instance);
}

namespace camhal {
void registerNativeCameraProvider(android::sp<INativeCameraProvider> service, const std::string& instance) {
    ServiceTable<INativeCameraProvider>::instance().set(instance, std::move(service));
}

// Empties the table of this interface alone, since ServiceTable is instantiated per service type.
void clearNativeCameraProviders() { ServiceTable<INativeCameraProvider>::instance().clear(); }
}  // namespace camhal
