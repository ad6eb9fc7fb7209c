#pragma once
// The depth capture's values for the algorithm library: app controls, the
// logical device's static characteristics, faces, AE and AF regions, 3A and
// mode, written straight into the library's own block of the capture's
// camera (the depth passes no block of its own).
#include <NSCam/IMetadata.h>
#include <NSCam/MTypes.h>

#include "kelo3rd/CameraAlgoParams.h"
#include "kelo3rd/KeloAlgoRecords.h"

namespace kelo {
namespace depth {

// The library's zoom correction of a point: with ratio r > 1 the point moves
// towards the active array's centre (hw, hh) by 1 / r, in single precision,
// truncated toward zero; r <= 1 (or not a number) leaves it.
struct ZoomCorrection {
    MFLOAT ratio = 1.0f;
    MINT32 halfWidth = 0;
    MINT32 halfHeight = 0;
    void apply(MINT32& x, MINT32& y) const;
    void apply(__tagKeloRect& r) const {
        apply(r.left, r.top);
        apply(r.right, r.bottom);
    }
};

// Mode type from the engineer mode and currentmode, first match wins:
// engineer bit 1, 2, 0, 7, then currentmode bit 5, else 0.
MINT64 depthModeType(MINT32 engineerMode, MINT32 currentmode);

// The whole translation. `app` and `dyn` may be null. `pipelineCameraId`
// follows the device's facing (unchanged without one). Returns the library's
// block that was written, null when the library has none for the index.
CameraAlgoParams* translateDepthShot(const NSCam::IMetadata* app, const NSCam::IMetadata* dyn, MINT32 deviceId,
                                     MINT32& pipelineCameraId);

}  // namespace depth
}  // namespace kelo
