#include "cp_depth/TPDepthParams.h"

#include <NSCam/metadata/Tags.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "cp_depth/TPDepthLog.h"
#include "keloalgo/FaceRects.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/Saturate.h"
#include "keloalgo/SensorStatic.h"
#include "kelo3rd/keloalgointerfacefuncs.h"

using namespace NSCam;

namespace kelo {
namespace depth {
namespace {

// Everything the stage writes, gathered before the block is touched.
struct DepthShot {
    // The initialisers in this record double as the values the library gets when a tag is absent.
    MINT32 portraitStyleShot = 0;
    MINT32 styleShotParams = 0;
    MINT32 genderShotType = 0;
    MINT32 beautyShotState = 0;
    MINT32 portraitShotState = 0;
    MINT32 currentmode = 0;
    MINT32 bokehFacula = 0;
    MINT32 engineerMode = 0;
    // Unlike the other numbers here it does not start at zero: a capture without
    // ANDROID_JPEG_ORIENTATION is treated as rotated by 270 degrees.
    MINT32 jpegOrientation = 270;
    MINT32 cameraFacingShot = 0;
    char cameraTypeShot[kCameraTypeLen] = {};
    char cameraCompositionShot[kCameraCompositionLen] = {};
    _tagKeloFaceInfo faceInfo{};
    __tagKeloRect aeRoi{};
    __tagKeloRect afRoi{};
    MFLOAT shotTotalGain = 0.0f;
    MINT64 shotExposureMs = 0;
    MINT32 awbShotCct = 0;
    MINT32 dofLevel = 0;
    // Read for the log; writeBlock() copies the AF status but not this mode.
    MUINT8 afMode = 0;
    MUINT8 afStatus = 0;
    MINT64 modeType = 0;
};

// The HAL's sensor and ISP gains are fixed point: 1024 and 4096 are 1x.
constexpr MFLOAT kSensorGainUnit = 1024.0f;
constexpr MFLOAT kIspGainUnit = 4096.0f;

void readApp(const IMetadata* app, DepthShot& s) {
    tryGetMetadata<MINT32>(app, KELO_CONTROL_PORTRAIT_STYLE, s.portraitStyleShot);
    MY_LOGD("dualshot portraitStyleShot: %d", s.portraitStyleShot);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_STYLE_PARAMS, s.styleShotParams);
    MY_LOGD("dualshot styleShotParams: %d", s.styleShotParams);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_GENDER_TYPE, s.genderShotType);
    MY_LOGD("dualshot genderShotType: %d", s.genderShotType);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_BEAUTY_STATE, s.beautyShotState);
    MY_LOGD("dualshot beautyShotState: %d", s.beautyShotState);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_PORTRAIT_STATE, s.portraitShotState);
    MY_LOGD("dualshot portraitShotState: %d", s.portraitShotState);
    // This value and engineerMode are not copied to the block themselves. They are the two inputs
    // of depthModeType(), whose result is stored as shotMode.
    tryGetMetadata<MINT32>(app, KELO_CONTROL_CURRENTMODE, s.currentmode);
    MY_LOGD("dualshot currentmode: %d", s.currentmode);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_BOKEH_FACULA, s.bokehFacula);
    MY_LOGD("dualshot bokeh_facula: %d", s.bokehFacula);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_ENGINEER_MODE, s.engineerMode);
    MY_LOGD("dualshot engineerMode: %d", s.engineerMode);
    tryGetMetadata<MINT32>(app, ANDROID_JPEG_ORIENTATION, s.jpegOrientation);
    MY_LOGD("dualshot jpegRotation: %d", s.jpegOrientation);
}

// Each group of static values is optional and handled by itself. Without a provider or a facing,
// pipelineCameraId keeps the value it came in with, so the capture goes on with the block of that
// index.
void readStatic(MINT32 deviceId, DepthShot& s, MINT32& pipelineCameraId) {
    const SensorStatic st = readDeviceStatic(deviceId);
    if (!st.hasProvider) {
        MY_LOGE("dualshot pMetadataProvider.get() == NULL, mLogicDeviceId: %d", deviceId);
        return;
    }
    if (!st.hasFacing) {
        MY_LOGE("dualshot !no static info: MTK_SENSOR_INFO_FACING(ANDROID_LENS_FACING), mLogicDeviceId: %d", deviceId);
    } else {
        MY_LOGD("dualshot cameraFacingShot : %d, mLogicDeviceId: %d", st.facing, deviceId);
        s.cameraFacingShot = st.facing;
        pipelineCameraId = pipelineCameraIdForFacing(st.facing);
    }
    if (st.hasType) {
        // Copied as a fixed-length field, not as a C string. A value that fills the field has no
        // terminator, which is why the log limits it with strnlen().
        std::memcpy(s.cameraTypeShot, st.type, sizeof(s.cameraTypeShot));
        MY_LOGD("dualshot cameraTypeShot: %.*s, count=%d", static_cast<int>(strnlen(st.type, kCameraTypeLen)), st.type,
                st.typeCount);
    } else {
        MY_LOGE("dualshot cameraTypeShot !no static info: COM_KELO_CHI_OVERRIDE_CAMERATYPE");
    }
    if (st.hasComposition) {
        std::memcpy(s.cameraCompositionShot, st.composition, sizeof(s.cameraCompositionShot));
        MY_LOGD("dualshot cameraCompositionShot: %.*s, count=%d",
                static_cast<int>(strnlen(st.composition, kCameraCompositionLen)), st.composition,
                st.compositionCount);
    } else {
        MY_LOGE("dualshot cameraCompositionShot !no static info: KELO_CAMERA_COMPOSITION");
    }
}

void readFaces(const IMetadata* app, const ZoomCorrection& zoom, DepthShot& s) {
    const FaceRects rects = readFaceRects(app, MTK_STATISTICS_FACE_RECTANGLES);
    MY_LOGD("dualshot Detected Face (MTK_STATISTICS_FACE_RECTANGLES)totalFaceRects : %d", rects.total);
    // The loop runs to count, the rectangles actually held in items, while total is just logged.
    // faceNum starts at 0 and so ends equal to count.
    for (int i = 0; i < rects.count; ++i) {
        __tagKeloRect r = faceRectFrom(rects.items[i], FaceForm::Corners);
        MY_LOGD("dualshot Detected Face Rect[%zd]: (xmin, ymin, xmax, ymax) => (%d, %d, %d, %d), totalnum: %d "
                "platformZoomRatio %f",
                static_cast<ssize_t>(i), r.left, r.top, r.right, r.bottom, i + 1, static_cast<double>(zoom.ratio));
        // Corrected after the first log and before storing, so the log shows the face both as
        // reported and as the library will see it.
        zoom.apply(r);
        s.faceInfo.rect[i] = r;
        ++s.faceInfo.faceNum;
        MY_LOGD("dualshot capture face[%d]: rect:(l=%d, t=%d, r=%d, b=%d)", i, r.left, r.top, r.right, r.bottom);
    }
}

// The region's corners (xmin, ymin, xmax, ymax), as every reader of the tag
// takes them; at most four items are read and missing ones count 0.
void readAeRegion(const IMetadata* app, DepthShot& s) {
    IMetadata::IEntry e = app ? app->entryFor(ANDROID_CONTROL_AE_REGIONS) : IMetadata::IEntry();
    // An entry of another type counts as empty, so itemAt<MINT32>() is never used on it. For
    // example, {100, 200, 300, 400, 1} gives the region (100, 200, 300, 400) with the fifth item
    // ignored, and {100, 200} gives (100, 200, 0, 0). No zoom correction is applied to this
    // region.
    const size_t count = e.type() == TYPE_MINT32 ? e.count() : 0;
    MY_LOGD("dualshot android aeregions Paramters Count : %d", static_cast<int>(count));
    MINT32 v[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4 && i < count; ++i) v[i] = e.itemAt<MINT32>(i);
    s.aeRoi = __tagKeloRect{v[0], v[1], v[2], v[3]};
    MY_LOGD("dualshot Get ANDROID_CONTROL_AE_REGIONS, aeTopLeftX:%d, aeTopLeftY: %d, aeBottomRightX:%d, "
            "aeBottomRightY:%d",
            v[0], v[1], v[2], v[3]);
}

void read3A(const IMetadata* dyn, DepthShot& s) {
    MINT32 sensorGain = 0, ispGain = 0;
    MINT64 exposureNs = 0;
    tryGetMetadata<MINT32>(dyn, MTK_3A_FEATURE_AE_SENSOR_GAIN, sensorGain);
    tryGetMetadata<MINT32>(dyn, MTK_3A_FEATURE_AE_ISP_GAIN, ispGain);
    tryGetMetadata<MINT64>(dyn, ANDROID_SENSOR_EXPOSURE_TIME, exposureNs);
    tryGetMetadata<MINT32>(dyn, MTK_3A_FEATURE_AWB_CCT, s.awbShotCct);
    // Converts each fixed-point gain to a factor and multiplies them: a sensor gain of 2048 and an
    // ISP gain of 8192 give 2.0 * 2.0 = 4.0. If either tag is missing, its 0 makes the total 0.
    s.shotTotalGain = (static_cast<MFLOAT>(sensorGain) / kSensorGainUnit) * (static_cast<MFLOAT>(ispGain) / kIspGainUnit);
    // Nanoseconds to whole milliseconds, cut off and not rounded: 33333333 becomes 33, and an
    // exposure shorter than 1 ms becomes 0.
    s.shotExposureMs = static_cast<MINT64>(static_cast<MINT32>(exposureNs / 1000000));
    MY_LOGD("dualshot awbShotCct: %d", s.awbShotCct);
}

// A missing level is worth a warning but does not stop the capture; 0 is used. writeBlock() stores
// the result in two fields.
MINT32 tryGetDoFLevel(const IMetadata* dyn) {
    MINT32 v = 0;
    if (!tryGetMetadata<MINT32>(dyn, MTK_STEREO_FEATURE_DOF_LEVEL, v))
        MY_LOGW("failed to get metadata tag:0x%x(%s), and set as default value:%d", MTK_STEREO_FEATURE_DOF_LEVEL,
                "MTK_STEREO_FEATURE_DOF_LEVEL", v);
    return v;
}

MUINT8 tryGetAFMode(const IMetadata* dyn) {
    MUINT8 v = 0;
    if (!tryGetMetadata<MUINT8>(dyn, MTK_CONTROL_AF_MODE, v))
        MY_LOGW("failed to get metadata tag:0x%x(%s), and set as default value:%d", MTK_CONTROL_AF_MODE,
                "MTK_CONTROL_AF_MODE", v);
    return v;
}

MUINT8 tryGetAFStatus(const IMetadata* dyn) {
    MUINT8 v = 0;
    if (!tryGetMetadata<MUINT8>(dyn, MTK_CONTROL_AF_STATE, v))
        MY_LOGW("failed to get metadata, tag:0x%x(%s), and set as default value:%u", MTK_CONTROL_AF_STATE,
                "MTK_CONTROL_AF_STATE", v);
    return v;
}

// [type, count, then five numbers per region: left, top, right, bottom, one
// more]; the last of one or two regions is used. Items the entry lacks read 0.
__tagKeloRect tryGetAFRoi(const IMetadata* dyn) {
    IMetadata::IEntry e = dyn ? dyn->entryFor(MTK_3A_FEATURE_AF_ROI) : IMetadata::IEntry();
    const size_t count = e.type() == TYPE_MINT32 ? e.count() : 0;
    if (count == 0) {
        MY_LOGW("failed to get metadata, tag:0x%x(%s), and set as default value:(%d, %d, %d, %d)",
                MTK_3A_FEATURE_AF_ROI, "MTK_3A_FEATURE_AF_ROI", 0, 0, 0, 0);
        return __tagKeloRect{0, 0, 0, 0};
    }
    // Reads past the end give 0, so an entry that announces more regions than it carries cannot
    // cause an access outside it.
    auto item = [&](size_t i) { return i < count ? e.itemAt<MINT32>(i) : 0; };
    const MINT32 type = item(0), regions = item(1);
    if (regions != 1 && regions != 2) {
        MY_LOGW("invalid afROINum:%d, and set as default", regions);
        return __tagKeloRect{0, 0, 0, 0};
    }
    // The regions start after the two header items and take five items each, so the second begins
    // at 2 + 5 = 7. With {0, 2, 10, 20, 30, 40, 0, 50, 60, 70, 80, 0} the result is (50, 60, 70,
    // 80).
    const size_t b = regions == 1 ? 2 : 7;
    __tagKeloRect r{item(b), item(b + 1), item(b + 2), item(b + 3)};
    MY_LOGD("af roi, info:[t:%d, n:%d, vs:%d, tlx:%d, tly:%d, brx:%d, bry:%d]", type, regions, static_cast<int>(b),
            r.left, r.top, r.right, r.bottom);
    return r;
}

// Overwrites just the capture's fields. The zoom ratio and active array size that the correction
// was based on are left as they were. A value newly added to DepthShot reaches the library only if
// it is also copied here.
void writeBlock(const DepthShot& s, MINT32 pipelineCameraId, CameraAlgoParams& b) {
    b.afStatus = s.afStatus;
    b.awbShotCct = s.awbShotCct;
    b.cameraFacingShot = s.cameraFacingShot;
    // The length is that of the destination, so the record's array must never be shorter than the
    // block's field. The same holds for the composition copy below.
    std::memcpy(b.cameraTypeShot, s.cameraTypeShot, sizeof(b.cameraTypeShot));
    std::memcpy(b.cameraCompositionShot, s.cameraCompositionShot, sizeof(b.cameraCompositionShot));
    b.jpegOrientation = s.jpegOrientation;
    b.faceInfo = s.faceInfo;
    b.portraitShotState = s.portraitShotState;
    b.styleShotParams = s.styleShotParams;
    b.genderShotType = s.genderShotType;
    b.beautyShotState = s.beautyShotState;
    b.afRoi = s.afRoi;
    // Only element 1 is set for the capture; element 0 keeps its content.
    b.aeRoi[1] = s.aeRoi;
    // The single DoF level of the capture fills both this field and shotRefocusLevel.
    b.prvBokehLevel = s.dofLevel;
    b.shotRefocusLevel = s.dofLevel;
    b.portraitStyleShot = s.portraitStyleShot;
    b.shotMode = s.modeType;
    b.distortionFlag = 0;
    b.shotTotalGain = s.shotTotalGain;
    b.shotExposureMs = s.shotExposureMs;
    b.bokeh_facula = s.bokehFacula;
    b.pipelineCameraIdShot = pipelineCameraId;
}

}  // namespace

void ZoomCorrection::apply(MINT32& x, MINT32& y) const {
    // Written as a negated comparison so that a NaN ratio also returns here, and so that the
    // divisions below never see zero.
    if (!(ratio > 1.0f)) return;
    // With ratio 2 and halfWidth 2000, x = 1000 becomes (1000 - 2000) / 2 + 2000 = 1500, while x =
    // 2000 stays put. The operands are converted before the subtraction, so extreme coordinates
    // cannot overflow an integer.
    x = saturateToInt32((static_cast<MFLOAT>(x) - static_cast<MFLOAT>(halfWidth)) / ratio +
                        static_cast<MFLOAT>(halfWidth));
    y = saturateToInt32((static_cast<MFLOAT>(y) - static_cast<MFLOAT>(halfHeight)) / ratio +
                        static_cast<MFLOAT>(halfHeight));
}

// The order of the tests decides when several bits are set: e = 0x3 gives 0x100000, because bit 1
// is tested before bit 0, and e = 0x80 with c = 0x20 gives 0x4000000, because engineer bits come
// before currentmode. The results all fit in 32 bits, so the narrowing cast in the caller's log
// loses nothing.
MINT64 depthModeType(MINT32 e, MINT32 c) {
    if (e & 0x2) return 0x100000;
    if (e & 0x4) return 0x200000;
    if (e & 0x1) return 0x400000;
    if (e & 0x80) return 0x4000000;
    if (c & 0x20) return 0x40000000;
    return 0;
}

CameraAlgoParams* translateDepthShot(const IMetadata* app, const IMetadata* dyn, MINT32 deviceId,
                                     MINT32& pipelineCameraId) {
    DepthShot s;
    readApp(app, s);
    readStatic(deviceId, s, pipelineCameraId);

    // The depth writes the library's own block in place; the preview
    // providers write their fields into the same block every frame.
    CameraAlgoParams* block = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(pipelineCameraId);
    // Nothing has been written to any block at this point, but pipelineCameraId may already have
    // been changed by readStatic().
    if (!block) {
        MY_LOGE("no algorithm block for index %d", pipelineCameraId);
        return nullptr;
    }
    // Copies the ratio once, so the faces and the AF region of one capture are corrected alike
    // even if the block changes in the meantime. The halves are integer divisions: a width of 4001
    // gives 2000.
    ZoomCorrection zoom{block->platformZoomRatio, block->activeArraySize[0] / 2, block->activeArraySize[1] / 2};

    readFaces(app, zoom, s);
    readAeRegion(app, s);
    read3A(dyn, s);
    s.dofLevel = tryGetDoFLevel(dyn);
    s.afMode = tryGetAFMode(dyn);
    s.afStatus = tryGetAFStatus(dyn);
    s.afRoi = tryGetAFRoi(dyn);
    MY_LOGD("dualshot get AF info, prvBokehLevel:%d, afMode:%u, afStatus:%u, afRoi:(%d, %d, %d, %d)", s.dofLevel,
            s.afMode, s.afStatus, s.afRoi.left, s.afRoi.top,
            static_cast<int>(static_cast<int64_t>(s.afRoi.right) - s.afRoi.left),
            static_cast<int>(static_cast<int64_t>(s.afRoi.bottom) - s.afRoi.top));
    // Done after the line above has logged the region as reported; the next log shows the
    // corrected corners.
    zoom.apply(s.afRoi);
    MY_LOGD("dualshot afRegions: (left:%d  top:%d  right:%d bottom:%d)", s.afRoi.left, s.afRoi.top, s.afRoi.right,
            s.afRoi.bottom);

    MY_LOGD("dualshot %s: BEFORE engineerMode = %d , currentmode = %d", __FUNCTION__, s.engineerMode, s.currentmode);
    // Needs the app controls alone, so it could run at any point after readApp() and before
    // writeBlock().
    s.modeType = depthModeType(s.engineerMode, s.currentmode);
    MY_LOGD("dualshot %s: AFTER engineerMode = %d , modeType = %d", __FUNCTION__, s.engineerMode,
            static_cast<int>(s.modeType));

    writeBlock(s, pipelineCameraId, *block);
    MY_LOGD(" dualpreview Get AF ROI algoParams.shotRefocusLevel:%d", block->shotRefocusLevel);
    // The pointer still belongs to the library. The caller in the provider just tests it for null
    // and must not free it.
    return block;
}

}  // namespace depth
}  // namespace kelo
