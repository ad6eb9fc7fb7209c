#pragma once
// The preview image record of an image: plane 0's geometry and descriptor,
// plane 1 taken as half of plane 0 (the preview formats' chroma).
#include <NSCam/IImageBuffer.h>

#include <cstring>

#include "kelo3rd/KeloAlgoRecords.h"

namespace kelo {

inline void fillPreviewImageInfo(const NSCam::IImageBuffer* img, VImageInfo& info) {
    std::memset(&info, 0, sizeof(info));
    info.width = img->getImgSize().w;
    info.height = img->getImgSize().h;
    info.stride = static_cast<MINT32>(img->getBufStridesInBytes(0));
    info.scanline = static_cast<MINT32>(img->getBufScanlines(0));
    info.planeSize[0] = info.stride * info.scanline;
    info.planeSize[1] = info.planeSize[0] / 2;
    info.fd[0] = img->getFD(0);
}

}  // namespace kelo
