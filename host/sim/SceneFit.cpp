/*
 * Fits a photograph to frames of a given size and carries face boxes between the two.
 * coverRegion() chooses the part of the picture that is used; the samplers and the box mappings
 * must share that region, or the boxes miss the faces. fillNv21() resamples the picture, while
 * copyWithNoise() and exposeNv21() derive further frames from one already fitted. rawScene() and
 * linearLuma() work in linear light, through the same table as the exposure change.
 */
#include "SceneFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace camsim {
namespace {

// 8-bit value to linear light, gamma 2.2 undone.
const std::array<double, 256>& linearTable() {
    // Built on the first call and shared afterwards, which saves a pow() per sample.
    static const std::array<double, 256> t = [] {
        std::array<double, 256> a{};
        for (int i = 0; i < 256; ++i) a[static_cast<size_t>(i)] = std::pow(i / 255.0, 2.2);
        return a;
    }();
    return t;
}

// Clamped before the cast, which would otherwise wrap: 256 would become 0.
uint8_t clamp8(double v) { return static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, v)))); }

// Bilinear sample of channel c at continuous picture coordinates (pixel
// centres at +0.5), edges repeated.
double bilinear(const RgbImage& p, double x, double y, int c) {
    // The shift puts whole numbers on pixel centres: x = 0.5 is exactly pixel 0, and x = 1.0 lies
    // halfway between pixels 0 and 1.
    x = std::min(std::max(x - 0.5, 0.0), p.width - 1.0);
    y = std::min(std::max(y - 0.5, 0.0), p.height - 1.0);
    int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    int x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
    double fx = x - x0, fy = y - y0;
    auto at = [&](int xx, int yy) { return double(p.rgb[(static_cast<size_t>(yy) * p.width + xx) * 3 + c]); };
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

// Channel c over the picture rectangle [x0, x1) x [y0, y1): the mean of the
// pixels it covers when it spans more than one, else the bilinear value at its centre.
double areaSample(const RgbImage& p, double x0, double y0, double x1, double y1, int c) {
    if (x1 - x0 <= 1.0 && y1 - y0 <= 1.0) return bilinear(p, (x0 + x1) / 2, (y0 + y1) / 2, c);
    // Pixels touched in part count fully: a span from 1.5 to 3.2 averages pixels 1, 2 and 3 with
    // equal weight.
    int ix0 = std::max(0, static_cast<int>(std::floor(x0))), ix1 = std::min(p.width, static_cast<int>(std::ceil(x1)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0))), iy1 = std::min(p.height, static_cast<int>(std::ceil(y1)));
    // A rectangle wholly outside the picture covers no pixels. bilinear() then repeats the edge,
    // and the division by n = 0 is avoided.
    if (ix1 <= ix0 || iy1 <= iy0) return bilinear(p, (x0 + x1) / 2, (y0 + y1) / 2, c);
    double sum = 0;
    int n = 0;
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x, ++n) sum += p.rgb[(static_cast<size_t>(y) * p.width + x) * 3 + c];
    return sum / n;
}

}  // namespace

// The largest centred part of the picture with the frame's aspect ratio. A 4000x3000 picture for a
// 1920x1080 frame keeps its full width and 4000 / (16 / 9) = 2250 rows, starting at (3000 - 2250)
// / 2 = 375. The heights must not be zero.
PictureRegion coverRegion(int pw, int ph, int w, int h) {
    double target = double(w) / h, picture = double(pw) / ph;
    if (picture > target) {
        double cw = ph * target;
        return {(pw - cw) / 2, 0, cw, double(ph)};
    }
    double ch = pw / target;
    return {0, (ph - ch) / 2, double(pw), ch};
}

// Nothing is clipped, so a box outside the region gets coordinates outside the frame. With the
// 1920x1080 example above, a top edge at 875 lands at (875 - 375) * 0.48 = 240.
Box toFrame(const Box& b, const PictureRegion& r, int w, int h) {
    double sx = w / r.w, sy = h / r.h;
    return {(b.left - r.x) * sx, (b.top - r.y) * sy, (b.right - r.x) * sx, (b.bottom - r.y) * sy};
}

// The inverse of toFrame() for the same region and frame size.
Box fromFrame(const Box& b, const PictureRegion& r, int w, int h) {
    double sx = r.w / w, sy = r.h / h;
    return {b.left * sx + r.x, b.top * sy + r.y, b.right * sx + r.x, b.bottom * sy + r.y};
}

// Two 10x10 boxes shifted by 5 along one axis share 50 of 150, which gives 0.33. Boxes that merely
// touch give 0.
double intersectionOverUnion(const Box& a, const Box& b) {
    double iw = std::min(a.right, b.right) - std::max(a.left, b.left);
    double ih = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    if (iw <= 0 || ih <= 0) return 0;
    double inter = iw * ih;
    double ua = (a.right - a.left) * (a.bottom - a.top) + (b.right - b.left) * (b.bottom - b.top) - inter;
    return ua > 0 ? inter / ua : 0;
}

// `dx` and `dy` move the sampling position in frame pixels, not picture pixels. An empty `noise`
// leaves the luma as sampled.
void fillNv21(const RgbImage& pic, const PictureRegion& r, camhal::HostImageBuffer& img, const LumaNoise& noise,
              double dx, double dy) {
    const int w = img.getImgSize().w, h = img.getImgSize().h;
    const double sx = r.w / w, sy = r.h / h;
    const size_t ys = img.getBufStridesInBytes(0), uvs = img.getBufStridesInBytes(1);
    uint8_t* py = img.plane(0);
    uint8_t* puv = img.plane(1);
    // Holds two rows of unrounded RGB, so the chroma is computed without the luma's noise and
    // rounding.
    std::vector<double> rgb(static_cast<size_t>(w) * 2 * 3);
    for (int row = 0; row < h; row += 2) {
        // Two rows at a time: the chroma of a 2x2 group is the mean of its four.
        for (int k = 0; k < 2 && row + k < h; ++k)
            for (int col = 0; col < w; ++col) {
                double x0 = r.x + (col + dx) * sx, y0 = r.y + (row + k + dy) * sy;
                double* px = &rgb[(static_cast<size_t>(k) * w + col) * 3];
                for (int c = 0; c < 3; ++c) px[c] = areaSample(pic, x0, y0, x0 + sx, y0 + sy, c);
                double l = 0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2];
                py[(row + k) * ys + col] = clamp8(l + (noise ? noise() : 0));
            }
        for (int col = 0; col + 1 < w; col += 2) {
            double m[3] = {0, 0, 0};
            // Counted rather than fixed at 4, because the last group of an odd height has just one
            // row.
            int n = 0;
            for (int k = 0; k < 2 && row + k < h; ++k)
                for (int j = 0; j < 2; ++j, ++n)
                    for (int c = 0; c < 3; ++c) m[c] += rgb[(static_cast<size_t>(k) * w + col + j) * 3 + c];
            for (double& v : m) v /= n;
            // Grey gives 128 for both, as the weights cancel. Pure red gives u = 85, and v =
            // 255.5, which is cut to 255.
            double u = 128 - 0.168736 * m[0] - 0.331264 * m[1] + 0.5 * m[2];
            double v = 128 + 0.5 * m[0] - 0.418688 * m[1] - 0.081312 * m[2];
            puv[(row / 2) * uvs + col] = clamp8(v);      // V first: NV21
            puv[(row / 2) * uvs + col + 1] = clamp8(u);
        }
    }
}

// Makes another frame from a fitted one with fresh luma noise and unchanged chroma. The size is
// taken from `img`, so `fitted` must be at least as large; the strides may differ.
void copyWithNoise(const camhal::HostImageBuffer& fitted, camhal::HostImageBuffer& img, const LumaNoise& noise) {
    const int w = img.getImgSize().w, h = img.getImgSize().h;
    const size_t fs = fitted.getBufStridesInBytes(0), is = img.getBufStridesInBytes(0);
    for (int row = 0; row < h; ++row) {
        const uint8_t* src = reinterpret_cast<const uint8_t*>(fitted.getBufVA(0)) + row * fs;
        uint8_t* dst = img.plane(0) + row * is;
        for (int col = 0; col < w; ++col) dst[col] = clamp8(src[col] + (noise ? noise() : 0));
    }
    const size_t fc = fitted.getBufStridesInBytes(1), ic = img.getBufStridesInBytes(1);
    for (int row = 0; row < (h + 1) / 2; ++row) {
        const uint8_t* uv = reinterpret_cast<const uint8_t*>(fitted.getBufVA(1)) + row * fc;
        std::copy(uv, uv + w, img.plane(1) + row * ic);
    }
}

// Brightens by 2^ev in linear light, through a table over the 256 luma values. At ev = 1 a luma of
// 128 becomes 175, not 256, and values from 186 up reach 255.
void exposeNv21(const camhal::HostImageBuffer& fitted, camhal::HostImageBuffer& img, float ev, const LumaNoise& noise) {
    const int w = img.getImgSize().w, h = img.getImgSize().h;
    const double gain = std::pow(2.0, double(ev));
    std::array<uint8_t, 256> lut{};
    for (int i = 0; i < 256; ++i) {
        double v = linearTable()[static_cast<size_t>(i)] * gain;
        lut[static_cast<size_t>(i)] = v >= 1.0 ? 255 : clamp8(255.0 * std::pow(v, 1 / 2.2));
    }
    const size_t fs = fitted.getBufStridesInBytes(0), is = img.getBufStridesInBytes(0);
    const size_t fc = fitted.getBufStridesInBytes(1), ic = img.getBufStridesInBytes(1);
    const auto* fy = reinterpret_cast<const uint8_t*>(fitted.getBufVA(0));
    const auto* fuv = reinterpret_cast<const uint8_t*>(fitted.getBufVA(1));
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            uint8_t v = lut[fy[row * fs + col]];
            // A clipped pixel is white whatever the noise.
            img.plane(0)[row * is + col] = v == 255 ? 255 : clamp8(v + (noise ? noise() : 0));
        }
    for (int row = 0; row < h / 2; ++row)
        for (int col = 0; col + 1 < w; col += 2) {
            // The group's top left pixel, before noise, decides. Near white the chroma is set to
            // neutral, as leftover colour would tint the highlight; elsewhere it is copied
            // unchanged.
            bool clipped = lut[fy[(2 * row) * fs + col]] >= 247;
            for (int k = 0; k < 2; ++k) {
                int c = fuv[row * fc + col + k];
                img.plane(1)[row * ic + col + k] = clipped ? 128 : static_cast<uint8_t>(c);
            }
        }
}

// Returns a function giving the signal, from 0 to `peak`, of the one colour at a mosaic position.
// The function keeps a reference to `pic`, so the picture must outlive it; the other arguments are
// copied.
RawScene rawScene(const RgbImage& pic, const PictureRegion& r, int order, bool fourCell, double peak) {
    // Channels (0 red, 1 green, 2 blue) of a 2x2 cell, read row by row, for each order.
    static const int kCells[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
    const int o = order & 3;
    return [&pic, r, o, fourCell, peak](int x, int y, int w, int h) {
        // In a four-cell plane each colour covers 2x2 samples: for order 0, x = 2 in the top row
        // is green, where a plain mosaic has red. The picture position below still uses the full x
        // and y.
        int cx = fourCell ? x / 2 : x, cy = fourCell ? y / 2 : y;
        int c = kCells[o][(cy & 1) * 2 + (cx & 1)];
        double px = r.x + (x + 0.5) * r.w / w, py = r.y + (y + 0.5) * r.h / h;
        double v = bilinear(pic, px, py, c);
        int i = std::min(255, std::max(0, static_cast<int>(std::lround(v))));
        return linearTable()[static_cast<size_t>(i)] * peak;
    };
}

// Relative luminance from 0 to 1 at the spot rawScene() samples for the same x and y, but from all
// three channels. The weights add up to 1, so white gives 1.
double linearLuma(const RgbImage& pic, const PictureRegion& r, int x, int y, int w, int h) {
    double px = r.x + (x + 0.5) * r.w / w, py = r.y + (y + 0.5) * r.h / h;
    const auto& t = linearTable();
    double l = 0;
    const double wts[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
        int i = std::min(255, std::max(0, static_cast<int>(std::lround(bilinear(pic, px, py, c)))));
        l += wts[c] * t[static_cast<size_t>(i)];
    }
    return l;
}

}  // namespace camsim
