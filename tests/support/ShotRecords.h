#pragma once
// Capture image records of host buffers, as a capture provider hands them to
// the algorithm library: every plane the buffer has, plane size = stride x
// scanlines, `format` as given.
#include <NSCam/IImageBuffer.h>

#include "keloalgo/KeloAlgoRecords.h"

namespace support {

inline VImageInfo2 shotRecord(const NSCam::IImageBuffer& b, MINT32 format = 1) {
    VImageInfo2 r{};
    r.width = b.getImgSize().w;
    r.height = b.getImgSize().h;
    for (size_t p = 0; p < b.getPlaneCount() && p < 4; ++p) {
        r.stride[p] = static_cast<MINT32>(b.getBufStridesInBytes(p));
        r.scanline[p] = static_cast<MINT32>(b.getBufScanlines(p));
        r.planeSize[p] = r.stride[p] * r.scanline[p];
        r.fd[p] = b.getFD(p);
    }
    r.format = format;
    return r;
}

}  // namespace support
