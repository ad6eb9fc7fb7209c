/*
 * Writes synthetic Bayer frames and reads them back for measurement and for grey pictures. Writing
 * and reading both derive the sample packing from the plane's stride and width, so a buffer must
 * keep both unchanged in between. Statistics and pictures go through the same single-sample
 * reader.
 */
#include "RawPlane.h"

#include <kelo_standin/RawSamples.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "PngWriter.h"

namespace camsim {

void fillRawFrame(camhal::HostImageBuffer& img, const RawScene& scene, double gain, double sigma, int black,
                  std::mt19937& rng) {
    std::normal_distribution<double> noise(0.0, sigma);
    const size_t stride = img.getBufStridesInBytes(0);
    const int w = img.getImgSize().w, h = img.getImgSize().h;
    const auto k = kelostandin::rawPacking(stride, static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = img.plane(0) + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            // The generator is drawn from once per sample in row order, so a frame depends on the
            // generator's state and on the frames filled before it. Example: black 64, scene 100,
            // gain 2 and noise -0.6 make 263.4, stored as 263.
            const double v = std::round(black + scene(x, y, w, h) * gain + noise(rng));
            kelostandin::setRawSample(row, k, static_cast<size_t>(x),
                                      static_cast<uint32_t>(std::min(1023.0, std::max(0.0, v))));
        }
    }
}

uint32_t rawSampleAt(const NSCam::IImageBuffer& img, int x, int y) {
    const size_t stride = img.getBufStridesInBytes(0);
    const auto* row = reinterpret_cast<const uint8_t*>(img.getBufVA(0)) + static_cast<size_t>(y) * stride;
    return kelostandin::rawSample(row, kelostandin::rawPacking(stride, static_cast<size_t>(img.getImgSize().w)),
                                  static_cast<size_t>(x));
}

PatchStats patchStats(const NSCam::IImageBuffer& img, int x0, int y0, int w, int h) {
    double sum = 0, sq = 0;
    long n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            // The rectangle is not clipped here, so the caller keeps it inside the plane.
            const double v = rawSampleAt(img, x, y);
            sum += v;
            sq += v * v;
            ++n;
        }
    PatchStats s;
    // An empty rectangle returns zero mean and sigma instead of dividing by zero.
    if (n == 0) return s;
    s.mean = sum / static_cast<double>(n);
    // Mean of squares minus squared mean: samples 98 and 102 give 10004 - 10000 = 4, so sigma 2.
    // Rounding can push a flat patch slightly below zero, hence the floor before the root.
    s.sigma = std::sqrt(std::max(0.0, sq / static_cast<double>(n) - s.mean * s.mean));
    return s;
}

bool saveRawPlanePng(const std::string& path, const NSCam::IImageBuffer& img, int black, double range,
                     std::string* err) {
    const int w = img.getImgSize().w, h = img.getImgSize().h;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Converting to double first lets a sample below black go negative and be cut to 0;
            // unsigned arithmetic would wrap. The range must not be zero.
            const double v = (static_cast<double>(rawSampleAt(img, x, y)) - black) * 255.0 / range;
            const auto g = static_cast<uint8_t>(std::min(255.0, std::max(0.0, v)));
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = p[1] = p[2] = g;
        }
    return writeRgbPng(path, w, h, rgb, err);
}

bool saveRawPlanePng(const std::string& path, const NSCam::IImageBuffer& img, int black, double range,
                     const char* command) {
    std::string err;
    if (saveRawPlanePng(path, img, black, range, &err)) return true;
    std::fprintf(stderr, "camsim %s: %s\n", command, err.c_str());
    return false;
}

}  // namespace camsim
