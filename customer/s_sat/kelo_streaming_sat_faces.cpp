// The zoom preview's face results: the HAL's face result of the frame's
// sensor into the output app metadata (rectangles, ids, scores, details and
// landmarks).
#include <NSCam/metadata/Tags.h>

#include <cstring>

#include "keloalgo/FaceResult.h"
#include "keloalgo/KeloEntries.h"
#include "keloalgo/KeloMetadata.h"
#include "s_sat/SatLog.h"
#include "s_sat/kelo_streaming_sat.h"

using namespace NSCam;

namespace {
// Details and landmarks cover at most the first five faces, while rectangles, ids and scores go up
// to kMaxFaces. Seven faces give seven rectangles but 5 * 25 = 125 detail values and 5 * 6 = 30
// landmark values.
constexpr int kDetailFaces = 5;
// Position k of a face's details is read from per-face array kDetailOrder[k], so this order is the
// layout readers of the entry see. Each index from 0 to 24 appears exactly once.
constexpr int kDetailOrder[25] = {24, 23, 0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 8, 9, 14, 15, 16, 17, 18, 19, 20, 21, 22};
// Pairs of per-face arrays averaged into a landmark: eyes, then mouth.
constexpr int kLandmarkPairs[6][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}, {10, 12}, {11, 13}};
}  // namespace

// Works on the handles in mIO, so these must be filled for the frame before the call. Faces are
// gathered into local arrays first and published together at the end, so each early return leaves
// the output metadata without new face entries.
void S_SAT_Plugin::updateFaceData(Request* request) {
    (void)request;
    android::sp<IFDContainer> fd = IFDContainer::createInstance(KELO_LOG_TAG, IFDContainer::eFDContainer_Opt_Read);
    // Absent reads: no crop, zoom 1.0; without the key there is nothing to ask for.
    MRect crop(0, 0, 0, 0);
    MINT32 key = -1;
    MFLOAT zoom = 1.0f;
    kelo::tryGetMetadata<MRect>(mIO.app, ANDROID_SCALER_CROP_REGION, crop);
    bool hasKey = kelo::tryGetMetadata<MINT32>(mIO.outHal, MTK_HAL_REQUEST_SENSOR_ID, key);
    kelo::tryGetMetadata<MFLOAT>(mIO.app, KELO_CONTROL_ZOOM_RATIO, zoom);
    MY_LOGD("apCrop %d %d %d %d, keloZoom %f", crop.p.x, crop.p.y, crop.s.w, crop.s.h, zoom);
    // A crop moved off the origin while the zoom is exactly 1.0 gets no faces: a crop at (100, 0)
    // returns here at zoom 1.0 but goes on at 2.0.
    if ((crop.p.x > 0 || crop.p.y >= 1) && zoom == 1.0f) return;
    if (!hasKey || fd == nullptr || !mIO.outApp) {
        MY_LOGD("no face result key: no face metadata");
        return;
    }
    kelo::prepareFaceQuery(mFdInfo);
    // mFdInfo is reused between frames, so it is prepared again after a failed query; the count
    // below must not come from what that query left behind.
    if (!fd->queryLatest(key, mFdInfo)) kelo::prepareFaceQuery(mFdInfo);
    const int n = kelo::faceCount(mFdInfo, kMaxFaces);
    MY_LOGD("fdChunk FD num:%d, MAX_FACES: %d", mFdInfo.number_of_faces, kMaxFaces);

    MRect rects[kMaxFaces];
    MINT32 ids[kMaxFaces];
    MUINT8 scores[kMaxFaces];
    for (int i = 0; i < n; ++i) {
        __tagKeloRect r = kelo::faceRect(mFdInfo, i);
        // The size fields carry right and bottom here, not width and height, because Android's
        // face rectangles are left, top, right, bottom.
        rects[i] = MRect(r.left, r.top, r.right, r.bottom);
        MY_LOGD("fd %d %d %d %d, facenum: %d", r.left, r.top, r.right, r.bottom, n);
        int score = kelo::faceScore(mFdInfo, i);
        // Clamp before narrowing to 8 bits: a score of 300 would otherwise wrap to 44.
        scores[i] = static_cast<MUINT8>(score < 0 ? 0 : (score > 100 ? 100 : score));
        ids[i] = kelo::faceId(mFdInfo, i);
    }
    const int m = n < kDetailFaces ? n : kDetailFaces;
    MINT32 details[kDetailFaces * 25];
    MINT32 landmarks[kDetailFaces * 6];
    for (int i = 0; i < m; ++i) {
        for (int k = 0; k < 25; ++k) details[i * 25 + k] = kelo::faceArrayValue(mFdInfo, kDetailOrder[k], i);
        for (int k = 0; k < 6; ++k) {
            // Two int32 coordinates can overflow when added, hence the 64-bit sum. The shift
            // halves it and drops the fraction: 5 and 8 give 6.
            int64_t sum = static_cast<int64_t>(kelo::faceArrayValue(mFdInfo, kLandmarkPairs[k][0], i)) +
                          kelo::faceArrayValue(mFdInfo, kLandmarkPairs[k][1], i);
            landmarks[i * 6 + k] = static_cast<MINT32>(sum >> 1);
        }
    }
    if (n == 0) return;  // an empty entry is never written
    IMetadata* out = mIO.outApp;
    const size_t un = static_cast<size_t>(n), um = static_cast<size_t>(m);
    // The local arrays are uninitialized past n and m faces, so the counts passed here and below
    // must stay tied to un and um.
    out->update(MTK_STATISTICS_FACE_RECTANGLES,
                kelo::refillEntry(mEntries[kRects], MTK_STATISTICS_FACE_RECTANGLES, rects, un));
    out->update(ANDROID_STATISTICS_FACE_IDS, kelo::refillEntry(mEntries[kIds], ANDROID_STATISTICS_FACE_IDS, ids, un));
    out->update(ANDROID_STATISTICS_FACE_SCORES,
                kelo::refillEntry(mEntries[kScores], ANDROID_STATISTICS_FACE_SCORES, scores, un));
    out->update(MTK_FACE_FEATURE_DETAILS,
                kelo::refillEntry(mEntries[kDetails], MTK_FACE_FEATURE_DETAILS, details, um * 25));
    out->update(ANDROID_STATISTICS_FACE_LANDMARKS,
                kelo::refillEntry(mEntries[kLandmarks], ANDROID_STATISTICS_FACE_LANDMARKS, landmarks, um * 6));
}
