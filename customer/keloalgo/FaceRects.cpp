/*
 * Reads face rectangles from metadata and converts them to the library's record. readFaceRects()
 * caps the list, then faceInfoFrom() passes each kept item through faceRectFrom().
 */
#include "keloalgo/FaceRects.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kelo {
namespace {

// Adds in 64 bits, where two int32 values cannot overflow, then clamps: 2147483647 + 1 stays
// 2147483647.
MINT32 saturatingSum(MINT32 a, MINT32 b) {
    int64_t s = static_cast<int64_t>(a) + b;
    s = std::min<int64_t>(std::max<int64_t>(s, std::numeric_limits<MINT32>::min()), std::numeric_limits<MINT32>::max());
    return static_cast<MINT32>(s);
}

}  // namespace

FaceRects readFaceRects(const NSCam::IMetadata* meta, NSCam::IMetadata::Tag_t tag) {
    FaceRects r;
    if (!meta) return r;
    NSCam::IMetadata::IEntry e = meta->entryFor(tag);
    if (e.isEmpty() || e.type() != NSCam::TYPE_MRect) return r;
    r.total = static_cast<int>(std::min<size_t>(e.count(), std::numeric_limits<int>::max()));
    // With 12 faces, total is 12 and count is 10, so callers can tell that some were dropped.
    r.count = std::min(r.total, static_cast<int>(KELO_MAX_FACES));
    for (int i = 0; i < r.count; ++i) r.items[i] = e.itemAt<NSCam::MRect>(static_cast<size_t>(i));
    return r;
}

__tagKeloRect faceRectFrom(const NSCam::MRect& item, FaceForm form) {
    // In this form s.w and s.h already hold the right and bottom edges, so adding the origin would
    // shift them.
    if (form == FaceForm::Corners) return __tagKeloRect{item.p.x, item.p.y, item.s.w, item.s.h};
    return __tagKeloRect{item.p.x, item.p.y, saturatingSum(item.p.x, item.s.w), saturatingSum(item.p.y, item.s.h)};
}

_tagKeloFaceInfo faceInfoFrom(const FaceRects& rects, FaceForm form) {
    _tagKeloFaceInfo info{};
    for (int i = 0; i < rects.count && i < KELO_MAX_FACES; ++i) {
        info.rect[i] = faceRectFrom(rects.items[i], form);
        ++info.faceNum;
    }
    return info;
}

}  // namespace kelo
