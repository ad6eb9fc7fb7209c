#pragma once
// Image buffers for tests and the simulator: planes laid out by the format's
// rules in one shared-memory buffer with a real file descriptor.
#include <NSCam/IImageBuffer.h>

#include <memory>
#include <vector>

namespace camhal {

struct ImageLayout {
    int format = NSCam::eImgFmt_NV21;
    NSCam::MSize size;
    size_t stride0 = 0;     // bytes; 0 = the format's minimum
    size_t scanlines0 = 0;  // 0 = the image height
};

class HostImageBuffer : public NSCam::IImageBuffer {
public:
    // Returns null when the format is unknown or the memory cannot be had.
    static std::shared_ptr<HostImageBuffer> create(const ImageLayout& layout);
    ~HostImageBuffer() override;

    NSCam::MSize getImgSize() const override { return mSize; }
    MINT getImgFormat() const override { return mFormat; }
    size_t getPlaneCount() const override { return mPlanes.size(); }
    MUINTPTR getBufVA(size_t plane) const override;
    size_t getBufStridesInBytes(size_t plane) const override;
    size_t getBufScanlines(size_t plane) const override;
    size_t getBufSizeInBytes(size_t plane) const override;
    MINT getFD(size_t plane = 0) const override;
    size_t getBufOffsetInBytes(size_t plane) const override;
    MINT getColorArrange() const override { return mColorArrange; }
    void setColorArrange(MINT arrange) override {
        mColorArrange = arrange;
        ++mColorArrangeSets;
    }
    MINT64 getTimestamp() const override { return mTimestamp; }
    void setTimestamp(MINT64 ts) override { mTimestamp = ts; }
    bool saveToFile(const char* path) const override;
    // Recorded: a provider that wrote the pixels with the CPU syncs before the HAL reads them.
    bool syncCache(MINT ctrl = 0) override {
        (void)ctrl;
        ++mCacheSyncs;
        mSyncedAfterArrange = mColorArrangeSets > 0;
        return true;
    }

    size_t totalBytes() const { return mTotal; }
    uint8_t* plane(size_t p) { return reinterpret_cast<uint8_t*>(getBufVA(p)); }
    // Host control: the plane reports a null address (as a buffer that failed to map).
    void setPlaneAddressNull(size_t p, bool null);
    // How often the colour arrangement was set and the cache synchronised, and
    // whether the last sync came after a colour arrangement was set.
    int colorArrangeSets() const { return mColorArrangeSets; }
    int cacheSyncs() const { return mCacheSyncs; }
    bool syncedAfterArrange() const { return mSyncedAfterArrange; }

private:
    struct Plane {
        size_t offset, stride, scanlines, size;
        bool nullVA = false;
    };
    HostImageBuffer() = default;
    int mFormat = 0;
    NSCam::MSize mSize;
    std::vector<Plane> mPlanes;
    int mFd = -1;
    uint8_t* mBase = nullptr;
    size_t mTotal = 0;
    MINT mColorArrange = 0;
    int mColorArrangeSets = 0;
    int mCacheSyncs = 0;
    bool mSyncedAfterArrange = false;
    MINT64 mTimestamp = 0;
};

std::shared_ptr<HostImageBuffer> allocImage(int format, NSCam::MSize size, size_t stride0 = 0,
                                            size_t scanlines0 = 0);

// Number of live host image buffers (leak checks).
long liveImageBuffers();

// Keeps the memory of destroyed images (descriptor and mapping) for later
// images of the same byte size, zeroed again, instead of a new shared-memory
// file each time: for runs that make millions of images (the fuzz targets).
// Kept memory is out of bounds until reused (poisoned under the address
// sanitizer, its pages protected otherwise), and the most recently freed is
// reused last, so an access through a pointer kept past an image's end is
// still caught. Off by default; turning it off frees what is kept.
void setImageMemoryReuse(bool on);

}  // namespace camhal
