/*
 * Hands out images and metadata while counting each successful acquire and each release, per
 * handle and in the ledger. Buffer handles also feed two process-wide totals, which metadata
 * handles leave alone.
 */
#include <camhal_testing/Handles.h>

namespace camhal {
namespace {
std::atomic<long> gOutstanding{0};
std::atomic<long> gUnbalanced{0};
}  // namespace

long outstandingBufferAcquires() { return gOutstanding.load(); }
long unbalancedBufferReleases() { return gUnbalanced.load(); }

TestBufferHandle::~TestBufferHandle() { ledgerRetireHandle(mLedger); }

NSCam::IImageBuffer* TestBufferHandle::acquire(MINT usage) {
    mLastUsage = usage;
    // A refused acquire counts nothing, so the caller owes no release for it; the usage is
    // recorded all the same.
    if (mFail || !mImage) return nullptr;
    ++mAcquires;
    ++mHeld;
    ledgerCountAcquire(*mLedger);
    gOutstanding.fetch_add(1);
    return mImage.get();
}

void TestBufferHandle::release() {
    ++mReleases;
    ledgerCountRelease(*mLedger);
    // A surplus release must not push the held count below zero. One acquire and two releases end
    // with 0 outstanding and 1 unbalanced.
    if (mHeld.load() <= 0) {
        gUnbalanced.fetch_add(1);
        return;
    }
    --mHeld;
    gOutstanding.fetch_sub(1);
}

TestMetadataHandle::~TestMetadataHandle() { ledgerRetireHandle(mLedger); }

NSCam::IMetadata* TestMetadataHandle::acquire() {
    if (mFail || !mMeta) return nullptr;
    ++mAcquires;
    ++mHeld;
    ledgerCountAcquire(*mLedger);
    return mMeta.get();
}

void TestMetadataHandle::release() {
    ++mReleases;
    ledgerCountRelease(*mLedger);
    if (mHeld.load() > 0) --mHeld;
}

std::shared_ptr<TestBufferHandle> bufferHandle(std::shared_ptr<NSCam::IImageBuffer> image, const std::string& name) {
    return std::make_shared<TestBufferHandle>(std::move(image), name);
}

// Copies the metadata, so edits made through the handle do not reach the caller's object.
std::shared_ptr<TestMetadataHandle> metadataHandle(const NSCam::IMetadata& meta, const std::string& name) {
    return std::make_shared<TestMetadataHandle>(std::make_shared<NSCam::IMetadata>(meta), name);
}

std::shared_ptr<TestMetadataHandle> metadataHandle(NSCam::IMetadata&& meta, const std::string& name) {
    return std::make_shared<TestMetadataHandle>(std::make_shared<NSCam::IMetadata>(std::move(meta)), name);
}

}  // namespace camhal
