// The low-light HDR member's parameter translation of frame 0: the burst's
// gains, exposure, AWB, faces and sensor facts into the block.
#include <NSCam/metadata/Tags.h>

#include <cstring>

#include "keloalgo/DumpTimestamp.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/Saturate.h"
#include "keloalgo/SensorStatic.h"
#include "llhdr/KeloLLHDRLog.h"
#include "llhdr/LLHdrSteps.h"

using namespace NSCam;

namespace kelo {
namespace llhdr {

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
                    const mf::FrameExposure& e, const float awb[3], const _tagKeloFaceInfo& faces, int count) {
    MY_LOGD("LLHDR request(%d/%d) sensorGainNormal: %f, expoTimeNormal: %f, ispGainNormal: %f", 1, count,
            e.sensorGain, e.exposureMs, e.ispGain);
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
