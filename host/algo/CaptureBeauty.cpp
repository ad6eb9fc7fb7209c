/*
 * Copies a shot record into the destination, then softens the luma of that copy in place.
 * captureBeauty runs copyShot first and maps plane 0 of the destination only afterwards, so both
 * filters read and write the copied pixels and leave chroma as copied. With faces listed, each
 * face rectangle gets a box blur; with none, the whole plane gets a light row filter.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ImageOps.h"
#include "MappedFd.h"

namespace kelostandin {
namespace detail {
namespace {

// Box blur of radius 2 over the luma rectangle [x0, x1) x [y0, y1), rows then
// columns; the rectangle's own pixels are the only ones read.
void boxBlur(uint8_t* base, size_t stride, size_t x0, size_t y0, size_t x1, size_t y1) {
    const size_t w = x1 - x0, h = y1 - y0;
    // Rectangles narrower or lower than 3 pixels stay as copied.
    if (w < 3 || h < 3) return;
    std::vector<uint8_t> tmp(std::max(w, h));
    // The line is copied to tmp first, so no sum picks up a pixel this pass has already blurred. A
    // step of 1 walks a row, a step of stride walks a column.
    auto blurLine = [&](uint8_t* p, size_t n, size_t step) {
        for (size_t i = 0; i < n; ++i) tmp[i] = p[i * step];
        for (size_t i = 0; i < n; ++i) {
            unsigned sum = 0, cnt = 0;
            // The window shrinks at the ends and cnt follows it: for a line starting 10, 20, 40
            // the first pixel sums 70 over 3 and becomes (70 + 1) / 3 = 23.
            for (size_t k = (i >= 2 ? i - 2 : 0); k <= std::min(n - 1, i + 2); ++k, ++cnt) sum += tmp[k];
            p[i * step] = static_cast<uint8_t>((sum + cnt / 2) / cnt);
        }
    };
    for (size_t y = y0; y < y1; ++y) blurLine(base + y * stride + x0, w, 1);
    for (size_t x = x0; x < x1; ++x) blurLine(base + y0 * stride + x, h, stride);
}

// [1 2 1]/4 along each row of plane 0.
void mildSmooth(uint8_t* base, size_t stride, size_t width, size_t rows) {
    std::vector<uint8_t> line(width);
    for (size_t r = 0; r < rows; ++r) {
        uint8_t* out = base + r * stride;
        std::memcpy(line.data(), out, width);
        for (size_t x = 0; x < width; ++x) {
            unsigned l = line[x > 0 ? x - 1 : 0], c = line[x], rr = line[x + 1 < width ? x + 1 : x];
            out[x] = static_cast<uint8_t>((l + 2 * c + rr + 2) / 4);
        }
    }
}

}  // namespace

int captureBeauty(const VImageInfo2& src, const VImageInfo2& dst, const CameraAlgoParams* params) {
    if (copyShot(src, dst) != 0) return 1;
    // Without parameters or a sensible luma geometry the plain copy stands and counts as success.
    // The stride test also keeps the division below from dividing by zero.
    if (!params || dst.width <= 0 || dst.height <= 0 || dst.stride[0] < dst.width || dst.planeSize[0] <= 0)
        return 0;
    const size_t width = static_cast<size_t>(dst.width), stride = static_cast<size_t>(dst.stride[0]);
    const size_t rows = std::min({static_cast<size_t>(dst.height), static_cast<size_t>(std::max(dst.scanline[0], 0)),
                                  static_cast<size_t>(dst.planeSize[0]) / stride});
    MappedFd luma(dst.fd[0], static_cast<size_t>(dst.planeSize[0]));
    if (!luma.valid()) return 1;
    const _tagKeloFaceInfo& faces = params->faceInfo;
    const int n = std::min(std::max(faces.faceNum, 0), static_cast<int>(KELO_MAX_FACES));
    if (n == 0) {
        mildSmooth(luma.data(), stride, width, rows);
        return 0;
    }
    auto clampTo = [](int64_t v, size_t hi) { return static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(v, 0), hi)); };
    for (int i = 0; i < n; ++i) {
        // The + 1 turns the inclusive corner into an exclusive one, in 64 bits so that the largest
        // int cannot overflow. With width 100, left -5 and right 120 become 0 and 100; a reversed
        // or outside rectangle ends up empty and is skipped.
        const __tagKeloRect& r = faces.rect[i];
        // Inclusive corners, cut to the image.
        size_t x0 = clampTo(r.left, width), x1 = clampTo(static_cast<int64_t>(r.right) + 1, width);
        size_t y0 = clampTo(r.top, rows), y1 = clampTo(static_cast<int64_t>(r.bottom) + 1, rows);
        if (x0 < x1 && y0 < y1) boxBlur(luma.data(), stride, x0, y0, x1, y1);
    }
    return 0;
}

}  // namespace detail
}  // namespace kelostandin
