/*
 * Overwrites the multi-camera zoom fields of a parameter block with fuzzed values, so its readers
 * meet odd sizes, ids and crops.
 */
#include "support/BlockGen.h"

namespace kfuzz {

void BlockGen::zoomSection(FuzzInput& in, CameraAlgoParams* block) {
    // A null block returns before anything is drawn, so it uses up none of the stream.
    if (block == nullptr || !in.flag()) return;
    block->zoomParamA = in.i32(1);
    block->satCurrentCameraId = in.i32(0);
    for (int k = 0; k < 4; ++k) {
        SatCamParams& cam = block->satCamParams[k];
        cam.enable = static_cast<MUINT8>(!in.flag());
        cam.cameraID = in.i32(k);
        cam.activeWidth = in.i32(4000);
        cam.activeHeight = in.i32(3000);
        cam.basicZoomRatio = in.f32(1.0f);
        __tagKeloRect& r = block->captureZoomRects[k];
        r.left = in.i32(1000);
        r.top = in.i32(750);
        r.right = in.i32(2999);
        r.bottom = in.i32(2249);
    }
}

}  // namespace kfuzz
