// The capture beauty provider's first node stage: the request's app controls,
// the 3A colour temperature and the sensor's static characteristics into the
// provider's own parameter block, refreshed from the library's block first.
#include <NSCam/metadata/Tags.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "cp_fb/CaptureFbLog.h"
#include "cp_fb/capture_fb.h"
#include "keloalgo/DumpTimestamp.h"
#include "keloalgo/FaceRects.h"
#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloLogScope.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/SensorStatic.h"

using namespace NSCam;

namespace {

// Translates one request's metadata into the parameter block that processFrame passes to the
// algorithm. updateParameters gathers the values in a local ShotValues: colour temperature from
// the dynamic metadata, then app controls, sensor data and faces. It next copies the library's
// current block over the provider's own, computes the zoom window from crop and image size, and
// lets store write the gathered values on top. That order matters: readSensor sets the
// pipelineCameraId by which the library block is chosen, and a refresh after store would wipe out
// the request's values. Without app metadata just the colour temperature and the defaults are
// stored.
constexpr MINT kUsage = eBUFFER_USAGE_HW_CAMERA_READWRITE | eBUFFER_USAGE_SW_READ_OFTEN;
constexpr MINT32 kDefaultCct = 4500;
constexpr MINT32 kDefaultJpegOrientation = 270;
// Applies when app metadata exists but lacks the tag. A request with no app metadata at all keeps
// the 0 from ShotValues, so the two cases store different values.
constexpr MINT32 kDefaultDeblacknevus = 1;
// Engineer-mode bits under which the capture runs without a shot mode.
constexpr MINT32 kEngineerNoShotMode = 0x87;

// Clamps instead of wrapping: 3000000000 becomes 2147483647, where a plain narrowing would
// typically give -1294967296 and turn a far right edge into a negative one.
MINT32 toInt32(int64_t v) {
    return static_cast<MINT32>(std::min<int64_t>(std::max<int64_t>(v, std::numeric_limits<MINT32>::min()),
                                                 std::numeric_limits<MINT32>::max()));
}

}  // namespace

// Everything the stage stores, gathered before the block refresh; the
// defaults are the values stored when the request has no app metadata.
struct KeloCaptureFBProviderImpl::ShotValues {
    MINT32 awbShotCct = kDefaultCct;
    MUINT64 dumpTimestamp = 0;
    MINT32 isMirror = 0;
    MINT32 filterType = 0;
    MFLOAT filterIntensity = 0;
    MINT32 filterMask = 0;
    MINT32 portraitlightTypeShot = 0;
    MINT32 jpegOrientation = kDefaultJpegOrientation;
    MINT32 distortionFlag = 0;
    MFLOAT zoomRatio = 0;
    MINT32 portraitStyleShot = 0;
    MINT32 styleShotParams = 0;
    MINT32 genderShotType = 0;
    MINT32 beautyShotState = 0;
    MINT32 beautyDeblacknevus = 0;
    MINT32 portraitShotState = 0;
    MINT32 singleBlurCaptureLevel = 0;
    MINT32 isExtremeMode = 0;
    MINT32 captureAuxParam = 0;
    MINT64 shotMode = 0;
    MINT32 cameraFacingShot = 0;
    // This and the next array are handled as fixed-length bytes: copied whole with memcpy and
    // logged with a length limit, so no code here relies on a terminating zero.
    char cameraTypeShot[kelo::kCameraTypeLen] = {};
    char cameraCompositionShot[kelo::kCameraCompositionLen] = {};
    _tagKeloFaceInfo faceInfo{};
    MINT32 zoomWoiRect[4] = {0, 0, 0, 0};
};

void KeloCaptureFBProviderImpl::readAppControls(const IMetadata* app, ShotValues& v) {
    using kelo::tryGetMetadata;
    const kelo::DumpTimestamp ts = kelo::readDumpTimestamp(app);
    if (ts.present) {
        v.dumpTimestamp = ts.value;
        MY_LOGD("localtime: %s, count=%d, dumpTimestamp: %ld", ts.text, ts.count, static_cast<long>(ts.value));
    }
    tryGetMetadata<MINT32>(app, KELO_CONTROL_MIRROR, v.isMirror);
    MY_LOGD("shot isMirror: %d", v.isMirror);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_FILTER_TYPE, v.filterType);
    MY_LOGD("shot filterType: %d", v.filterType);
    tryGetMetadata<MFLOAT>(app, KELO_CONTROL_FILTER_INTENSITY, v.filterIntensity);
    MY_LOGD("shot filterIntensity: %f", static_cast<double>(v.filterIntensity));
    tryGetMetadata<MINT32>(app, KELO_CONTROL_FILTER_MASK, v.filterMask);
    MY_LOGD("shot filterMask: %d", v.filterMask);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_PORTRAIT_LIGHT_TYPE, v.portraitlightTypeShot);
    MY_LOGD("shot portraitlightTypeShot: %d", v.portraitlightTypeShot);
    tryGetMetadata<MINT32>(app, ANDROID_JPEG_ORIENTATION, v.jpegOrientation);
    MY_LOGD("shot jpeg orientation: %d", v.jpegOrientation);
    MINT32 back = 0, front = 0;
    tryGetMetadata<MINT32>(app, KELO_CONTROL_DISTORTION_FLAG_BACK, back);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_DISTORTION_FLAG_FRONT, front);
    // Either camera's flag is enough to make the result non-zero, and the bits of both survive:
    // back 1 and front 2 give 3.
    v.distortionFlag = back | front;
    MY_LOGD("shot distortionFlag: %d, distortionFlag_back: %d, distortionFlag_front: %d", v.distortionFlag, back,
            front);
    tryGetMetadata<MFLOAT>(app, KELO_CONTROL_ZOOM_RATIO, v.zoomRatio);
    MY_LOGD("shot zoomRatio: %f", static_cast<double>(v.zoomRatio));
    tryGetMetadata<MINT32>(app, KELO_CONTROL_PORTRAIT_STYLE, v.portraitStyleShot);
    MY_LOGD("shot portraitStyleShot: %d", v.portraitStyleShot);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_STYLE_PARAMS, v.styleShotParams);
    MY_LOGD("shot styleShotParams: %d", v.styleShotParams);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_GENDER_TYPE, v.genderShotType);
    MY_LOGD("shot genderShotType: %d", v.genderShotType);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_BEAUTY_STATE, v.beautyShotState);
    MY_LOGD("shot beautyShotState: %d", v.beautyShotState);
    if (tryGetMetadata<MINT32>(app, KELO_CONTROL_BEAUTY_DEBLACKNEVUS, v.beautyDeblacknevus)) {
        MY_LOGD("shot beautyDeblacknevus:%d", v.beautyDeblacknevus);
    } else {
        v.beautyDeblacknevus = kDefaultDeblacknevus;
        MY_LOGD("get metadata error shot beautyDeblacknevus:%d", v.beautyDeblacknevus);
    }
    tryGetMetadata<MINT32>(app, KELO_CONTROL_PORTRAIT_STATE, v.portraitShotState);
    MY_LOGD("shot portraitShotState: %d", v.portraitShotState);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_SINGLE_BLUR_LEVEL, v.singleBlurCaptureLevel);
    MY_LOGD("singleBlurCaptureLevel: %d", v.singleBlurCaptureLevel);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_EXTREME_MODE, v.isExtremeMode);
    MY_LOGD("shot raw isExtremeMode: %d", v.isExtremeMode);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_CAPTURE_AUX_PARAM, v.captureAuxParam);

    MINT32 engineerMode = 0, currentmode = 0;
    tryGetMetadata<MINT32>(app, KELO_CONTROL_ENGINEER_MODE, engineerMode);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_CURRENTMODE, currentmode);
    // Any engineer bit within 0x87 clears the mode: 0x04 does, 0x08 does not. The step through
    // MUINT32 keeps the upper half zero, so a currentmode of 0x80000000 is stored as 0x80000000
    // and not sign-extended to 0xFFFFFFFF80000000. negotiate, in contrast, tests a sign-extended
    // word.
    v.shotMode = (engineerMode & kEngineerNoShotMode) != 0 ? 0 : static_cast<MINT64>(static_cast<MUINT32>(currentmode));
    MY_LOGD("shot shotMode =%d, currentmode = %d, engineerMode = %d", static_cast<MINT32>(v.shotMode), currentmode,
            engineerMode);
}

void KeloCaptureFBProviderImpl::readSensor(ShotValues& v) {
    // Read once into a local because negotiate may store another id meanwhile; the lookup and all
    // log lines then speak of the same sensor.
    const MINT32 openId = mOpenID1;
    const kelo::SensorStatic st = kelo::readSensorStatic(openId);
    // Leaves facing at 0, both text fields zeroed and pipelineCameraId as it was, so the later
    // library calls go on using the previous camera.
    if (!st.hasProvider) {
        MY_LOGE("pMetadataProvider.get() == NULL, mOpenID1: %d", openId);
        return;
    }
    if (st.hasFacing) {
        MY_LOGD("cameraFacingShot : %d, mOpenID1: %d", st.facing, openId);
        v.cameraFacingShot = st.facing;
        pipelineCameraId = kelo::pipelineCameraIdForFacing(st.facing);
    } else {
        MY_LOGE("!no static info: MTK_SENSOR_INFO_FACING(ANDROID_LENS_FACING), mOpenID1: %d", openId);
    }
    if (st.hasType) {
        std::memcpy(v.cameraTypeShot, st.type, sizeof(v.cameraTypeShot));
        MY_LOGD("cameraTypeShot: %.*s, count=%d", static_cast<int>(sizeof(v.cameraTypeShot)), v.cameraTypeShot,
                st.typeCount);
    } else {
        MY_LOGE("cameraTypeShot !no static info: COM_KELO_CHI_OVERRIDE_CAMERATYPE");
    }
    if (st.hasComposition) {
        std::memcpy(v.cameraCompositionShot, st.composition, sizeof(v.cameraCompositionShot));
        MY_LOGD("cameraCompositionShot: %.*s, count=%d", static_cast<int>(sizeof(v.cameraCompositionShot)),
                v.cameraCompositionShot, st.compositionCount);
    } else {
        MY_LOGE("cameraCompositionShot !no static info: KELO_CAMERA_COMPOSITION");
    }
}

void KeloCaptureFBProviderImpl::readFaces(const IMetadata* app, ShotValues& v) {
    const kelo::FaceRects rects = kelo::readFaceRects(app, MTK_STATISTICS_FACE_RECTANGLES);
    MY_LOGD("Detected Face (MTK_STATISTICS_FACE_RECTANGLES)totalFaceRects : %d", rects.total);
    // Corners, because the size half of each rectangle holds the right and bottom edge, as the log
    // below prints it. An item with p (100, 200) and s (300, 500) is a face 200 wide and 300 high,
    // not 300 by 500.
    v.faceInfo = kelo::faceInfoFrom(rects, kelo::FaceForm::Corners);
    // Bounded by the converted count and not by rects.total, since the body indexes faceInfo.rect.
    for (int i = 0; i < v.faceInfo.faceNum; ++i) {
        const MRect& item = rects.items[i];
        const __tagKeloRect& r = v.faceInfo.rect[i];
        MY_LOGD("Detected Face Rect[%zd]: (xmin, ymin, xmax, ymax) => (%d, %d, %d, %d), totalnum: %d",
                static_cast<ssize_t>(i), item.p.x, item.p.y, item.s.w, item.s.h, i + 1);
        MY_LOGD("capture face[%d]: rect:(l=%d, t=%d, r=%d, b=%d)", i, r.left, r.top, r.right, r.bottom);
    }
    MY_LOGD("capture face num %d.", v.faceInfo.faceNum);
}

void KeloCaptureFBProviderImpl::computeWindow(const IMetadata* app, const Request* req, ShotValues& v) {
    MRect crop(0, 0, 0, 0);
    if (!kelo::tryGetMetadata<MRect>(app, MTK_SCALER_CROP_REGION, crop)) {
        MY_LOGD("!Can not get cropRect_metadata.");
        crop = MRect(0, 0, 0, 0);
    }
    int64_t W = 0, H = 0;
    {
        // The inner braces give the image back as soon as its size is known. If it cannot be
        // acquired, W and H stay 0 and the square branch below runs.
        kelo::BufferGuard in(req->mIBufferFull, kUsage);
        if (in.get()) {
            W = in.get()->getImgSize().w;
            H = in.get()->getImgSize().h;
        }
    }
    // The image is placed centred in a 4:3 frame; 64 bits, since the crop is
    // the app's and may be anything.
    const int64_t cx = crop.p.x, cy = crop.p.y;
    // Width fills the frame, and the crop origin is taken off on both sides. For 4000x2250, t is
    // 3000, so with the crop at (0, 0) the window is (0, 375, 4000, 2625). With the crop at (100,
    // 50) it shrinks to (100, 425, 3900, 2575).
    if (W != H) {
        const int64_t t = (3 * W) / 4;
        v.zoomWoiRect[0] = toInt32(cx);
        v.zoomWoiRect[1] = toInt32(cy + (t - H) / 2);
        v.zoomWoiRect[2] = toInt32(W - cx);
        v.zoomWoiRect[3] = toInt32((H + t) / 2 - cy);
    } else {
        // A square image fills the height instead, so the free space lies left and right. For
        // 3000x3000, u is 4000 and an uncropped window is (500, 0, 3500, 3000).
        const int64_t u = (4 * W) / 3;
        v.zoomWoiRect[0] = toInt32(cx + (u - W) / 2);
        v.zoomWoiRect[1] = toInt32(cy);
        v.zoomWoiRect[2] = toInt32((u + W) / 2 - cx);
        v.zoomWoiRect[3] = toInt32(W - cy);
    }
    char cropText[64];
    std::snprintf(cropText, sizeof(cropText), "[%d,%d %dx%d]", crop.p.x, crop.p.y, crop.s.w, crop.s.h);
    MY_LOGD("distortion zoomWoiRect=(%d,%d, %d,%d), imgSrc(%d, %d), sensorActiveSize(%d, %d), shotCropRegion: %s",
            v.zoomWoiRect[0], v.zoomWoiRect[1], v.zoomWoiRect[2], v.zoomWoiRect[3], static_cast<int>(W),
            static_cast<int>(H), mParams->activeArraySize[0], mParams->activeArraySize[1], cropText);
}

// Writes unconditionally, defaults included, so nothing listed here carries over from the library
// or an earlier request. A field added to ShotValues reaches the algorithm only if it is also
// copied here. The memcpy sizes are those of the targets, so the source arrays must not be
// shorter.
void KeloCaptureFBProviderImpl::store(const ShotValues& v) {
    CameraAlgoParams& p = *mParams;
    p.awbShotCct = v.awbShotCct;
    p.cameraFacingShot = v.cameraFacingShot;
    std::memcpy(p.cameraTypeShot, v.cameraTypeShot, sizeof(p.cameraTypeShot));
    std::memcpy(p.cameraCompositionShot, v.cameraCompositionShot, sizeof(p.cameraCompositionShot));
    p.jpegOrientation = v.jpegOrientation;
    p.isMirror = v.isMirror;
    p.faceInfo = v.faceInfo;
    p.portraitShotState = v.portraitShotState;
    p.styleShotParams = v.styleShotParams;
    p.genderShotType = v.genderShotType;
    p.beautyShotState = v.beautyShotState;
    std::memcpy(p.zoomWoiRect, v.zoomWoiRect, sizeof(p.zoomWoiRect));
    p.beautyDeblacknevus = v.beautyDeblacknevus;
    // Holds the auxiliary capture value, not the crop rectangle; the crop enters the block just
    // through zoomWoiRect.
    p.shotCropRegionValue = v.captureAuxParam;
    p.zoomRatio = v.zoomRatio;
    p.filterIntensity = v.filterIntensity;
    p.filterType = v.filterType;
    p.filterMask = v.filterMask;
    p.portraitlightTypeShot = v.portraitlightTypeShot;
    p.portraitStyleShot = v.portraitStyleShot;
    p.shotMode = v.shotMode;
    p.distortionFlag = v.distortionFlag;
    p.dumpTimestamp = v.dumpTimestamp;
    p.singleBlurCaptureLevel = v.singleBlurCaptureLevel;
    p.isExtremeMode = v.isExtremeMode;
}

int KeloCaptureFBProviderImpl::updateParameters(void* request, void* callback) {
    auto scope = create_scope_logger(__FUNCTION__);
    Request* req = static_cast<Request*>(request);
    MY_LOGD(" pRequest %p,  pCallback=%p", request, callback);
    if (!req) return 0;
    kelo::MetaGuard appGuard(req->mIMetadataApp);
    kelo::MetaGuard dynGuard(req->mIMetadataDynamic);
    const IMetadata* app = appGuard.get();

    ShotValues v;
    // Read outside the app branch, so the measured temperature is used even when the request has
    // no app metadata; 4500 remains if there is no entry.
    kelo::tryGetMetadata<MINT32>(dynGuard.get(), MTK_3A_FEATURE_AWB_CCT, v.awbShotCct);
    if (app) {
        readAppControls(app, v);
        readSensor(v);
        readFaces(app, v);
        // Fields this stage does not write carry the library's current values.
        const CameraAlgoParams* lib = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(pipelineCameraId);
        if (lib) {
            // A bytewise copy of the whole structure, which therefore has to stay plain data: a
            // member that owns memory would end up shared by two blocks.
            std::memcpy(static_cast<void*>(mParams.get()), lib, sizeof(CameraAlgoParams));
        } else {
            MY_LOGE("get_algo_params(%d) gave no block; the block keeps its last contents", pipelineCameraId);
        }
        computeWindow(app, req, v);
    }
    store(v);
    return 0;
}
