/*
 * Merges the luma of a burst into one output plane and takes the chroma from the middle frame.
 * fuseExposures shrinks the working area to what each record can hold (lumaExtent), then maps the
 * planes (mapPlane), so a bad record or failed mapping ends the call before the first write. The
 * mean luma of each frame decides its group in groupByExposure, and the group number picks the
 * slice of the shared accumulator row to which the frame is added. Each output row is finished
 * before the next is summed, so the accumulators need only groups times width entries.
 */
#include "ExposureFusion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "ImageOps.h"
#include "MappedFd.h"

namespace kelostandin {
namespace detail {
namespace {

// Owns its mapping; data points into it at the plane's offset and is valid only as long as map
// lives.
struct Plane {
    std::unique_ptr<MappedFd> map;
    uint8_t* data = nullptr;
    size_t stride = 0;
};

// Usable luma extent of a record: width within the stride, rows within the
// scanlines and the plane size.
bool lumaExtent(const VImageInfo2& r, size_t* width, size_t* rows) {
    if (r.width <= 0 || r.height <= 0 || !shotPlaneOk(r, 0)) return false;
    // The plane size can cut the rows further: stride 64, 50 scanlines and 3000 bytes leave 3000 /
    // 64 = 46 rows. A plane smaller than one stride leaves 0 rows and is refused.
    size_t stride = static_cast<size_t>(r.stride[0]);
    *width = std::min(static_cast<size_t>(r.width), stride);
    *rows = std::min({static_cast<size_t>(r.height), static_cast<size_t>(r.scanline[0]),
                      static_cast<size_t>(r.planeSize[0]) / stride});
    return *width > 0 && *rows > 0;
}

bool mapPlane(const VImageInfo2& r, int p, Plane* out) {
    size_t off = shotPlaneOffset(r, p);
    // The mapping starts at the descriptor's beginning, so its length must include the planes in
    // front: a plane of 3000 bytes behind one of 6000 maps 9000 bytes, with data at 6000.
    out->map.reset(new MappedFd(r.fd[p], off + static_cast<size_t>(r.planeSize[p])));
    if (!out->map->valid()) return false;
    out->data = out->map->data() + off;
    out->stride = static_cast<size_t>(r.stride[p]);
    return true;
}

const std::array<float, 256>& weights() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int y = 0; y < 256; ++y) {
            // Both ends of the range get exp(-0.25 / 0.08), about 0.044, and mid-grey about 1. No
            // weight is zero, so the sum of weights that fuseExposures divides by is positive.
            double d = y / 255.0 - 0.5;
            t[y] = static_cast<float>(std::exp(-d * d / (2 * kFusionSigma * kFusionSigma)));
        }
        return t;
    }();
    return table;
}

double meanLuma(const Plane& p, size_t width, size_t rows) {
    uint64_t sum = 0;
    for (size_t r = 0; r < rows; ++r) sum += sumRow(p.data + r * p.stride, width);
    return static_cast<double>(sum) / static_cast<double>(width * rows);
}

// Group of each frame, by exposure (see the header); returns the group count.
size_t groupByExposure(const std::vector<double>& means, std::vector<size_t>* groupOf,
                       std::vector<uint32_t>* members) {
    std::vector<size_t> order(means.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return means[a] < means[b]; });
    groupOf->assign(means.size(), 0);
    members->clear();
    double anchor = 0;
    for (size_t k : order) {
        // The distance is taken from the group's first, darkest frame and not from the previous
        // one, so a slow drift cannot chain frames together: means 10.0, 10.8 and 11.5 give groups
        // {10.0, 10.8} and {11.5}.
        if (members->empty() || means[k] - anchor > kSameExposureLevels) {
            anchor = means[k];
            members->push_back(0);
        }
        (*groupOf)[k] = members->size() - 1;
        ++members->back();
    }
    return members->size();
}

}  // namespace

int fuseExposures(const std::vector<VImageInfo2>& in, const VImageInfo2& out) {
    if (in.empty()) return 1;
    size_t width = 0, rows = 0;
    if (!lumaExtent(out, &width, &rows)) return 1;
    for (const VImageInfo2& r : in) {
        size_t w = 0, h = 0;
        if (!lumaExtent(r, &w, &h)) return 1;
        width = std::min(width, w);
        rows = std::min(rows, h);
    }

    // Everything is mapped before anything is written.
    std::vector<Plane> luma(in.size());
    for (size_t k = 0; k < in.size(); ++k)
        if (!mapPlane(in[k], 0, &luma[k])) return 1;
    Plane outLuma;
    if (!mapPlane(out, 0, &outLuma)) return 1;
    const VImageInfo2& middle = in[in.size() / 2];
    Plane midChroma, outChroma;
    // A missing plane 1 only skips the chroma copy, whereas one that is present but cannot be
    // mapped fails the call.
    bool chroma = shotPlaneOk(middle, 1) && shotPlaneOk(out, 1);
    if (chroma && (!mapPlane(middle, 1, &midChroma) || !mapPlane(out, 1, &outChroma))) return 1;

    std::vector<double> means(in.size());
    for (size_t k = 0; k < in.size(); ++k) means[k] = meanLuma(luma[k], width, rows);
    std::vector<size_t> groupOf;
    std::vector<uint32_t> members;
    size_t groups = groupByExposure(means, &groupOf, &members);

    const std::array<float, 256>& w = weights();
    std::vector<uint32_t> sums(groups * width);
    uint8_t* dst = outLuma.data;
    for (size_t r = 0; r < rows; ++r) {
        // Every input row is read before the output row is written, so the
        // output may be one of the inputs.
        std::fill(sums.begin(), sums.end(), 0u);
        for (size_t k = 0; k < in.size(); ++k)
            accumulateRow(luma[k].data + r * luma[k].stride, width, sums.data() + groupOf[k] * width);
        uint8_t* o = dst + r * outLuma.stride;
        if (groups == 1) {
            uint32_t n = members[0];
            // Adding n / 2 rounds to nearest: a sum of 11 over 4 frames gives 13 / 4 = 3.
            for (size_t x = 0; x < width; ++x) o[x] = static_cast<uint8_t>((sums[x] + n / 2) / n);
            continue;
        }
        for (size_t x = 0; x < width; ++x) {
            float num = 0, den = 0;
            for (size_t g = 0; g < groups; ++g) {
                float a = static_cast<float>(sums[g * width + x]) / static_cast<float>(members[g]);
                // An average is at most 255, so the rounded index stays inside the 256 entries.
                float wg = w[static_cast<size_t>(a + 0.5f)];
                num += wg * a;
                den += wg;
            }
            // Averages of 50 and 128 weigh about 0.315 and 1.0, which gives about 109.
            float v = num / den + 0.5f;
            o[x] = static_cast<uint8_t>(std::min(v, 255.0f));
        }
    }

    if (chroma) {
        size_t cRows = std::min(
            {(rows + 1) / 2, static_cast<size_t>(middle.scanline[1]),
             static_cast<size_t>(middle.planeSize[1]) / midChroma.stride,
             static_cast<size_t>(out.scanline[1]),
             static_cast<size_t>(out.planeSize[1]) / outChroma.stride});
        size_t bytes = std::min({width + (width & 1), midChroma.stride, outChroma.stride});
        copyRows(midChroma.data, midChroma.stride, outChroma.data, outChroma.stride, cRows, bytes);
    }
    return 0;
}

}  // namespace detail
}  // namespace kelostandin
