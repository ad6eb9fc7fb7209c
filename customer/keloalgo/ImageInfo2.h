#pragma once
// The capture image record (VImageInfo2) of an image buffer, as the capture
// providers hand their frames to the algorithm library.
#include <NSCam/IImageBuffer.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "kelo3rd/KeloAlgoRecords.h"

namespace kelo {

// Width and height of `img`; for its first `planes` planes (at most 4 and at
// most the buffer's own) the stride in bytes, the scanlines, the plane size
// stride x scanlines (held to the int32 range) and the buffer's descriptor;
// the other planes 0; `format` the algorithm's image code; the two fields
// after it 0. A null image gives an all-zero record.
inline VImageInfo2 imageInfo2(const NSCam::IImageBuffer* img, MINT32 format, size_t planes = 2) {
    VImageInfo2 r;
    std::memset(&r, 0, sizeof(r));
    if (!img) return r;
    r.width = img->getImgSize().w;
    r.height = img->getImgSize().h;
    if (planes > 4) planes = 4;
    if (planes > img->getPlaneCount()) planes = img->getPlaneCount();
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<MINT32>::max());
    for (size_t p = 0; p < planes; ++p) {
        uint64_t stride = img->getBufStridesInBytes(p), rows = img->getBufScanlines(p);
        uint64_t size = stride * rows;
        r.stride[p] = static_cast<MINT32>(stride < kMax ? stride : kMax);
        r.scanline[p] = static_cast<MINT32>(rows < kMax ? rows : kMax);
        r.planeSize[p] = static_cast<MINT32>(size < kMax ? size : kMax);
        r.fd[p] = img->getFD(p);
    }
    r.format = format;
    return r;
}

}  // namespace kelo
