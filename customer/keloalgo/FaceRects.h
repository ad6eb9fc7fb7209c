#pragma once
// The face rectangles a capture's metadata carries (MTK_STATISTICS_FACE_RECTANGLES
// in app metadata, MTK_FEATURE_FACE_RECTANGLES in HAL metadata), read once
// here for every capture and burst provider.
//
// readFaceRects(meta, tag): the entry's MRect items; `total` = the entry's
// item count (0 for a null container, an absent entry or one of another item
// type), `count` = min(total, 10) items kept in `items` as read.
//
// faceInfoFrom(rects, form): a zeroed _tagKeloFaceInfo with the kept items
// converted by `form`, faceNum = count. Slots after `count` and the trailing
// values stay 0.
//   FaceForm::Corners     the HAL's face tags keep (xmin, ymin, xmax, ymax) in
//                         the rectangle's four numbers; taken as they come;
//   FaceForm::OriginSize  (x, y, width, height): right = x + width,
//                         bottom = y + height (saturated to the int32 range).
#include <NSCam/IMetadata.h>

#include "kelo3rd/KeloAlgoRecords.h"

namespace kelo {

struct FaceRects {
    int total = 0;
    int count = 0;
    NSCam::MRect items[KELO_MAX_FACES];
};

FaceRects readFaceRects(const NSCam::IMetadata* meta, NSCam::IMetadata::Tag_t tag);

enum class FaceForm { Corners, OriginSize };

__tagKeloRect faceRectFrom(const NSCam::MRect& item, FaceForm form);

_tagKeloFaceInfo faceInfoFrom(const FaceRects& rects, FaceForm form = FaceForm::Corners);

}  // namespace kelo
