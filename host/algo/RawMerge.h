#pragma once
// The stand-in's work for shot algorithm type 101 (night shot, low-light HDR,
// raw noise reduction): the average of the burst's raw frames, plane 0.
//
// A burst may arrive in several calls (batches); the library keeps the burst
// between them, per instance index: the per-pixel sums and the frame count.
// Each call adds its input records and writes round(sum / count) of every
// frame so far into the output's plane 0, in the output's sample layout
// (RawSamples.h), in the inputs' value range. The kept burst starts over when
// the output record changes (descriptor or size) or when it already holds the
// block's multiFrameCount frames (when that is above 0).
// Common area: the smallest width and row count over the records (each
// bounded by its stride, scanlines and plane size). Returns 0, or 1 when a
// record has no usable plane 0 or cannot be mapped (nothing written then).
#include <vector>

#include "kelo3rd/CameraAlgoParams.h"
#include "kelo3rd/KeloAlgoRecords.h"

namespace kelostandin {
namespace detail {

int mergeRawBurst(const std::vector<VImageInfo2>& in, const VImageInfo2& out, const CameraAlgoParams* params,
                  int index);

}  // namespace detail
}  // namespace kelostandin
