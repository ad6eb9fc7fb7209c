#pragma once
// A request's buffer or metadata held for a scope: acquired once when the
// guard is made, released once when it goes, and only when the acquire gave
// something. Null when the request has no handle or the acquire fails.
#include <NSCam/IImageBuffer.h>
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/Selection.h>

namespace kelo {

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
