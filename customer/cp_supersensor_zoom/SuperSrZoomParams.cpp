// The super-resolution zoom provider's parameter translation: the block is
// refreshed from the library on every frame; the capture fields are written
// on the burst's last frame only, from that frame's app metadata.
#include <NSCam/metadata/Tags.h>

#include <cstring>

#include "cp_supersensor_zoom/SuperSrZoom.h"
#include "cp_supersensor_zoom/SuperSrZoomLog.h"
#include "keloalgo/DumpTimestamp.h"
#include "keloalgo/FaceRects.h"
#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/SensorStatic.h"

using namespace NSCam;

namespace {
// Goes into the block's jpegOrientation when the burst's last frame carries no app metadata, and
// is the value the orientation read starts from.
constexpr MINT32 kDefaultOrientation = 270;
}  // namespace

// Has two parts. Each frame of the burst resolves the camera and refreshes `mParams`; the last
// frame then goes on to read its metadata and write the capture fields. It returns 0 on every
// path, so missing static info or a missing library block is only logged and does not fail the
// request here.
int SuperSensorZoom::updateParameters(void* request, void* callback) {
    auto* r = static_cast<Request*>(request);
    MY_LOGD(" mRequestIndex %d, mRequestCount %d, pRequest %p, pCallback=%p", r->mRequestIndex, r->mRequestCount,
            request, callback);
    // The guards last for the whole call because `meta` below is a plain pointer obtained from
    // `app` and is read until the capture fields are written.
    kelo::MetaGuard app(r->mIMetadataApp);
    kelo::MetaGuard hal(r->mIMetadataHal);
    kelo::MetaGuard dyn(r->mIMetadataDynamic);

    const MINT32 openId = mOpenId;
    // Stays -1 when the provider or its facing entry is missing, and is then written to the block
    // as it is.
    MINT32 cameraFacingShot = -1;
    const kelo::SensorStatic st = kelo::readSensorStatic(openId);
    if (!st.hasProvider) {
        KELO_LOG_RAW(ANDROID_LOG_ERROR, "%s: pMetadataProvider.get() == NULL, mOpenId: %d (%s){#%d:%s}",
                     __FUNCTION__, openId, __FUNCTION__, __LINE__, __FILE__);
    } else if (!st.hasFacing) {
        MY_LOGE("%s: !no static info: MTK_SENSOR_INFO_FACING(ANDROID_LENS_FACING), mOpenId: %d", __FUNCTION__, openId);
    } else {
        MY_LOGD("%s: cameraFacingShot : %d, mOpenId: %d", __FUNCTION__, st.facing, openId);
        cameraFacingShot = st.facing;
        // Must be set before the library is asked for its block. It is not a local, so when the
        // facing cannot be read the request below uses the value it already had.
        pipelineCameraId = kelo::pipelineCameraIdForFacing(st.facing);
    }

    // The copy replaces the whole block, so anything written to `mParams` earlier is lost. This is
    // why the capture fields are set after it and not before.
    if (CameraAlgoParams* lib = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(pipelineCameraId))
        std::memcpy(mParams, lib, sizeof(CameraAlgoParams));
    else
        MY_LOGE("get_algo_params(%d) gave no block; the previous one is kept", pipelineCameraId);

    // The index counts from 0. In a burst of six, index 4 returns here (5 < 6) and index 5 goes on
    // (6 < 6 is false); a burst of one goes on at once.
    if (r->mRequestIndex + 1 < r->mRequestCount) return 0;

    const IMetadata* meta = app.get();
    uint64_t dumpTimestamp = 0;
    MINT32 orientation = kDefaultOrientation;
    MFLOAT zoomRatio = 0.0f;
    _tagKeloFaceInfo faces;
    std::memset(&faces, 0, sizeof(faces));
    if (meta) {
        const kelo::DumpTimestamp ts = kelo::readDumpTimestamp(meta);
        if (ts.present) {
            dumpTimestamp = ts.value;
            MY_LOGD("localtime: %s, count=%d, dumpTimestamp: %ld", ts.text, ts.count, static_cast<long>(ts.value));
        }
        // The mode read here is only logged; the block's shotMode is the fixed clear-zoom constant
        // whatever the metadata says.
        MINT32 currentmode = 0;
        kelo::tryGetMetadata<MINT32>(meta, KELO_CONTROL_CURRENTMODE, currentmode);
        MY_LOGD("%s: shot modeType:%d currentMode =%d", __FUNCTION__, CAMERA_MODE_CLEARZOOM, currentmode);
        kelo::tryGetMetadata<MINT32>(meta, ANDROID_JPEG_ORIENTATION, orientation);
        MY_LOGD("%s: shot jpeg orientation: %d", __FUNCTION__, orientation);
        kelo::tryGetMetadata<MFLOAT>(meta, KELO_CONTROL_ZOOM_RATIO, zoomRatio);
        MY_LOGD("%s: shot zoomRatio: %f", __FUNCTION__, static_cast<double>(zoomRatio));

        const kelo::FaceRects rects = kelo::readFaceRects(meta, MTK_STATISTICS_FACE_RECTANGLES);
        MY_LOGD("%s:Detected Face (MTK_STATISTICS_FACE_RECTANGLES)totalFaceRects : %d", __FUNCTION__, rects.total);
        // The zoom library takes exclusive corners built from the rectangle's
        // own (x, y, width, height); the other capture providers hand their
        // libraries the same items as corners, and each library was tuned to
        // its reading, so each provider keeps its own.
        faces = kelo::faceInfoFrom(rects, kelo::FaceForm::OriginSize);
        // Bounded by the converted faceNum, which indexes `faces.rect`, and not by `rects.total`,
        // the count logged above.
        for (int i = 0; i < faces.faceNum; ++i) {
            const __tagKeloRect& f = faces.rect[i];
            MY_LOGD("%s: Detected Face Rect[%zd]: (xmin, ymin, xmax, ymax) => (%d, %d, %d, %d), totalnum: %d",
                    __FUNCTION__, static_cast<ssize_t>(i), f.left, f.top, f.right, f.bottom, i + 1);
            MY_LOGD("%s: capture face[%d]: rect:(l=%d, t=%d, r=%d, b=%d)", __FUNCTION__, i, f.left, f.top, f.right,
                    f.bottom);
        }
        MY_LOGD("%s: capture face num %d.", __FUNCTION__, faces.faceNum);
    }

    // Every field below is written even without metadata: zoom ratio and timestamp are then 0, the
    // face list is empty and the orientation is 270.
    CameraAlgoParams& p = *mParams;
    p.shotMode = CAMERA_MODE_CLEARZOOM;
    // The clearing supplies the string's terminator, since the copy moves just the six letters.
    // Without it, the tail of the library's own text would follow "Master".
    std::memset(p.cameraTypeShot, 0, sizeof(p.cameraTypeShot));
    std::memcpy(p.cameraTypeShot, "Master", 6);
    p.faceInfo = faces;
    p.cameraFacingShot = cameraFacingShot;
    p.jpegOrientation = orientation;
    p.zoomRatio = zoomRatio;
    p.dumpTimestamp = dumpTimestamp;
    return 0;
}
