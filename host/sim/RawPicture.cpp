/*
 * Turns 16-bit Bayer samples into RGB for display. Both pictures take a sample's colour from its
 * absolute position in the plane through one cell table, so they agree on the order. One merges
 * 2x2 cells into averaged pixels; the other enlarges single samples and leaves the other two
 * channels black.
 */
#include "RawPicture.h"

#include <algorithm>

namespace camsim {
namespace {

uint16_t sample(const NSCam::IImageBuffer& raw, int x, int y) {
    const auto* row = reinterpret_cast<const uint16_t*>(raw.getBufVA(0) + y * raw.getBufStridesInBytes(0));
    return row[x];
}

uint8_t to8(unsigned v, int bits) { return static_cast<uint8_t>(std::min(255u, bits > 8 ? v >> (bits - 8) : v)); }

// Channel (0 R, 1 G, 2 B) at a position of a Bayer mosaic of `order`.
int channelAt(int x, int y, int order) {
    // Rows are the four orders, columns the cell positions left to right, top to bottom: order 1
    // at x = 3, y = 0 reads kCells[1][1], which is 0, red.
    static const int kCells[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
    return kCells[order & 3][(y & 1) * 2 + (x & 1)];
}

}  // namespace

RgbImage bayerPicture(const NSCam::IImageBuffer& raw, int order, int bits) {
    RgbImage out;
    out.width = raw.getImgSize().w / 2;
    out.height = raw.getImgSize().h / 2;
    out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            unsigned sum[3] = {0, 0, 0}, n[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                int sx = 2 * x + (k & 1), sy = 2 * y + (k >> 1);
                int c = channelAt(sx, sy, order);
                sum[c] += sample(raw, sx, sy);
                ++n[c];
            }
            uint8_t* px = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
            // With 10-bit greens 401 and 404 the integer mean is 402, and 402 >> 2 gives 100.
            for (int c = 0; c < 3; ++c) px[c] = to8(n[c] ? sum[c] / n[c] : 0, bits);
        }
    return out;
}

RgbImage mosaicCrop(const NSCam::IImageBuffer& raw, int x0, int y0, int n, int scale, int order, int bits) {
    RgbImage out;
    // Trims the crop at the right and bottom edges; a start beyond them gives an empty picture.
    n = std::max(0, std::min({n, raw.getImgSize().w - x0, raw.getImgSize().h - y0}));
    out.width = out.height = n * scale;
    out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sx = x0 + x / scale, sy = y0 + y / scale;
            uint8_t* px = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
            px[channelAt(sx, sy, order)] = to8(sample(raw, sx, sy), bits);
        }
    return out;
}

}  // namespace camsim
