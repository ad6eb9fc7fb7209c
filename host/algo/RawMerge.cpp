#include "RawMerge.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "MappedFd.h"
#include "kelo_standin/RawSamples.h"

namespace kelostandin {
namespace detail {
namespace {

struct KeptBurst {
    int fd = -1;
    int width = 0, height = 0;
    int frames = 0;
    std::vector<uint32_t> sums;
};

std::mutex gLock;
KeptBurst gKept[4];

// A record whose rows do not hold its width's samples (a stride under one
// byte a sample) is refused rather than read past its rows.
bool usable(const VImageInfo2& r) {
    if (r.fd[0] < 1 || r.stride[0] <= 0 || r.scanline[0] <= 0 || r.planeSize[0] <= 0 || r.width <= 0 ||
        r.height <= 0)
        return false;
    const size_t stride = static_cast<size_t>(r.stride[0]), width = static_cast<size_t>(r.width);
    return rawRowBytes(rawPacking(stride, width), width) <= stride;
}

// Counts only rows that fit whole: height 4 with plane size 1000 and stride 300 gives 3.
size_t rowsOf(const VImageInfo2& r) {
    return std::min({static_cast<size_t>(r.height), static_cast<size_t>(r.scanline[0]),
                     static_cast<size_t>(r.planeSize[0]) / static_cast<size_t>(r.stride[0])});
}

// The packing is decided once per row, not once per sample.
template <RawPacking K>
void addRowAs(const uint8_t* row, size_t w, uint32_t* sums) {
    for (size_t x = 0; x < w; ++x) sums[x] += rawSample(row, K, x);
}

void addRow(const uint8_t* row, RawPacking k, size_t w, uint32_t* sums) {
    switch (k) {
        case RawPacking::Bits16: addRowAs<RawPacking::Bits16>(row, w, sums); break;
        case RawPacking::Packed10: addRowAs<RawPacking::Packed10>(row, w, sums); break;
        default: addRowAs<RawPacking::Bits8>(row, w, sums); break;
    }
}

template <RawPacking K>
void averageRowAs(const uint32_t* sums, size_t w, uint32_t n, uint8_t* row) {
    for (size_t x = 0; x < w; ++x) setRawSample(row, K, x, (sums[x] + n / 2) / n);
}

void averageRow(const uint32_t* sums, size_t w, uint32_t n, RawPacking k, uint8_t* row) {
    switch (k) {
        case RawPacking::Bits16: averageRowAs<RawPacking::Bits16>(sums, w, n, row); break;
        case RawPacking::Packed10: averageRowAs<RawPacking::Packed10>(sums, w, n, row); break;
        default: averageRowAs<RawPacking::Bits8>(sums, w, n, row); break;
    }
}

}  // namespace

int mergeRawBurst(const std::vector<VImageInfo2>& in, const VImageInfo2& out, const CameraAlgoParams* params,
                  int index) {
    if (in.empty() || !usable(out) || index < 0 || index > 3) return 1;
    size_t w = static_cast<size_t>(out.width), h = rowsOf(out);
    for (const VImageInfo2& r : in) {
        if (!usable(r)) return 1;
        w = std::min(w, static_cast<size_t>(r.width));
        h = std::min(h, rowsOf(r));
    }
    const RawPacking outK = rawPacking(static_cast<size_t>(out.stride[0]), static_cast<size_t>(out.width));
    MappedFd om(out.fd[0], static_cast<size_t>(out.planeSize[0]));
    if (!om.valid()) return 1;
    std::vector<std::unique_ptr<MappedFd>> maps;
    for (const VImageInfo2& r : in) {
        maps.push_back(std::make_unique<MappedFd>(r.fd[0], static_cast<size_t>(r.planeSize[0])));
        if (!maps.back()->valid()) return 1;
    }

    std::lock_guard<std::mutex> g(gLock);
    KeptBurst& k = gKept[index];
    const int limit = params ? params->multiFrameCount : 0;
    if (k.fd != out.fd[0] || k.width != static_cast<int>(w) || k.height != static_cast<int>(h) ||
        (limit > 0 && k.frames >= limit)) {
        k.fd = out.fd[0];
        k.width = static_cast<int>(w);
        k.height = static_cast<int>(h);
        k.frames = 0;
        k.sums.assign(w * h, 0);
    }
    for (size_t f = 0; f < in.size(); ++f) {
        const VImageInfo2& r = in[f];
        const RawPacking rk = rawPacking(static_cast<size_t>(r.stride[0]), static_cast<size_t>(r.width));
        for (size_t y = 0; y < h; ++y) {
            const uint8_t* row = maps[f]->data() + y * static_cast<size_t>(r.stride[0]);
            addRow(row, rk, w, k.sums.data() + y * w);
        }
        ++k.frames;
    }
    const uint32_t n = static_cast<uint32_t>(k.frames);
    for (size_t y = 0; y < h; ++y) {
        averageRow(k.sums.data() + y * w, w, n, outK, om.data() + y * static_cast<size_t>(out.stride[0]));
    }
    return 0;
}

}  // namespace detail
}  // namespace kelostandin
