#pragma once
// Pictures of raw (Bayer) planes with 16-bit samples, as RGB for the report.
#include <NSCam/IImageBuffer.h>

#include <cstdint>
#include <vector>

namespace camsim {

struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width * 3 bytes per row
};

// Half resolution: each 2x2 group read as one standard Bayer cell of the
// given order (0 RGGB, 1 GRBG, 2 GBRG, 3 BGGR), the two greens averaged.
// Samples of `bits` bits are scaled to 8. A 4-cell plane shown this way
// looks wrong, which is what the rearrangement mends.
RgbImage bayerPicture(const NSCam::IImageBuffer& raw, int order, int bits);

// A crop of n x n samples from (x0, y0), each drawn as a `scale` x `scale`
// square in the colour its position has in a standard Bayer mosaic of `order`.
RgbImage mosaicCrop(const NSCam::IImageBuffer& raw, int x0, int y0, int n, int scale, int order, int bits);

}  // namespace camsim
