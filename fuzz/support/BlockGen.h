#pragma once
// What the algorithm library left in its own blocks, from the fuzz stream:
// the library is outside input too. Ordinary: the fresh block as it is.
#include "kelo3rd/CameraAlgoParams.h"
#include "support/FuzzInput.h"

namespace kfuzz {

struct BlockGen {
    // The multi-camera zoom section (zoom switch, per-role cameras and active
    // sizes, current camera, per-role crops), as the zoom preview and the
    // sensor control leave it in a block. Ordinary: untouched.
    static void zoomSection(FuzzInput& in, CameraAlgoParams* block);
};

}  // namespace kfuzz
