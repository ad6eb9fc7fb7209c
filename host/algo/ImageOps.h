#pragma once
// Pixel work of the stand-in's operations (internal). Each returns 0, or 1
// when a record's geometry does not fit its descriptor (nothing written then).
#include <cstddef>
#include <cstdint>

#include "kelo3rd/CameraAlgoParams.h"
#include "kelo3rd/KeloAlgoRecords.h"

// For loops that read image planes: the planes are mappings of descriptors,
// not heap memory, so the address sanitizer has nothing to check there, and
// its check of every byte made those loops a tenth of a burst target's fuzz
// input. Keep such a function to the loop itself.
#if defined(__GNUC__)
#define KELOSTANDIN_MAPPED_PIXELS __attribute__((no_sanitize("address", "undefined")))
#else
#define KELOSTANDIN_MAPPED_PIXELS
#endif

namespace kelostandin {
namespace detail {

// acc[x] += row[x] for the first n samples of a mapped row.
void accumulateRow(const uint8_t* row, size_t n, uint32_t* acc);
// The sum of the first n samples of a mapped row.
uint64_t sumRow(const uint8_t* row, size_t n);

// `rows` rows of `bytes` bytes; overlapping rows are moved, not smeared.
void copyRows(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, size_t rows,
              size_t bytes);
// Byte offset of plane p in its descriptor: planes that share a descriptor
// follow each other in it.
size_t shotPlaneOffset(const VImageInfo2& r, int p);
// Plane p carries a descriptor, a stride, rows and a size.
bool shotPlaneOk(const VImageInfo2& r, int p);

// 3-tap [1 2 1]/4 horizontal smoothing of plane 0 from src into dst (may be
// the same buffer); plane 1 copied when src is another buffer.
int smoothPreview(const VImageInfo& src, const VImageInfo& dst);
// Planes 0 and 1 of src copied into dst.
int copyPreview(const VImageInfo& src, const VImageInfo& dst);
// Every plane that both records carry, row by row.
int copyShot(const VImageInfo2& src, const VImageInfo2& dst);
// Plane 0 of src rearranged from 4-cell into standard Bayer order in dst
// (kelo_standin/Remosaic.h); in place when both are one buffer.
int remosaicShot(const VImageInfo2& src, const VImageInfo2& dst);
// Capture beauty (type 106): copyShot, then on the output's luma a radius-2
// box blur inside each of the block's capture face rectangles (cut to the
// image), or, without faces, a [1 2 1]/4 smoothing along every row.
int captureBeauty(const VImageInfo2& src, const VImageInfo2& dst, const CameraAlgoParams* params);

}  // namespace detail
}  // namespace kelostandin
