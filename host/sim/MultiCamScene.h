#pragma once
// One large synthetic scene seen through each back camera's field of view:
// the ultra-wide (smallest basic zoom ratio) sees all of it, a camera of basic
// ratio b sees its central (b0 / b) part, so the cameras' pictures of one
// point agree and a zoom across cameras looks continuous.
#include <camhal_testing/ImageBuffers.h>

#include <cstdint>

#include "SceneInput.h"

namespace camsim {

// Draws the part of the scene (the photograph of --scene when there is one) a camera of basic ratio `basic` sees (the
// widest camera's ratio is `widest`) into an NV21 image, with seeded noise.
// The part of the photograph a w x h view of such a camera shows.
PictureRegion cameraViewRegion(const Scene& photo, int w, int h, float basic, float widest);

void drawCameraView(camhal::HostImageBuffer& img, float basic, float widest, uint32_t seed);

}  // namespace camsim
