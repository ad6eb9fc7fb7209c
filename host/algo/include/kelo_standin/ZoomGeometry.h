#pragma once
// Reference geometry of the multi-camera zoom: turns the zoom block's ratios,
// active sizes and binning into the per-role preview and capture rectangles.
// get_preview_zoom calls it; nothing else holds zoom logic.
#include "keloalgo/CameraAlgoParams.h"

// Returns 0, or 1 (STATE_FAIL) when the block cannot be used.
int keloStandinPreviewZoom(CameraAlgoParams* satBlock);
