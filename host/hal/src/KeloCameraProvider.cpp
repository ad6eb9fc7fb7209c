// The maker's camera provider service on the host.
#include <vendor/kelo/IKeloCameraProvider.h>

#include "../testing/include/camhal_testing/Services.h"
#include "ServiceTable.h"

using vendor::kelo::camera::IKeloCameraProvider;

// Looks only in the table that registerKeloCameraProvider() fills, so the service has to be
// registered before this call, under the same instance name.
android::sp<IKeloCameraProvider> IKeloCameraProvider::tryGetService(const std::string& instance) {
    return camhal::ServiceTable<IKeloCameraProvider>::instance().get(instance);
}

namespace camhal {
void registerKeloCameraProvider(android::sp<IKeloCameraProvider> service, const std::string& instance) {
    ServiceTable<IKeloCameraProvider>::instance().set(instance, std::move(service));
}
}  // namespace camhal
