#pragma once
// A capture image record of a buffer as the capture providers hand it to the
// algorithm library.
#include <NSCam/IImageBuffer.h>

#include <cstring>

#include "keloalgo/KeloAlgoRecords.h"

namespace kelo {

// Width and height, then for planes 0 .. planes - 1 (at most the buffer's
// planes and 4) the stride, the scanlines, the plane size (stride x
// scanlines) and the descriptor; `format` is the algorithm's image code.
// Every other field is 0.
inline VImageInfo2 shotImageRecord(const NSCam::IImageBuffer& img, size_t planes, MINT32 format) {
    VImageInfo2 r;
    std::memset(&r, 0, sizeof(r));
    r.width = img.getImgSize().w;
    r.height = img.getImgSize().h;
    size_t n = planes < img.getPlaneCount() ? planes : img.getPlaneCount();
    for (size_t p = 0; p < n && p < 4; ++p) {
        r.stride[p] = static_cast<MINT32>(img.getBufStridesInBytes(p));
        r.scanline[p] = static_cast<MINT32>(img.getBufScanlines(p));
        r.planeSize[p] = r.stride[p] * r.scanline[p];
        r.fd[p] = img.getFD(p);
    }
    r.format = format;
    return r;
}

}  // namespace kelo
