#pragma once
// Buffer and metadata handles whose acquires and releases are counted, and
// whose acquire can be made to fail.
#include <NSCam/NSPipelinePlugin/Selection.h>

#include <atomic>
#include <memory>
#include <vector>

namespace camhal {

class TestBufferHandle : public NSCam::NSPipelinePlugin::BufferHandle {
public:
    explicit TestBufferHandle(std::shared_ptr<NSCam::IImageBuffer> image) : mImage(std::move(image)) {}
    ~TestBufferHandle() override;
    NSCam::IImageBuffer* acquire(MINT usage) override;
    void release() override;

    std::shared_ptr<NSCam::IImageBuffer> image() const { return mImage; }
    int acquires() const { return mAcquires; }
    int releases() const { return mReleases; }
    // Acquired and not yet released.
    int outstanding() const { return mHeld; }
    MINT lastUsage() const { return mLastUsage; }
    void setFailAcquire(bool fail) { mFail = fail; }

private:
    std::shared_ptr<NSCam::IImageBuffer> mImage;
    std::atomic<int> mAcquires{0}, mReleases{0}, mHeld{0};
    std::atomic<MINT> mLastUsage{0};
    bool mFail = false;
};

class TestMetadataHandle : public NSCam::NSPipelinePlugin::MetadataHandle {
public:
    explicit TestMetadataHandle(std::shared_ptr<NSCam::IMetadata> meta = std::make_shared<NSCam::IMetadata>())
        : mMeta(std::move(meta)) {}
    ~TestMetadataHandle() override;
    NSCam::IMetadata* acquire() override;
    void release() override;

    std::shared_ptr<NSCam::IMetadata> meta() const { return mMeta; }
    int acquires() const { return mAcquires; }
    int releases() const { return mReleases; }
    int outstanding() const { return mHeld; }
    void setFailAcquire(bool fail) { mFail = fail; }

private:
    std::shared_ptr<NSCam::IMetadata> mMeta;
    std::atomic<int> mAcquires{0}, mReleases{0}, mHeld{0};
    bool mFail = false;
};

// Buffer handles acquired and not released, over every live and destroyed
// handle (a leak check for a whole test).
long outstandingBufferAcquires();
// Releases with nothing acquired (a double release).
long unbalancedBufferReleases();

std::shared_ptr<TestBufferHandle> bufferHandle(std::shared_ptr<NSCam::IImageBuffer> image);
std::shared_ptr<TestMetadataHandle> metadataHandle(const NSCam::IMetadata& meta = NSCam::IMetadata());

}  // namespace camhal
