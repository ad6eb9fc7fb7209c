#pragma once
// Buffer and metadata handles whose acquires and releases are counted, and
// whose acquire can be made to fail. Each handle reports to the ledger
// (Ledger.h), which names it in its problems by serial and the optional name.
#include <NSCam/NSPipelinePlugin/Selection.h>
#include <camhal_testing/Ledger.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace camhal {

class TestBufferHandle : public NSCam::NSPipelinePlugin::BufferHandle {
public:
    explicit TestBufferHandle(std::shared_ptr<NSCam::IImageBuffer> image, const std::string& name = "")
        : mImage(std::move(image)), mLedger(ledgerTrackHandle("buffer handle", name)) {}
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
    std::shared_ptr<LedgerHandleCounts> mLedger;
    std::atomic<int> mAcquires{0}, mReleases{0}, mHeld{0};
    std::atomic<MINT> mLastUsage{0};
    bool mFail = false;
};

class TestMetadataHandle : public NSCam::NSPipelinePlugin::MetadataHandle {
public:
    explicit TestMetadataHandle(std::shared_ptr<NSCam::IMetadata> meta = std::make_shared<NSCam::IMetadata>(),
                                const std::string& name = "")
        : mMeta(std::move(meta)), mLedger(ledgerTrackHandle("metadata handle", name)) {}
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
    std::shared_ptr<LedgerHandleCounts> mLedger;
    std::atomic<int> mAcquires{0}, mReleases{0}, mHeld{0};
    bool mFail = false;
};

// Buffer handles acquired and not released, over every live and destroyed
// handle (a leak check for a whole test).
long outstandingBufferAcquires();
// Releases with nothing acquired (a double release).
long unbalancedBufferReleases();

std::shared_ptr<TestBufferHandle> bufferHandle(std::shared_ptr<NSCam::IImageBuffer> image,
                                               const std::string& name = "");
std::shared_ptr<TestMetadataHandle> metadataHandle(const NSCam::IMetadata& meta = NSCam::IMetadata(),
                                                   const std::string& name = "");
// The same for a container the caller has no more use for (moved in, not copied).
std::shared_ptr<TestMetadataHandle> metadataHandle(NSCam::IMetadata&& meta, const std::string& name = "");

}  // namespace camhal
