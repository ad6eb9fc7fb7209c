#pragma once
// Checks the targets make of what a provider delivered in an image.
#include <camhal_testing/ImageBuffers.h>

#include <cstdint>
#include <cstring>

#include "support/PluginGen.h"

namespace kfuzz {

// `dst` holds exactly the bytes `src` had when it was made, plane by plane.
inline bool isCopyOf(const RequestGen::Made& src, const camhal::HostImageBuffer& dst) {
    if (src.planes.size() != dst.getPlaneCount()) return false;
    size_t at = 0;
    for (size_t p = 0; p < src.planes.size(); ++p) {
        auto* d = reinterpret_cast<const uint8_t*>(dst.getBufVA(p));
        if (!d || dst.getBufSizeInBytes(p) != src.planes[p].second ||
            std::memcmp(d, src.before.data() + at, src.planes[p].second) != 0)
            return false;
        at += src.planes[p].second;
    }
    return true;
}

// Same format, size, planes, strides and plane sizes, every plane mapped: a
// copy between the two is defined byte for byte.
inline bool sameLayout(const camhal::HostImageBuffer& a, const camhal::HostImageBuffer& b) {
    if (a.getImgFormat() != b.getImgFormat() || !(a.getImgSize() == b.getImgSize()) ||
        a.getPlaneCount() != b.getPlaneCount())
        return false;
    for (size_t p = 0; p < a.getPlaneCount(); ++p)
        if (a.getBufStridesInBytes(p) != b.getBufStridesInBytes(p) || a.getBufSizeInBytes(p) != b.getBufSizeInBytes(p) ||
            a.getBufVA(p) == 0 || b.getBufVA(p) == 0)
            return false;
    return true;
}

}  // namespace kfuzz
