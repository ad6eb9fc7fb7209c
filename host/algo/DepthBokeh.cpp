/*
 * Makes a depth map from two camera views and blurs an image by such a map. Both operations map
 * their planes through mapPlane, which checks geometry, and return 1 before writing if a required
 * plane fails. Both also rest on Integral, a summed-area table that gives any window's total from
 * four lookups, so the cost per pixel does not grow with the blur or matching radius. The depth
 * bytes depthFromViews writes are larger for nearer things, which is the order bokehByDepth reads
 * them in.
 */
#include "DepthBokeh.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "MappedFd.h"

namespace kelostandin {
namespace detail {
namespace {

// One mapped plane of a record: `rows` rows of `bytes` bytes, `stride` apart.
struct Plane {
    // Owns the mapping that data points into, so a Plane must live as long as its pixels are used.
    std::unique_ptr<MappedFd> map;
    uint8_t* data = nullptr;
    size_t stride = 0, rows = 0, bytes = 0;
    uint8_t at(size_t x, size_t y) const { return data[y * stride + x]; }
};

// Maps plane p of `r`, expecting `rows` rows of `bytes` bytes. Planes that
// share a descriptor follow each other in it.
bool mapPlane(const VImageInfo2& r, int p, size_t bytes, size_t rows, Plane* out) {
    // A descriptor of 0 or less counts as an absent plane. The zero checks on rows and bytes also
    // keep rows - 1 below from wrapping.
    if (r.fd[p] < 1 || r.stride[p] <= 0 || r.scanline[p] <= 0 || r.planeSize[p] <= 0 || bytes == 0 || rows == 0)
        return false;
    size_t stride = static_cast<size_t>(r.stride[p]);
    size_t size = static_cast<size_t>(r.planeSize[p]);
    // The last row needs only its own bytes, not a full stride: 10 rows of 60 bytes at stride 64
    // need 64 * 9 + 60 = 636 bytes.
    if (stride < bytes || static_cast<size_t>(r.scanline[p]) < rows || size < stride * (rows - 1) + bytes)
        return false;
    size_t offset = 0;
    for (int q = 0; q < p; ++q)
        if (r.fd[q] == r.fd[p] && r.planeSize[q] > 0) offset += static_cast<size_t>(r.planeSize[q]);
    // The mapping begins at the start of the descriptor, so it must cover the earlier planes as
    // well; data then steps over them.
    out->map.reset(new MappedFd(r.fd[p], offset + size));
    if (!out->map->valid()) return false;
    out->data = out->map->data() + offset;
    out->stride = stride;
    out->rows = rows;
    out->bytes = bytes;
    return true;
}

bool sizeOk(const VImageInfo2& r) { return r.width > 0 && r.height > 0; }

// Luma of `src` box-averaged down to w x h.
std::vector<uint8_t> downscale(const Plane& src, size_t sw, size_t sh, size_t w, size_t h) {
    std::vector<uint8_t> out(w * h);
    for (size_t y = 0; y < h; ++y) {
        // Each output pixel averages at least one source row and column, even when the map is
        // larger than the view. With sh = 3 and h = 6, row 0 would otherwise span 0 to 0 and the
        // average would divide by zero.
        size_t y0 = y * sh / h, y1 = std::max(y0 + 1, (y + 1) * sh / h);
        for (size_t x = 0; x < w; ++x) {
            size_t x0 = x * sw / w, x1 = std::max(x0 + 1, (x + 1) * sw / w);
            uint64_t sum = 0;
            for (size_t yy = y0; yy < y1; ++yy)
                for (size_t xx = x0; xx < x1; ++xx) sum += src.at(xx, yy);
            out[y * w + x] = static_cast<uint8_t>(sum / ((y1 - y0) * (x1 - x0)));
        }
    }
    return out;
}

// Summed-area table with one row and column of zeros in front.
struct Integral {
    size_t w = 0, h = 0;
    std::vector<uint64_t> s;
    template <class Get>
    void build(size_t width, size_t height, Get get) {
        w = width;
        h = height;
        // Clears the previous contents, so one table can be rebuilt for every disparity.
        s.assign((w + 1) * (h + 1), 0);
        for (size_t y = 0; y < h; ++y) {
            uint64_t row = 0;
            for (size_t x = 0; x < w; ++x) {
                row += get(x, y);
                // Each entry holds the total of everything above and to the left, this pixel
                // included: the entry one row up plus the running sum of this row.
                s[(y + 1) * (w + 1) + x + 1] = s[y * (w + 1) + x + 1] + row;
            }
        }
    }
    // Mean over the window of radius r around (x, y), cut to the image.
    uint64_t sum(size_t x, size_t y, size_t r, size_t* count) const {
        // Returns the total and leaves the division to the caller, with the number of pixels in
        // count. At corner (0, 0) with r = 3 the window is cut to 4 x 4, so count is 16 instead of
        // 49.
        size_t x0 = x > r ? x - r : 0, y0 = y > r ? y - r : 0;
        size_t x1 = std::min(w, x + r + 1), y1 = std::min(h, y + r + 1);
        *count = (x1 - x0) * (y1 - y0);
        // The intermediate differences may wrap below zero, but unsigned arithmetic brings the
        // final result back to the exact total.
        return s[y1 * (w + 1) + x1] - s[y0 * (w + 1) + x1] - s[y1 * (w + 1) + x0] + s[y0 * (w + 1) + x0];
    }
};

}  // namespace

int depthFromViews(const VImageInfo2& main, const VImageInfo2& second, const VImageInfo2& depth) {
    if (!sizeOk(main) || !sizeOk(second) || !sizeOk(depth)) return 1;
    size_t w = static_cast<size_t>(depth.width), h = static_cast<size_t>(depth.height);
    Plane a, b, d;
    if (!mapPlane(main, 0, static_cast<size_t>(main.width), static_cast<size_t>(main.height), &a) ||
        !mapPlane(second, 0, static_cast<size_t>(second.width), static_cast<size_t>(second.height), &b) ||
        !mapPlane(depth, 0, w, h, &d))
        return 1;
    // With both views at the map's size, a disparity is counted in map pixels and A and B share
    // one index.
    std::vector<uint8_t> A = downscale(a, a.bytes, a.rows, w, h);
    std::vector<uint8_t> B = downscale(b, b.bytes, b.rows, w, h);

    // The search range grows with the map: 320 columns give 16, while 40 columns give the floor of
    // 4.
    const size_t maxD = std::max<size_t>(4, w / 20);
    const size_t radius = 3;
    std::vector<uint64_t> best(w * h, UINT64_MAX);
    std::vector<uint8_t> bestD(w * h, 0);
    Integral cost;
    for (size_t disp = 0; disp <= maxD; ++disp) {
        cost.build(w, h, [&](size_t x, size_t y) {
            // Columns left of the disparity have no partner in the second view and are compared
            // with its column 0.
            size_t xs = x >= disp ? x - disp : 0;
            int diff = int(A[y * w + x]) - int(B[y * w + xs]);
            return static_cast<uint64_t>(diff < 0 ? -diff : diff);
        });
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x) {
                size_t n = 0;
                uint64_t c = cost.sum(x, y, radius, &n);
                // Costs compared per pixel of the window (windows are cut at the edges).
                uint64_t norm = c * 64 / n;
                // Scaling by 64 before dividing keeps fractions of the mean cost: 80 over 49
                // pixels gives 104 rather than 1. Disparities rise and the test is strict, so a
                // tie keeps the smaller one.
                if (norm < best[y * w + x]) {
                    best[y * w + x] = norm;
                    bestD[y * w + x] = static_cast<uint8_t>(disp * 255 / maxD);
                }
            }
    }
    for (size_t y = 0; y < h; ++y) std::copy(&bestD[y * w], &bestD[y * w] + w, d.data + y * d.stride);
    return 0;
}

int bokehByDepth(const VImageInfo2& main, const VImageInfo2& depth, const VImageInfo2& out) {
    if (!sizeOk(main) || !sizeOk(depth) || !sizeOk(out)) return 1;
    size_t w = static_cast<size_t>(std::min(main.width, out.width));
    size_t h = static_cast<size_t>(std::min(main.height, out.height));
    size_t cw = w / 2, ch = h / 2;
    size_t dw = static_cast<size_t>(depth.width), dh = static_cast<size_t>(depth.height);
    Plane y, uv, dm, oy, ouv;
    if (!mapPlane(main, 0, w, h, &y) || !mapPlane(depth, 0, dw, dh, &dm) || !mapPlane(out, 0, w, h, &oy))
        return 1;
    // Chroma is optional: if plane 1 of either record does not map, only luma is written and the
    // result is still 0.
    bool chroma = cw > 0 && ch > 0 && mapPlane(main, 1, cw * 2, ch, &uv) && mapPlane(out, 1, cw * 2, ch, &ouv);

    // The subject: the 95th percentile of the depth values.
    uint64_t hist[256] = {};
    for (size_t r = 0; r < dh; ++r)
        for (size_t c = 0; c < dw; ++c) ++hist[dm.at(c, r)];
    uint64_t total = static_cast<uint64_t>(dw) * dh, acc = 0;
    int focus = 255;
    for (int v = 0; v < 256; ++v) {
        acc += hist[v];
        // Stops at the first value that covers 95% of the map. With 960 of 1000 pixels at 40 and
        // the rest at 200, focus is 40, so a small near patch does not decide the subject.
        if (acc * 100 >= total * 95) {
            focus = v;
            break;
        }
    }
    const size_t maxR = std::max<size_t>(1, w / 64);
    auto radiusAt = [&](size_t x, size_t yy) -> size_t {
        int v = dm.at(std::min(dw - 1, x * dw / w), std::min(dh - 1, yy * dh / h));
        // A focus of 0 leaves everything sharp and must return here, because focus is the divisor
        // below.
        if (v >= focus || focus <= 0) return 0;
        // Rounded to the nearest pixel: with maxR = 20 and focus = 200, depth 100 gives (2000 +
        // 100) / 200 = 10 and depth 0 gives the full 20.
        return static_cast<size_t>((maxR * static_cast<size_t>(focus - v) + static_cast<size_t>(focus) / 2) /
                                   static_cast<size_t>(focus));
    };

    // The table takes in the whole luma plane before any output is written, so blurred pixels
    // never feed later windows, even if out shares memory with main.
    Integral iy;
    iy.build(w, h, [&](size_t x, size_t r) { return static_cast<uint64_t>(y.at(x, r)); });
    for (size_t r = 0; r < h; ++r)
        for (size_t x = 0; x < w; ++x) {
            size_t n = 0;
            uint64_t s = iy.sum(x, r, radiusAt(x, r), &n);
            oy.data[r * oy.stride + x] = static_cast<uint8_t>(s / n);
        }
    if (chroma) {
        // Plane 1 interleaves two channels, so even and odd bytes get separate tables; one table
        // would mix the colours. Both are built before the first chroma write.
        Integral iv, iu;
        iv.build(cw, ch, [&](size_t x, size_t r) { return static_cast<uint64_t>(uv.at(2 * x, r)); });
        iu.build(cw, ch, [&](size_t x, size_t r) { return static_cast<uint64_t>(uv.at(2 * x + 1, r)); });
        for (size_t r = 0; r < ch; ++r)
            for (size_t x = 0; x < cw; ++x) {
                // The depth is looked up at the matching luma position. Halving rounds down, so a
                // luma radius of 5 becomes 2 and a radius of 1 leaves chroma sharp.
                size_t rad = radiusAt(2 * x, 2 * r) / 2, n = 0;
                uint64_t sv = iv.sum(x, r, rad, &n);
                uint64_t su = iu.sum(x, r, rad, &n);
                ouv.data[r * ouv.stride + 2 * x] = static_cast<uint8_t>(sv / n);
                ouv.data[r * ouv.stride + 2 * x + 1] = static_cast<uint8_t>(su / n);
            }
    }
    return 0;
}

}  // namespace detail
}  // namespace kelostandin
