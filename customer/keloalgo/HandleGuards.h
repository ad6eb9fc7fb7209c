#pragma once
// A request's buffers and metadata held for a scope: acquired from their
// handles on construction, released on destruction when the acquire gave
// something. get() is null when the request has no handle or the acquire
// failed, so every use checks it first.
#include <NSCam/IImageBuffer.h>
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/Selection.h>

namespace kelo {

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

}  // namespace kelo
