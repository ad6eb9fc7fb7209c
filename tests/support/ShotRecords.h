#pragma once
// Capture image records of host buffers for the stand-in's tests: every plane
// the buffer has, through the providers' own record maker.
#include <NSCam/IImageBuffer.h>

#include "keloalgo/ImageInfo2.h"

namespace support {

inline VImageInfo2 shotRecord(const NSCam::IImageBuffer& b, MINT32 format = 1) {
    return kelo::imageInfo2(&b, format, 4);
}

}  // namespace support
