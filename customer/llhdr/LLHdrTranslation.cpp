// The low-light HDR member's own reads for its translation: the burst's
// faces from the HAL metadata and the app values of every frame.
#include <NSCam/metadata/Tags.h>

#include "keloalgo/DumpTimestamp.h"
#include "keloalgo/FaceRects.h"
#include "keloalgo/KeloMetadata.h"
#include "llhdr/KeloLLHDRLog.h"
#include "llhdr/LLHdrSteps.h"

using namespace NSCam;

namespace kelo {
namespace llhdr {

_tagKeloFaceInfo burstFaces(const IMetadata* hal) {
    FaceRects rects = readFaceRects(hal, MTK_FEATURE_FACE_RECTANGLES);
    MY_LOGD_AS("updateParameters", "LLHDR Detected Face (MTK_FEATURE_FACE_RECTANGLES)totalFaceRects : %d", rects.total);
    _tagKeloFaceInfo faces = faceInfoFrom(rects, FaceForm::Corners);
    for (int i = 0; i < faces.faceNum; ++i) {
        const __tagKeloRect& r = faces.rect[i];
        MY_LOGD_AS("updateParameters", "LLHDR Detected Face Rect[%zd]: (xmin, ymin, xmax, ymax) => (%d, %d, %d, %d), totalnum: %d",
                static_cast<ssize_t>(i), r.left, r.top, r.right, r.bottom, rects.total);
        MY_LOGD_AS("updateParameters", "LLHDR capture face[%d]: rect:(l=%d, t=%d, r=%d, b=%d)", i, r.left, r.top, r.right, r.bottom);
    }
    MY_LOGD_AS("updateParameters", "LLHDR capture face num %d.", faces.faceNum);
    return faces;
}

AppValues readAppValues(const IMetadata* app) {
    AppValues v;
    if (!app) return v;
    DumpTimestamp ts = readDumpTimestamp(app);
    v.dumpTimestamp = ts.value;
    MY_LOGD_AS("updateParameters", "localtime: %s, count=%d, dumpTimestamp: %ld", ts.text, ts.count, static_cast<long>(ts.value));
    tryGetMetadata<MINT32>(app, KELO_CONTROL_CURRENTMODE, v.currentMode);
    MY_LOGD_AS("updateParameters", "LLHDR shot raw modeType: %d, currentMode:%d", static_cast<int>(kShotMode), v.currentMode);
    tryGetMetadata<MINT32>(app, ANDROID_JPEG_ORIENTATION, v.orientation);
    MY_LOGD_AS("updateParameters", "LLHDR shot raw jpeg orientation: %d", v.orientation);
    return v;
}

}  // namespace llhdr
}  // namespace kelo
