#pragma once
// The maker's camera provider service as the preview beauty provider holds it.
#include <NSCam/FDContainer.h>
#include <NSCam/IImageBuffer.h>
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/Selection.h>
#include <vendor/kelo/IKeloCameraProvider.h>
#include <utils/StrongPointer.h>

#include "keloalgo/HandleGuards.h"
#include "kelo3rd/KeloAlgoRecords.h"

namespace kelo {
namespace fb {

// The process-wide pointer to the maker's camera provider service: looked up
// (non-waiting, instance "default") when it is null. `detailed` enables the
// success line. Null when the service is absent.
android::sp<vendor::kelo::camera::IKeloCameraProvider> keloCameraProvider(bool detailed);
// Forgets `service` when it is still the process-wide one, so that the next
// request looks the service up again.
void dropKeloCameraProvider(const android::sp<vendor::kelo::camera::IKeloCameraProvider>& service);

}  // namespace fb
}  // namespace kelo
