#pragma once
// Pixel work of the stand-in's dual-camera operations (internal). Both return
// 0, or 1 when a record is missing or its geometry does not fit its
// descriptor (nothing written then).
#include "kelo3rd/KeloAlgoRecords.h"

namespace kelostandin {
namespace detail {

// Type 104: a depth map from two views by block matching. Both views' luma
// (plane 0) is box-averaged down to the map's size; for every map pixel the
// disparity d in 0..max(4, width / 20) with the smallest 7x7 sum of absolute
// differences between main(x, y) and second(x - d, y) wins (the smaller d on
// a tie). The second view is taken from the main camera's right, so near
// things sit further left in it. The map (plane 0 of `depth`, one byte per
// pixel) holds d * 255 / max: near is bright, far is dark.
int depthFromViews(const VImageInfo2& main, const VImageInfo2& second, const VImageInfo2& depth);

// Type 105: the main image blurred by the depth map into `out` (NV21 planes
// 0 and 1). The subject is the 95th percentile of the map's values (the
// nearest large thing); a pixel whose depth is at the subject's or nearer
// stays sharp, and the blur radius grows linearly towards the far end, up to
// max(1, width / 64) pixels of luma (half that on the chroma plane). The map
// is stretched over the image by nearest neighbour; the blur is a box mean.
int bokehByDepth(const VImageInfo2& main, const VImageInfo2& depth, const VImageInfo2& out);

}  // namespace detail
}  // namespace kelostandin
