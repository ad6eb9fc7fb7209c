#pragma once
// The stand-in's multi-camera zoom preview merge (internal); see SatPreview.cpp.
#include "kelo3rd/keloalgointerfacefuncs.h"

namespace kelostandin {
namespace detail {
// 0, or 1 when there is nothing to merge or an image cannot be reached.
int satPreview(const VImageInfoList& in, const VImageInfoList& out, CameraAlgoParams* block);
// Off: the preview operations move no pixels (benchmarks).
void setPixelWork(bool on);
bool pixelWorkOn();
}  // namespace detail
}  // namespace kelostandin
