#pragma once
// A synthetic high-dynamic-range scene for the HDR bursts: a dim room with
// deep shadows (a bookshelf of fine stripes on the left) and a bright window
// (sky with clouds behind window bars, leaves at its bottom) on the right.
// Radiance spans about 400:1, more than one 8-bit exposure holds: at EV 0 the
// window clips to white, at EV +2 the shelf shows, at EV -2 the clouds do.
#include <camhal_testing/ImageBuffers.h>

#include <cstdint>

namespace camsim {

// Scene radiance at pixel (x, y) of a w x h picture, relative units (EV 0
// renders 1.0 / kHdrExposureEv0 as white).
float hdrRadiance(int x, int y, int w, int h);

constexpr float kHdrExposureEv0 = 2.0f;

// Renders the scene into an NV21 image as a camera with a gamma of 1/2.2
// would at `ev` (exposure kHdrExposureEv0 * 2^ev), with seeded noise of one
// level; chroma fades to grey where the luma clips.
void renderHdrScene(camhal::HostImageBuffer& img, float ev, uint32_t seed);

// Visible detail: the mean absolute difference of each luma sample to its
// right and lower neighbours over a patch of the shelf (shadow) and of the clouds (window).
struct HdrDetail {
    double shadow = 0, window = 0;
    double shadowMean = 0, windowMean = 0;  // mean luma of the patches
};
HdrDetail measureHdrDetail(const NSCam::IImageBuffer& img);

}  // namespace camsim
