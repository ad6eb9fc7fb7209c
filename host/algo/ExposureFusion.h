#pragma once
// Exposure fusion of N YUV frames (NV21 / NV12: plane 0 luma, plane 1 the
// interleaved chroma), the stand-in's work for shot algorithm type 103. It is a
// real, simple reference merge, so an HDR burst's output shows detail in both
// the dark and the bright parts of a scene and a burst of equal exposures comes
// out as the plain average of its frames (less noise than any one of them).
//
// What it computes, for any N >= 1 input records and one output record, with
// any strides and scanlines:
//   1. Common area: the smallest width and row count over all records (each
//      record's own width, stride, height, scanlines and plane size bound it).
//      Output pixels outside it are not written.
//   2. Exposure of each frame: the mean luma over the common area. Frames are
//      taken in order of that mean; a frame whose mean is within
//      kSameExposureLevels of the first frame of the current group joins it,
//      else it starts a new group. Each group is one exposure: per pixel, the
//      average luma of its frames (a).
//   3. Luma: one group gives round(a), the exact average of the frames. Several
//      groups give round(sum_g W(a_g) * a_g / sum_g W(a_g)) with the
//      well-exposedness weight W(y) = exp(-(y / 255 - 0.5)^2 / (2 * s^2)),
//      s = kFusionSigma, looked up at round(a_g). A pixel thus takes its value
//      mostly from the exposures that see it near mid-grey: shadows from the
//      long exposure, highlights from the short one.
//   4. Chroma: plane 1 of the middle input record (index N / 2) is copied row
//      by row into plane 1 of the output, when both records carry a plane 1
//      ((rows of the common area + 1) / 2 rows, the common width rounded up to
//      even bytes, both bounded by the planes).
// Pixels are reached by mapping the records' descriptors; planes that share a
// descriptor follow each other in it. The output may be one of the inputs.
// Returns 0, or 1 when a record has no usable plane 0 or a descriptor cannot be
// mapped for its plane sizes (nothing is written then).
#include <vector>

#include "kelo3rd/KeloAlgoRecords.h"

namespace kelostandin {
namespace detail {

constexpr double kFusionSigma = 0.2;
constexpr double kSameExposureLevels = 1.0;

int fuseExposures(const std::vector<VImageInfo2>& in, const VImageInfo2& out);

}  // namespace detail
}  // namespace kelostandin
