#pragma once
// What a provider asks of the HAL in `negotiate`: the buffers and metadata it
// needs, and the handles through which a request hands them over.
#include <NSCam/IImageBuffer.h>
#include <NSCam/IMetadata.h>
#include <NSCam/MTypes.h>

#include <memory>
#include <vector>

namespace NSCam {
namespace NSPipelinePlugin {

using MetadataPtr = std::shared_ptr<IMetadata>;

enum EImageSize : MINT {
    eImgSize_Full = 0,
    eImgSize_Resized = 1,
    eImgSize_Quarter = 2,
    eImgSize_Specified = 3,
    eImgSize_Arbitrary = 4,
};

// Whether a selection was marked required, not required, or left as the HAL
// created it (getRequired() reads the last two alike, as false).
enum RequiredState : MINT32 {
    eRequired_Unset = -1,
    eRequired_No = 0,
    eRequired_Yes = 1,
};

class BufferSelection {
public:
    BufferSelection& setRequired(MBOOL required) {
        mRequired = required;
        mRequiredState = required ? eRequired_Yes : eRequired_No;
        return *this;
    }
    RequiredState getRequiredState() const { return mRequiredState; }
    BufferSelection& setOptional(MBOOL optional) {
        mOptional = optional;
        return *this;
    }
    BufferSelection& addAcceptedFormat(MINT format) {
        mFormats.push_back(format);
        return *this;
    }
    BufferSelection& addAcceptedSize(MINT size) {
        mSizes.push_back(size);
        return *this;
    }
    BufferSelection& setSpecifiedSize(const MSize& size) {
        mSpecifiedSize = size;
        mHasSpecifiedSize = true;
        return *this;
    }
    MBOOL getRequired() const { return mRequired; }
    MBOOL getOptional() const { return mOptional; }
    const std::vector<MINT>& getFormats() const { return mFormats; }
    const std::vector<MINT>& getSizes() const { return mSizes; }
    MBOOL hasSpecifiedSize() const { return mHasSpecifiedSize; }
    MSize getSpecifiedSize() const { return mSpecifiedSize; }

private:
    MBOOL mRequired = false;
    RequiredState mRequiredState = eRequired_Unset;
    MBOOL mOptional = false;
    MBOOL mHasSpecifiedSize = false;
    MSize mSpecifiedSize;
    std::vector<MINT> mFormats;
    std::vector<MINT> mSizes;
};

class MetadataSelection {
public:
    MetadataSelection& setRequired(MBOOL required) {
        mRequired = required;
        mRequiredState = required ? eRequired_Yes : eRequired_No;
        return *this;
    }
    RequiredState getRequiredState() const { return mRequiredState; }
    MBOOL getRequired() const { return mRequired; }
    // The application's control metadata of the request being negotiated, when
    // the HAL has one (null otherwise).
    MetadataPtr getControl() const { return mControl; }
    void setControl(MetadataPtr control) { mControl = std::move(control); }
    // Metadata the provider adds to the frame's own.
    MetadataSelection& setAddtional(MetadataPtr meta) {
        mAdditional = std::move(meta);
        return *this;
    }
    MetadataPtr getAddtional() const { return mAdditional; }
    // Metadata for the dummy frames the HAL adds around a burst.
    MetadataSelection& setDummy(MetadataPtr meta) {
        mDummy = std::move(meta);
        return *this;
    }
    MetadataPtr getDummy() const { return mDummy; }

private:
    MBOOL mRequired = false;
    RequiredState mRequiredState = eRequired_Unset;
    MetadataPtr mControl;
    MetadataPtr mAdditional;
    MetadataPtr mDummy;
};

// A request's image. `acquire` gives the buffer (null when it cannot be had)
// for the given usage; every successful acquire is balanced by `release`.
class BufferHandle {
public:
    virtual ~BufferHandle() = default;
    virtual IImageBuffer* acquire(MINT usage = eBUFFER_USAGE_HW_CAMERA_READWRITE |
                                               eBUFFER_USAGE_SW_READ_OFTEN) = 0;
    virtual void release() = 0;
};

class MetadataHandle {
public:
    virtual ~MetadataHandle() = default;
    virtual IMetadata* acquire() = 0;
    virtual void release() = 0;
};

using BufferHandlePtr = std::shared_ptr<BufferHandle>;
using MetadataHandlePtr = std::shared_ptr<MetadataHandle>;

}  // namespace NSPipelinePlugin
}  // namespace NSCam
