#pragma once
// What the preview beauty provider takes from the HAL around a frame: the
// request's buffers and metadata held for a scope, and the maker's camera
// provider service.
#include <NSCam/FDContainer.h>
#include <NSCam/IImageBuffer.h>
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/Selection.h>
#include <vendor/kelo/IKeloCameraProvider.h>
#include <utils/StrongPointer.h>

#include "keloalgo/KeloAlgoRecords.h"

namespace kelo {
namespace fb {

// A request's metadata, acquired for a scope; null when the request has no
// handle or the acquire fails.
class MetaGuard {
public:
    explicit MetaGuard(const NSCam::NSPipelinePlugin::MetadataHandlePtr& h) : mHandle(h.get()) {
        mMeta = mHandle ? mHandle->acquire() : nullptr;
    }
    ~MetaGuard() {
        if (mMeta) mHandle->release();
    }
    MetaGuard(const MetaGuard&) = delete;
    MetaGuard& operator=(const MetaGuard&) = delete;
    NSCam::IMetadata* get() const { return mMeta; }

private:
    NSCam::NSPipelinePlugin::MetadataHandle* mHandle;
    NSCam::IMetadata* mMeta;
};

// A request's image, acquired for a scope with the given usage.
class BufferGuard {
public:
    BufferGuard(const NSCam::NSPipelinePlugin::BufferHandlePtr& h, MINT usage) : mHandle(h.get()) {
        mImage = mHandle ? mHandle->acquire(usage) : nullptr;
    }
    ~BufferGuard() {
        if (mImage) mHandle->release();
    }
    BufferGuard(const BufferGuard&) = delete;
    BufferGuard& operator=(const BufferGuard&) = delete;
    NSCam::IImageBuffer* get() const { return mImage; }

private:
    NSCam::NSPipelinePlugin::BufferHandle* mHandle;
    NSCam::IImageBuffer* mImage;
};

// The process-wide pointer to the maker's camera provider service: looked up
// (non-waiting, instance "default") when it is null. `detailed` enables the
// success line. Null when the service is absent.
android::sp<vendor::kelo::camera::IKeloCameraProvider> keloCameraProvider(bool detailed);
// Forgets `service` when it is still the process-wide one, so that the next
// request looks the service up again.
void dropKeloCameraProvider(const android::sp<vendor::kelo::camera::IKeloCameraProvider>& service);

}  // namespace fb
}  // namespace kelo
