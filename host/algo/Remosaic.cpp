#include "kelo_standin/Remosaic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ImageOps.h"
#include "MappedFd.h"

namespace kelostandin {
namespace {

// Row r of a tile comes from row kSwap[r] of the same tile.
constexpr size_t kSwap[4] = {0, 2, 1, 3};

size_t sourceRow(size_t r) { return (r & ~size_t(3)) + kSwap[r & 3]; }

// `src` is the tile row the samples come from, `same` the row itself (for the
// partial tile at the right edge).
void remosaicRow16(const uint8_t* src, const uint8_t* same, uint8_t* dst, size_t width) {
    const size_t full = width & ~size_t(3);
    for (size_t x = 0; x < full; x += 4) {
        const uint8_t* s = src + 2 * x;
        uint8_t* d = dst + 2 * x;
        std::memcpy(d, s, 2);
        std::memcpy(d + 2, s + 4, 2);
        std::memcpy(d + 4, s + 2, 2);
        std::memcpy(d + 6, s + 6, 2);
    }
    std::memcpy(dst + 2 * full, same + 2 * full, 2 * (width - full));
}

// Columns 1 and 2 of a 4-sample group are bytes 1 and 2 and bit pairs 1 and 2
// of the low-bit byte.
void remosaicRow10(const uint8_t* src, const uint8_t* same, uint8_t* dst, size_t width) {
    const size_t groups = width / 4;
    for (size_t g = 0; g < groups; ++g) {
        const uint8_t* s = src + 5 * g;
        uint8_t* d = dst + 5 * g;
        d[0] = s[0];
        d[1] = s[2];
        d[2] = s[1];
        d[3] = s[3];
        uint8_t lo = s[4];
        d[4] = static_cast<uint8_t>((lo & 0xC3) | ((lo & 0x0C) << 2) | ((lo & 0x30) >> 2));
    }
    // A partial group keeps its bytes.
    size_t done = 5 * groups, bytes = (width * 10 + 7) / 8;
    if (bytes > done) std::memcpy(dst + done, same + done, bytes - done);
}

}  // namespace

void remosaicPlane(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, size_t width,
                   size_t rows, bool packed10) {
    const size_t fullRows = rows & ~size_t(3);
    const size_t rowBytes = packed10 ? (width * 10 + 7) / 8 : 2 * width;
    for (size_t r = 0; r < rows; ++r) {
        if (r >= fullRows) {  // the partial tile at the bottom edge
            std::memcpy(dst + r * dstStride, src + r * srcStride, rowBytes);
            continue;
        }
        const uint8_t* s = src + sourceRow(r) * srcStride;
        const uint8_t* same = src + r * srcStride;
        uint8_t* d = dst + r * dstStride;
        if (packed10)
            remosaicRow10(s, same, d, width);
        else
            remosaicRow16(s, same, d, width);
    }
}

namespace detail {

int remosaicShot(const VImageInfo2& src, const VImageInfo2& dst) {
    auto ok = [](const VImageInfo2& r) {
        return r.width > 0 && r.height > 0 && r.fd[0] >= 1 && r.stride[0] > 0 && r.scanline[0] >= r.height &&
               r.planeSize[0] > 0 &&
               static_cast<size_t>(r.planeSize[0]) >= static_cast<size_t>(r.stride[0]) * r.scanline[0];
    };
    if (!ok(src) || !ok(dst)) return 1;
    const size_t width = static_cast<size_t>(std::min(src.width, dst.width));
    const size_t rows = static_cast<size_t>(std::min(src.height, dst.height));
    const size_t ss = static_cast<size_t>(src.stride[0]), ds = static_cast<size_t>(dst.stride[0]);
    const bool packed10 = ss < 2 * width || ds < 2 * width;
    const size_t rowBytes = packed10 ? (width * 10 + 7) / 8 : 2 * width;
    if (ss < rowBytes || ds < rowBytes) return 1;
    MappedFd dm(dst.fd[0], static_cast<size_t>(dst.planeSize[0]));
    if (!dm.valid()) return 1;
    if (src.fd[0] == dst.fd[0]) {
        // In place: rearrange from a copy of the plane.
        std::vector<uint8_t> copy(dm.data(), dm.data() + rows * ds);
        remosaicPlane(copy.data(), ds, dm.data(), ds, width, rows, packed10);
        return 0;
    }
    MappedFd sm(src.fd[0], static_cast<size_t>(src.planeSize[0]));
    if (!sm.valid()) return 1;
    remosaicPlane(sm.data(), ss, dm.data(), ds, width, rows, packed10);
    return 0;
}

}  // namespace detail
}  // namespace kelostandin
