#include "kelo_standin/ZoomGeometry.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "kelo3rd/keloalgointerfacefuncs.h"

namespace {

std::mutex gGeometryLock;
// Returns a reference to the shared function, so callers hold gGeometryLock while they use it.
std::function<int(CameraAlgoParams*)>& scriptedGeometry() {
    static std::function<int(CameraAlgoParams*)> fn;
    return fn;
}

bool usableRatio(float r) { return std::isfinite(r) && r > 0.0f; }

// One side of the crop: the active length over the relative zoom.
int cropLength(int active, double relative) {
    const long v = std::lround(active / relative);
    return static_cast<int>(std::clamp<long>(v, 1, active));
}

__tagKeloRect roleCrop(const SatCamParams& cam, float ratio) {
    if (cam.activeWidth <= 0 || cam.activeHeight <= 0) return {0, 0, -1, -1};
    const double basic = usableRatio(cam.basicZoomRatio) ? cam.basicZoomRatio : 1.0;
    // A ratio below the slot's basic one would need a crop larger than the array, so it yields the
    // full array.
    const double relative = std::max(1.0, ratio / basic);
    const int w = cropLength(cam.activeWidth, relative);
    const int h = cropLength(cam.activeHeight, relative);
    // For example, width 4000 at relative zoom 3 gives w 1333, left 1333 and right 2665.
    const int left = (cam.activeWidth - w) / 2;
    const int top = (cam.activeHeight - h) / 2;
    return {left, top, left + w - 1, top + h - 1};
}

}  // namespace

int keloStandinPreviewZoom(CameraAlgoParams* satBlock) {
    {
        std::function<int(CameraAlgoParams*)> scripted;
        {
            // Copying under the lock and calling after its release lets the scripted function call
            // setZoomGeometry itself without deadlock.
            std::lock_guard<std::mutex> lock(gGeometryLock);
            scripted = scriptedGeometry();
        }
        if (scripted) return scripted(satBlock);
    }
    if (satBlock == nullptr) return STATE_FAIL;
    if (!usableRatio(satBlock->previewZoomRatio) || !usableRatio(satBlock->captureZoomRatio)) return STATE_FAIL;
    constexpr size_t kSlots = sizeof(satBlock->satCamParams) / sizeof(satBlock->satCamParams[0]);
    for (size_t role = 0; role < kSlots; ++role) {
        satBlock->previewZoomRects[role] = roleCrop(satBlock->satCamParams[role], satBlock->previewZoomRatio);
        satBlock->captureZoomRects[role] = roleCrop(satBlock->satCamParams[role], satBlock->captureZoomRatio);
    }
    return 0;
}

namespace kelostandin {
void setZoomGeometry(std::function<int(CameraAlgoParams*)> geometry) {
    std::lock_guard<std::mutex> lock(gGeometryLock);
    scriptedGeometry() = std::move(geometry);
}
}  // namespace kelostandin
