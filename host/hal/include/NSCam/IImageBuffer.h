#pragma once
// The HAL's image buffer: planes with stride and scanlines in one buffer that a
// file descriptor refers to.
#include <NSCam/ImageFormat.h>
#include <NSCam/MTypes.h>

namespace NSCam {

class IImageBuffer {
public:
    virtual ~IImageBuffer() = default;

    virtual MSize getImgSize() const = 0;
    virtual MINT getImgFormat() const = 0;
    virtual size_t getPlaneCount() const = 0;
    // Plane queries give 0 for an index past the planes.
    virtual MUINTPTR getBufVA(size_t plane) const = 0;
    virtual size_t getBufStridesInBytes(size_t plane) const = 0;
    virtual size_t getBufScanlines(size_t plane) const = 0;
    virtual size_t getBufSizeInBytes(size_t plane) const = 0;
    // The descriptor of the buffer that holds the plane, -1 when there is none.
    virtual MINT getFD(size_t plane = 0) const = 0;
    virtual size_t getBufOffsetInBytes(size_t plane) const = 0;

    virtual MINT getColorArrange() const = 0;
    virtual void setColorArrange(MINT arrange) = 0;
    virtual MINT64 getTimestamp() const = 0;
    virtual void setTimestamp(MINT64 ts) = 0;

    // Writes the planes' bytes, row by row without padding, to a file.
    virtual bool saveToFile(const char* path) const = 0;
    // CPU caches are coherent on the host; kept for the device's call sites.
    virtual bool syncCache(MINT ctrl = 0) { return (void)ctrl, true; }
};

}  // namespace NSCam
