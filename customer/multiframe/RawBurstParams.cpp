// Frame 0's block fields of the raw members (night shot, low-light HDR): the
// burst's 3A values, AWB, faces and facts. Lines carry the member's word.
#include <NSCam/metadata/Tags.h>

#include <cstring>

#include "keloalgo/AwbGains.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/Saturate.h"
#include "multiframe/BurstProvider.h"

#include "multiframe/BurstLog.h"

using namespace NSCam;

namespace kelo {
namespace mf {
namespace {

// Item 0 of an entry, 0 when the metadata or the entry is missing.
MINT32 item32(const IMetadata* m, MUINT32 tag) {
    MINT32 v = 0;
    tryGetMetadata<MINT32>(m, tag, v);
    return v;
}

MINT64 exposureNs(const IMetadata* m) {
    MINT64 v = 0;
    tryGetMetadata<MINT64>(m, ANDROID_SENSOR_EXPOSURE_TIME, v);
    return v;
}

}  // namespace

void BurstProvider::writeRawFrameZero(const RawFrameZero& z, const IMetadata* hal, const IMetadata* dyn) {
    if (!mParams) return;
    const char* T = mTraits.text;
    // 3A values of the frame.
    float sensorGain = 1.f, ispGain = 1.f, adrcGain = 1.f, expIndex = 0.f, luxIndex = 100.f, exposureTime = 33.f;
    if (dyn) {
        const MINT32 tempSensorGain = item32(dyn, MTK_3A_FEATURE_AE_SENSOR_GAIN);
        sensorGain = static_cast<float>(tempSensorGain) / 1024.f;
        MY_LOGD_AS("updateParameters", "%s sensorGain: %f, tempSensorGain: %ld", T, static_cast<double>(sensorGain),
                static_cast<long>(tempSensorGain));
        const MINT32 tempIspGain = item32(dyn, MTK_3A_FEATURE_AE_ISP_GAIN);
        ispGain = static_cast<float>(tempIspGain) / 4096.f;
        MY_LOGD_AS("updateParameters", "%s ispGain: %f, tempIspGain: %ld", T, static_cast<double>(ispGain), static_cast<long>(tempIspGain));
        luxIndex = static_cast<float>(item32(dyn, MTK_3A_FEATURE_AE_LUX_INDEX));
        MY_LOGD_AS("updateParameters", "%s luxIndex: %f", T, static_cast<double>(luxIndex));
        expIndex = static_cast<float>(item32(dyn, MTK_3A_FEATURE_AE_EXPOSURE_INDEX));
        MY_LOGD_AS("updateParameters", "%s expIndex: %f", T, static_cast<double>(expIndex));
        adrcGain = static_cast<float>(item32(dyn, MTK_3A_FEATURE_ADRC_GAIN)) / 1000.f;
        MY_LOGD_AS("updateParameters", "%s adrcGain: %f", T, static_cast<double>(adrcGain));
        exposureTime = static_cast<float>(static_cast<double>(exposureNs(dyn)) / 1000000.0);
        MY_LOGD_AS("updateParameters", "%s exposureTime: %f", T, static_cast<double>(exposureTime));
        MY_LOGD_AS("updateParameters", "%s isoValue: %d", T, item32(dyn, MTK_SENSOR_SENSITIVITY));
        MY_LOGD_AS("updateParameters", "%s request(%d/%d) sensorGainNormal: %f, expoTimeNormal: %f, ispGainNormal: %f", T, z.index + 1,
                z.count, static_cast<double>(sensorGain), static_cast<double>(exposureTime),
                static_cast<double>(ispGain));
    }

    // AWB, normalised to green.
    float awbR = 0.f, awbB = 0.f, awbG = 0.f;
    if (hal) {
        const kelo::AwbGains awb = kelo::readAwbGains(hal);
        MY_LOGD_AS("updateParameters", "%s orignal awbRGain: %f, awbBGain: %f, awbGGain: %f", T, static_cast<double>(awb.r),
                static_cast<double>(awb.b), static_cast<double>(awb.g));
        if (awb.greenZero) MY_LOGE_AS("updateParameters", "%s AWB green gain is 0: the normalised gains are 0", T);
        awbR = awb.rNorm;
        awbB = awb.bNorm;
        awbG = awb.gNorm;
        MY_LOGD_AS("updateParameters", "%s modify awbRGain: %f, awbBGain: %f, awbGGain: %f", T, static_cast<double>(awbR),
                static_cast<double>(awbB), static_cast<double>(awbG));
    }

    CameraAlgoParams& p = *mParams;
    p.shotMode = z.shotMode;
    p.jpegOrientation = z.orientation;
    p.dumpTimestamp = z.dumpTimestamp;
    std::memcpy(p.blackLevel, mBlackLevel, sizeof(p.blackLevel));
    p.cameraId = mOpenId;
    p.cameraFacingShot = cameraFacingShot;
    static_assert(sizeof(p.cameraTypeShot) == sizeof(cameraTypeShot), "16-byte camera type");
    static_assert(sizeof(p.cameraCompositionShot) == sizeof(cameraCompositionShot), "65-byte composition");
    std::memcpy(p.cameraTypeShot, cameraTypeShot, sizeof(p.cameraTypeShot));
    std::memcpy(p.cameraCompositionShot, cameraCompositionShot, sizeof(p.cameraCompositionShot));
    MY_LOGD_AS("updateParameters", "%s cameraId:%d, cameraFacingShot:%d, cameraTypeShot:%.*s, cameraCompositionForShot:%.*s", T, p.cameraId,
            p.cameraFacingShot, static_cast<int>(sizeof(cameraTypeShot)), cameraTypeShot,
            static_cast<int>(sizeof(cameraCompositionShot)), cameraCompositionShot);
    p.faceInfo = z.faces;
    p.awbRGainNorm = awbR;
    p.awbBGainNorm = awbB;
    p.awbGGainNorm = awbG;
    p.ispGain = ispGain;
    p.sensorGain = sensorGain;
    p.adrcGain = adrcGain;
    p.exposureTime = exposureTime;
    p.luxIndex = luxIndex;
    p.expIndex = expIndex;
    p.sensorGainShot = sensorGain;
    p.ispGainShot = ispGain;
    p.adrcGainShot = adrcGain;
    p.exposureTimeMs = saturateToInt32(exposureTime);
    p.multiFrameCount = mFrameCount;
    p.bayerFilter = bayerFilter;
    p.remosaicShot = 1;
    static_assert(sizeof(p.shadingGainTable) == sizeof(mShadingGain), "3536-byte shading table");
    std::memcpy(p.shadingGainTable, mShadingGain, sizeof(p.shadingGainTable));
}

}  // namespace mf
}  // namespace kelo
