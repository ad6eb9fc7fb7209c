#pragma once
// Reading the HAL's face result: bounds-checked views of MTKFDContainerInfo.
#include <NSCam/FDContainer.h>

#include <cstring>

#include "kelo3rd/KeloAlgoRecords.h"

namespace kelo {

// A record ready for a query: zeroed, sensor id preset to -1.
inline void prepareFaceQuery(NSCam::MTKFDContainerInfo& info) {
    std::memset(&info, 0, sizeof(info));
    info.sensorId = -1;
}

inline int faceCountRaw(const NSCam::MTKFDContainerInfo& info) { return info.number_of_faces; }

// The count the providers use: negative counts as 0, at most `maxFaces` (10).
inline int faceCount(const NSCam::MTKFDContainerInfo& info, int maxFaces = KELO_MAX_FACES) {
    int n = info.number_of_faces;
    if (n < 0) return 0;
    int cap = maxFaces < NSCam::MTKFD_MAX_FACES ? maxFaces : NSCam::MTKFD_MAX_FACES;
    return n > cap ? cap : n;
}

inline bool faceIndexOk(int i) { return i >= 0 && i < NSCam::MTKFD_MAX_FACES; }

// Face i's rectangle (left, top, right, bottom as the HAL gives them); zeros
// outside the record.
inline __tagKeloRect faceRect(const NSCam::MTKFDContainerInfo& info, int i) {
    if (!faceIndexOk(i)) return __tagKeloRect{0, 0, 0, 0};
    const MINT32* r = info.faces[i].rect;
    return __tagKeloRect{r[0], r[1], r[2], r[3]};
}
inline int faceScore(const NSCam::MTKFDContainerInfo& info, int i) {
    return faceIndexOk(i) ? info.faces[i].score : 0;
}
inline int faceId(const NSCam::MTKFDContainerInfo& info, int i) {
    return faceIndexOk(i) ? info.faces[i].id : 0;
}
// Element i of per-face array k (0..24).
inline int faceArrayValue(const NSCam::MTKFDContainerInfo& info, int k, int i) {
    if (k < 0 || k >= NSCam::MTKFD_FACE_ARRAYS || !faceIndexOk(i)) return 0;
    return info.faceArrays[k][i];
}
inline int faceSensorId(const NSCam::MTKFDContainerInfo& info) { return info.sensorId; }

}  // namespace kelo
