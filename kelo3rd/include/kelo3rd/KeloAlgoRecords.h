#pragma once
// Small records exchanged with the algorithm library: image records, the
// rectangle, size and face records and the per-role zoom record. Their layouts
// are shared with the library, so every size and offset is pinned.
#include <NSCam/MTypes.h>

#include <cstddef>

// Preview image record: plane 0 geometry and its buffer descriptor.
struct VImageInfo {
    MINT32 width;
    MINT32 height;
    MINT32 stride;        // plane 0, bytes
    MINT32 scanline;      // plane 0 rows
    MINT32 planeSize[4];  // plane 0 = stride * scanline, plane 1 = plane 0 / 2, rest 0
    MINT32 fd[4];         // plane 0's descriptor, rest 0
};
static_assert(sizeof(VImageInfo) == 48, "VImageInfo is 12 int32");

// Capture image record: up to four planes.
struct VImageInfo2 {
    MINT32 width;
    MINT32 height;
    MINT32 stride[4];
    MINT32 scanline[4];
    MINT32 planeSize[4];  // stride * scanline per plane
    MINT32 fd[4];
    MINT32 format;        // algorithm image format: 1 NV21, 6/9 raw input, 17 raw-domain output
    MINT32 reserved;      // left 0
    MINT32 extra;         // set by the bokeh and depth providers only
};
static_assert(sizeof(VImageInfo2) == 84, "VImageInfo2 is 21 int32");
static_assert(offsetof(VImageInfo2, fd) == 56, "fd after the plane sizes");
static_assert(offsetof(VImageInfo2, format) == 72, "format after the descriptors");

// Inclusive rectangle: right = x + width - 1, bottom = y + height - 1.
struct __tagKeloRect {
    MINT32 left;
    MINT32 top;
    MINT32 right;
    MINT32 bottom;
};
static_assert(sizeof(__tagKeloRect) == 16, "__tagKeloRect is 4 int32");

struct _tagKeloSize {
    MINT32 width;
    MINT32 height;
};
static_assert(sizeof(_tagKeloSize) == 8, "_tagKeloSize is 2 int32");

enum { KELO_MAX_FACES = 10 };

// Faces handed to the algorithms.
struct _tagKeloFaceInfo {
    MINT32 faceNum;  // at most KELO_MAX_FACES
    __tagKeloRect rect[KELO_MAX_FACES];
    MINT32 reserved[KELO_MAX_FACES];  // left 0
};
static_assert(sizeof(_tagKeloFaceInfo) == 204, "_tagKeloFaceInfo is 204 bytes");
static_assert(offsetof(_tagKeloFaceInfo, rect) == 4, "rectangles follow the count");

// One camera role of the multi-camera zoom.
struct SatCamParams {
    MUINT8 enable;
    MUINT8 mPad_1[3];
    MINT32 activeWidth;
    MINT32 activeHeight;
    MINT32 cameraID;
    MINT32 binValue;
    MFLOAT basicZoomRatio;
};
static_assert(sizeof(SatCamParams) == 24, "SatCamParams is 24 bytes");
static_assert(offsetof(SatCamParams, activeWidth) == 4, "");
static_assert(offsetof(SatCamParams, cameraID) == 12, "");
static_assert(offsetof(SatCamParams, basicZoomRatio) == 20, "");

// Per-camera input of the multi-camera zoom preview.
struct SatCameraInput {
    MUINT8 isValid;
    MUINT8 mPad_1[3];
    MINT32 cameraId;
    MINT32 masterCameraId;
    __tagKeloRect userCropRegion;
    MUINT8 mReserved_28[80];
    __tagKeloRect sensorIFEAppliedCrop;
    MUINT8 mReserved_124[16];
    __tagKeloRect afFocusROI;
    _tagKeloSize activeArraySize;
    MUINT8 mReserved_164[4];
    MINT32 focusDistCm;
    MINT32 afState;
    MINT32 isoSensitivity;
    MUINT8 mReserved_180[4];
    MINT64 exposureTime;
    MINT64 sensorTimestamp;
    _tagKeloFaceInfo fdMetadata;
    MFLOAT zoomRatio;
    MINT32 aeSettle;
    MUINT8 mReserved_412[132];
};
static_assert(sizeof(SatCameraInput) == 544, "SatCameraInput is 544 bytes");
static_assert(offsetof(SatCameraInput, cameraId) == 4, "");
static_assert(offsetof(SatCameraInput, masterCameraId) == 8, "");
static_assert(offsetof(SatCameraInput, userCropRegion) == 12, "");
static_assert(offsetof(SatCameraInput, sensorIFEAppliedCrop) == 108, "");
static_assert(offsetof(SatCameraInput, afFocusROI) == 140, "");
static_assert(offsetof(SatCameraInput, activeArraySize) == 156, "");
static_assert(offsetof(SatCameraInput, focusDistCm) == 168, "");
static_assert(offsetof(SatCameraInput, afState) == 172, "");
static_assert(offsetof(SatCameraInput, isoSensitivity) == 176, "");
static_assert(offsetof(SatCameraInput, exposureTime) == 184, "");
static_assert(offsetof(SatCameraInput, sensorTimestamp) == 192, "");
static_assert(offsetof(SatCameraInput, fdMetadata) == 200, "");
static_assert(offsetof(SatCameraInput, zoomRatio) == 404, "");
static_assert(offsetof(SatCameraInput, aeSettle) == 408, "");

// Five crop rectangles of the preview block are kept as width, height, x, y.
struct KeloCropRect {
    MINT32 width;
    MINT32 height;
    MINT32 x;
    MINT32 y;
};
static_assert(sizeof(KeloCropRect) == 16, "");

namespace kelo {
// HAL rectangle (x, y, w, h) to the library's inclusive rectangle.
inline __tagKeloRect toKeloRect(const NSCam::MRect& r) {
    return __tagKeloRect{r.p.x, r.p.y, r.p.x + r.s.w - 1, r.p.y + r.s.h - 1};
}
}  // namespace kelo
