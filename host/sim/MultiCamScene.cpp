/*
 * Draws one camera's central crop of a shared scene, so that a scene point lands where that
 * camera's zoom ratio puts it. With an active photograph the crop is filled from it; otherwise
 * luma and chroma are computed from scene coordinates. Both ways draw their noise from the same
 * seeded generator, so equal inputs give equal pictures.
 */
#include "MultiCamScene.h"

#include <NSCam/ImageFormat.h>

#include <algorithm>
#include <cmath>

namespace camsim {
namespace {

// Scene at (u, v) in [0, 1]: rings around the centre, a coarse grid, and a
// colour per quadrant, so that both position and scale show.
int sceneLuma(double u, double v) {
    // The 0.75 makes the rings round on a 4:3 picture, where the 24 x 18 grid cells also come out
    // square.
    double dx = u - 0.5, dy = (v - 0.5) * 0.75;
    double r = std::sqrt(dx * dx + dy * dy);
    int l = 110 + static_cast<int>(60.0 * std::sin(r * 90.0));
    double gu = u * 24.0, gv = v * 18.0;
    if (std::fabs(gu - std::round(gu)) < 0.04 || std::fabs(gv - std::round(gv)) < 0.05) l = 235;
    // Comes last so that the centre dot covers the grid lines crossing there.
    if (r < 0.01) l = 20;
    return l;
}

}  // namespace

PictureRegion cameraViewRegion(const Scene& photo, int w, int h, float basic, float widest) {
    // With widest 0.6 and basic 1.0 the view is the middle 0.6, from 0.2 to 0.8 on both axes. A
    // basic ratio of 0 or less shows everything.
    const double frac = basic > 0.0f ? static_cast<double>(widest) / basic : 1.0;
    return photo.cover(w, h).part(0.5 - frac / 2, 0.5 - frac / 2, frac, frac);
}

void drawCameraView(camhal::HostImageBuffer& img, float basic, float widest, uint32_t seed) {
    const int w = img.getImgSize().w, h = img.getImgSize().h;
    const double frac = basic > 0.0f ? static_cast<double>(widest) / basic : 1.0;
    const double u0 = 0.5 - frac / 2, v0 = 0.5 - frac / 2;
    // A xorshift state of 0 would stay 0 for good, so seed 0 is replaced.
    uint32_t state = seed ? seed : 1;
    if (const Scene* photo = activeScene()) {
        // The photograph covers the widest camera's view; each camera sees its central part.
        fillNv21(photo->picture, cameraViewRegion(*photo, w, h, basic, widest), img, [&state] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return static_cast<int>(state & 0x7) - 3;
        });
        return;
    }
    uint8_t* y = img.plane(0);
    uint8_t* uv = img.plane(1);
    const size_t ys = img.getBufStridesInBytes(0), uvs = img.getBufStridesInBytes(1);
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Noise runs from -3 to 4.
            int n = static_cast<int>(state & 0x7) - 3;
            // Sampling at pixel centres keeps cameras of different sizes aligned on the same scene
            // point.
            int l = sceneLuma(u0 + frac * (col + 0.5) / w, v0 + frac * (row + 0.5) / h) + n;
            y[row * ys + col] = static_cast<uint8_t>(std::min(255, std::max(0, l)));
        }
    }
    for (int row = 0; row < h / 2; ++row) {
        for (int col = 0; col < w / 2; ++col) {
            // One V, U pair serves a 2 x 2 block of luma, so the scene is sampled at the block's
            // centre.
            double u = u0 + frac * (2 * col + 1.0) / w, v = v0 + frac * (2 * row + 1.0) / h;
            bool right = u >= 0.5, bottom = v >= 0.5;
            uv[row * uvs + 2 * col] = static_cast<uint8_t>(right ? 170 : 110);       // V
            uv[row * uvs + 2 * col + 1] = static_cast<uint8_t>(bottom ? 170 : 110);  // U
        }
    }
}

}  // namespace camsim
