#pragma once
// Reference geometry of the multi-camera zoom: turns the zoom block's ratios,
// active sizes and binning into the per-role preview and capture rectangles.
// get_preview_zoom calls it; nothing else holds zoom logic.
//
// For each of the four role slots of satCamParams:
//   relative zoom  = ratio / basicZoomRatio of the slot (a basic ratio that is
//                    not a positive number counts as 1.0), at least 1.0;
//   crop size      = active size / relative zoom, rounded to the nearest pixel,
//                    at least 1 pixel, at most the active size;
//   crop position  = centred in the active array (truncating), so the crop is
//                    always inside the array.
// The preview rectangles use previewZoomRatio, the capture rectangles
// captureZoomRatio; rectangles are inclusive (right = left + width - 1). A
// slot without an active size (width or height not above 0) gets the empty
// rectangle left 0, top 0, right -1, bottom -1. enable, cameraID, binValue,
// the zoom bases and zoomParamA/B are not used. The effective zoom ratio is
// the requested one: previewZoomRatio is left as it is.
// Status 1 (STATE_FAIL), with the block untouched, when the block is null or
// a zoom ratio is not a positive finite number.
#include <functional>

#include "kelo3rd/CameraAlgoParams.h"

// Returns 0, or 1 (STATE_FAIL) when the block cannot be used.
int keloStandinPreviewZoom(CameraAlgoParams* satBlock);

namespace kelostandin {
// Host control: replaces the reference geometry (tests script unusual
// rectangles or statuses); an empty function restores it.
void setZoomGeometry(std::function<int(CameraAlgoParams*)> geometry);
}  // namespace kelostandin
