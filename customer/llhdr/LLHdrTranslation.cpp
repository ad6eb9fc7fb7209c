// The low-light HDR member's parameter translation of frame 0: the burst's
// gains, exposure, AWB, faces and sensor facts into the block.
#include <NSCam/metadata/Tags.h>

#include <cstring>

#include "keloalgo/DumpTimestamp.h"
#include "keloalgo/FaceRects.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/Saturate.h"
#include "keloalgo/SensorStatic.h"
#include "llhdr/KeloLLHDRLog.h"
#include "llhdr/LLHdrSteps.h"

using namespace NSCam;

namespace kelo {
namespace llhdr {
namespace {

struct Exposure {
    float sensorGain = 1.0f, ispGain = 1.0f, adrcGain = 1.0f;
    float luxIndex = 100.0f, expIndex = 0.0f;
    float exposureMs = 33.0f;
};

Exposure readExposure(const IMetadata* dyn, int count) {
    Exposure e;
    if (!dyn) return e;
    MINT32 v = 0;
    MINT64 t = 0;
    if (tryGetMetadata<MINT32>(dyn, MTK_3A_FEATURE_AE_SENSOR_GAIN, v)) {
        e.sensorGain = static_cast<float>(v) / 1024.0f;
        MY_LOGD("LLHDR sensorGain: %f, tempSensorGain: %ld", e.sensorGain, static_cast<long>(v));
    }
    if (tryGetMetadata<MINT32>(dyn, MTK_3A_FEATURE_AE_ISP_GAIN, v)) {
        e.ispGain = static_cast<float>(v) / 4096.0f;
        MY_LOGD("LLHDR ispGain: %f, tempIspGain: %ld", e.ispGain, static_cast<long>(v));
    }
    if (tryGetMetadata<MINT32>(dyn, MTK_3A_FEATURE_AE_LUX_INDEX, v)) {
        e.luxIndex = static_cast<float>(v);
        MY_LOGD("LLHDR luxIndex: %f", e.luxIndex);
    }
    if (tryGetMetadata<MINT32>(dyn, MTK_3A_FEATURE_AE_EXPOSURE_INDEX, v)) {
        e.expIndex = static_cast<float>(v);
        MY_LOGD("LLHDR expIndex: %f", e.expIndex);
    }
    if (tryGetMetadata<MINT32>(dyn, MTK_3A_FEATURE_ADRC_GAIN, v)) {
        e.adrcGain = static_cast<float>(v) / 1000.0f;
        MY_LOGD("LLHDR adrcGain: %f", e.adrcGain);
    }
    if (tryGetMetadata<MINT64>(dyn, ANDROID_SENSOR_EXPOSURE_TIME, t)) {
        e.exposureMs = static_cast<float>(static_cast<double>(t) / 1000000.0);
        MY_LOGD("LLHDR exposureTime: %f", e.exposureMs);
    }
    if (tryGetMetadata<MINT32>(dyn, MTK_SENSOR_SENSITIVITY, v)) MY_LOGD("LLHDR isoValue: %d", v);
    MY_LOGD("LLHDR request(%d/%d) sensorGainNormal: %f, expoTimeNormal: %f, ispGainNormal: %f", 1, count,
            e.sensorGain, e.exposureMs, e.ispGain);
    return e;
}

// R / G, B / G and 1; zeros without HAL metadata or with a green gain of 0.
void normalisedAwb(const IMetadata* hal, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    if (!hal) return;
    MINT32 r = 0, g = 0, b = 0;
    tryGetMetadata<MINT32>(hal, KELO_AWB_R_GAIN, r);
    tryGetMetadata<MINT32>(hal, KELO_AWB_G_GAIN, g);
    tryGetMetadata<MINT32>(hal, KELO_AWB_B_GAIN, b);
    MY_LOGD("LLHDR orignal awbRGain: %f, awbBGain: %f, awbGGain: %f", static_cast<float>(r), static_cast<float>(b),
            static_cast<float>(g));
    if (g == 0) {
        MY_LOGE("LLHDR AWB green gain 0: normalised AWB gains 0");
        return;
    }
    out[0] = static_cast<float>(r) / static_cast<float>(g);
    out[1] = static_cast<float>(b) / static_cast<float>(g);
    out[2] = 1.0f;
    MY_LOGD("LLHDR modify awbRGain: %f, awbBGain: %f, awbGGain: %f", out[0], out[1], out[2]);
}

_tagKeloFaceInfo halFaces(const IMetadata* hal) {
    FaceRects rects = readFaceRects(hal, MTK_FEATURE_FACE_RECTANGLES);
    MY_LOGD("LLHDR Detected Face (MTK_FEATURE_FACE_RECTANGLES)totalFaceRects : %d", rects.total);
    _tagKeloFaceInfo faces = faceInfoFrom(rects, FaceForm::Corners);
    for (int i = 0; i < faces.faceNum; ++i) {
        const __tagKeloRect& r = faces.rect[i];
        MY_LOGD("LLHDR Detected Face Rect[%zd]: (xmin, ymin, xmax, ymax) => (%d, %d, %d, %d), totalnum: %d",
                static_cast<ssize_t>(i), r.left, r.top, r.right, r.bottom, rects.total);
        MY_LOGD("LLHDR capture face[%d]: rect:(l=%d, t=%d, r=%d, b=%d)", i, r.left, r.top, r.right, r.bottom);
    }
    MY_LOGD("LLHDR capture face num %d.", faces.faceNum);
    return faces;
}

}  // namespace

AppValues readAppValues(const IMetadata* app) {
    AppValues v;
    if (!app) return v;
    DumpTimestamp ts = readDumpTimestamp(app);
    v.dumpTimestamp = ts.value;
    MY_LOGD("localtime: %s, count=%d, dumpTimestamp: %ld", ts.text, ts.count, static_cast<long>(ts.value));
    tryGetMetadata<MINT32>(app, KELO_CONTROL_CURRENTMODE, v.currentMode);
    MY_LOGD("LLHDR shot raw modeType: %d, currentMode:%d", static_cast<int>(kShotMode), v.currentMode);
    tryGetMetadata<MINT32>(app, ANDROID_JPEG_ORIENTATION, v.orientation);
    MY_LOGD("LLHDR shot raw jpeg orientation: %d", v.orientation);
    return v;
}

void writeFrameZero(CameraAlgoParams* params, const BurstFacts& facts, const AppValues& appValues,
                    const IMetadata* hal, const IMetadata* dynamic, int count) {
    const Exposure e = readExposure(dynamic, count);
    float awb[3];
    normalisedAwb(hal, awb);
    const _tagKeloFaceInfo faces = halFaces(hal);
    if (!params) return;
    params->shotMode = kShotMode;
    params->jpegOrientation = appValues.orientation;
    params->dumpTimestamp = appValues.dumpTimestamp;
    if (facts.blackLevel) std::memcpy(params->blackLevel, facts.blackLevel, sizeof(params->blackLevel));
    params->cameraId = facts.cameraId;
    params->cameraFacingShot = facts.facing;
    std::memset(params->cameraTypeShot, 0, sizeof(params->cameraTypeShot));
    if (facts.cameraType) std::memcpy(params->cameraTypeShot, facts.cameraType, kCameraTypeLen);
    std::memset(params->cameraCompositionShot, 0, sizeof(params->cameraCompositionShot));
    if (facts.cameraComposition)
        std::memcpy(params->cameraCompositionShot, facts.cameraComposition, kCameraCompositionLen);
    MY_LOGD("LLHDR cameraId:%d, cameraFacingShot:%d, cameraTypeShot:%.*s, cameraCompositionForShot:%.*s",
            params->cameraId, params->cameraFacingShot, kCameraTypeLen, params->cameraTypeShot,
            kCameraCompositionLen, params->cameraCompositionShot);
    params->faceInfo = faces;
    params->awbRGainNorm = awb[0];
    params->awbBGainNorm = awb[1];
    params->awbGGainNorm = awb[2];
    params->ispGain = e.ispGain;
    params->sensorGain = e.sensorGain;
    params->adrcGain = e.adrcGain;
    params->exposureTime = e.exposureMs;
    params->luxIndex = e.luxIndex;
    params->expIndex = e.expIndex;
    params->sensorGainShot = e.sensorGain;
    params->ispGainShot = e.ispGain;
    params->adrcGainShot = e.adrcGain;
    params->exposureTimeMs = saturateToInt32(e.exposureMs);
    params->multiFrameCount = facts.frameCount;
    params->bayerFilter = facts.bayerFilter;
    params->remosaicShot = 1;
    if (facts.shadingGain) std::memcpy(params->shadingGainTable, facts.shadingGain, sizeof(params->shadingGainTable));
}

}  // namespace llhdr
}  // namespace kelo
