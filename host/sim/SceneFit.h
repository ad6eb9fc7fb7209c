#pragma once
// A photograph fitted to what a command feeds: the part of the picture that
// covers a frame of the frame's aspect (centred, nothing stretched), sampled
// into NV21, or into the signal a raw sensor of a given colour order sees.
#include <camhal_testing/ImageBuffers.h>

#include <cstdint>
#include <functional>

#include "RawPicture.h"
#include "RawPlane.h"
#include "SceneNoise.h"

namespace camsim {

// A command's own noise model: the value added to the next luma sample
// (empty: none).
using LumaNoise = std::function<int()>;
// The simulator's usual seeded noise.
inline LumaNoise noiseOf(Noise& n) {
    return [&n] { return n.next(); };
}

// A rectangle of the picture in picture pixels (continuous coordinates).
struct PictureRegion {
    double x = 0, y = 0, w = 0, h = 0;
    // The part (u, v, uw, vh), fractions of this region.
    PictureRegion part(double u, double v, double uw, double vh) const { return {x + u * w, y + v * h, uw * w, vh * h}; }
};

// A box, left/top/right/bottom, in continuous coordinates.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The largest centred region of a pw x ph picture with the aspect of w x h.
PictureRegion coverRegion(int pw, int ph, int w, int h);

// A box of the picture in the coordinates of a w x h frame showing `region`, and back.
Box toFrame(const Box& picture, const PictureRegion& region, int w, int h);
Box fromFrame(const Box& frame, const PictureRegion& region, int w, int h);
double intersectionOverUnion(const Box& a, const Box& b);

// `region` of the picture into an NV21 image of any size (area-weighted where
// it shrinks, bilinear where it grows), BT.601 full range; a noise source adds
// its value to every luma sample. Shift (dx, dy) moves the view by that many
// frame pixels (sub-pixel burst models).
void fillNv21(const RgbImage& pic, const PictureRegion& region, camhal::HostImageBuffer& img,
              const LumaNoise& noise, double dx = 0, double dy = 0);

// A frame fitted once, copied for each frame of a run with fresh noise on its
// luma (the images have the same size and format).
void copyWithNoise(const camhal::HostImageBuffer& fitted, camhal::HostImageBuffer& img, const LumaNoise& noise);

// The fitted frame as a camera with a gamma of 1/2.2 exposes it `ev` stops
// away from how it was taken: luma through linear light, clipping to white;
// chroma fades to grey where the luma clips.
void exposeNv21(const camhal::HostImageBuffer& fitted, camhal::HostImageBuffer& img, float ev, const LumaNoise& noise);

// What a raw sensor sees of `region` at (x, y) of a w x h plane: the linear
// (gamma 2.2 undone) value of the colour its filter passes there, times
// `peak`. `order` is the colour filter (0 RGGB, 1 GRBG, 2 GBRG, 3 BGGR); a
// 4-cell sensor has each filter over a 2x2 group of samples.
RawScene rawScene(const RgbImage& pic, const PictureRegion& region, int order, bool fourCell, double peak);

// Linear luminance of `region` at (x, y) of a w x h frame, 0..1.
double linearLuma(const RgbImage& pic, const PictureRegion& region, int x, int y, int w, int h);

}  // namespace camsim
