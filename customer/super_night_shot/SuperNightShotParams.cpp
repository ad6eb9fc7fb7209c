// The night shot's parameter translation, run before each frame's batch: the
// burst's parameters on frame 0, the two short frames' exposures later.
#include <NSCam/FDContainer.h>
#include <NSCam/metadata/Tags.h>

#include <cstring>
#include <limits>

#include "keloalgo/DumpTimestamp.h"
#include "keloalgo/FaceResult.h"
#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/Saturate.h"
#include "super_night_shot/SuperNightShotImp.h"
#include "super_night_shot/SuperNightShotLog.h"

using namespace NSCam;

namespace {

constexpr MINT64 kShotModeNight = 0x8000000;
constexpr MINT32 kDefaultOrientation = 270;

// Item 0 of a dynamic entry, 0 when the metadata or the entry is missing.
MINT32 dyn32(const IMetadata* m, MUINT32 tag) {
    MINT32 v = 0;
    kelo::tryGetMetadata<MINT32>(m, tag, v);
    return v;
}

MINT64 dynExposure(const IMetadata* m) {
    MINT64 v = 0;
    kelo::tryGetMetadata<MINT64>(m, ANDROID_SENSOR_EXPOSURE_TIME, v);
    return v;
}

// t - tolerance without leaving the int64 range.
MINT64 windowStart(MINT64 t, MINT64 tolerance) {
    if (tolerance > 0 && t < std::numeric_limits<MINT64>::min() + tolerance) return std::numeric_limits<MINT64>::min();
    if (tolerance < 0 && t > std::numeric_limits<MINT64>::max() + tolerance) return std::numeric_limits<MINT64>::max();
    return t - tolerance;
}

}  // namespace

int KeloSNSProviderImpl::updateParameters(void* request, void* callback) {
    auto* req = static_cast<Request*>(request);
    if (!req || !mParams) return android::BAD_VALUE;
    const int i = req->mRequestIndex, n = req->mRequestCount;
    MY_LOGD("SNS updateParameters request(%d/%d), pRequest %p, pCallback=%p", i + 1, n, request, callback);
    kelo::MetaGuard app(req->mIMetadataApp), hal(req->mIMetadataHal), dyn(req->mIMetadataDynamic);

    uint64_t dumpTimestamp = 0;
    MINT32 orientation = kDefaultOrientation, isRawnrCapture = 0;
    if (app.get()) {
        const kelo::DumpTimestamp ts = kelo::readDumpTimestamp(app.get());
        dumpTimestamp = ts.value;
        MY_LOGD("localtime: %s, count=%d, dumpTimestamp: %ld", ts.text, ts.count, static_cast<long>(ts.value));
        MINT32 currentmode = 0;
        kelo::tryGetMetadata<MINT32>(app.get(), KELO_CONTROL_CURRENTMODE, currentmode);
        MY_LOGD("shot raw modeType: %d, currentMode:%d", static_cast<int>(kShotModeNight), currentmode);
        kelo::tryGetMetadata<MINT32>(app.get(), ANDROID_JPEG_ORIENTATION, orientation);
        MY_LOGD("shot raw jpeg orientation: %d", orientation);
        kelo::tryGetMetadata<MINT32>(app.get(), KELO_CONTROL_RAWNR_CAPTURE, isRawnrCapture);
        MY_LOGD("SNS isRawnrCapture: %d", isRawnrCapture);
    }
    mParams->isRawnrCapture = isRawnrCapture;

    const int firstShort = mbUseFrontGrab ? 8 : 5, secondShort = mbUseFrontGrab ? 10 : 7;
    if (i == 0)
        writeBurstParameters(hal.get(), dyn.get(), i, n, orientation, dumpTimestamp);
    else if (i + 1 == firstShort)
        readShortFrame(dyn.get(), i, n, false);
    else if (i + 1 == secondShort)
        readShortFrame(dyn.get(), i, n, true);
    return android::OK;
}

void KeloSNSProviderImpl::readShortFrame(const IMetadata* dyn, int i, int n, bool second) {
    const MINT32 tempSensorGain = dyn32(dyn, MTK_3A_FEATURE_AE_SENSOR_GAIN);
    const MINT64 tempExposure = dynExposure(dyn);
    const float sensorGain = static_cast<float>(tempSensorGain) / 1024.f;
    const float expoTime = static_cast<float>(static_cast<double>(tempExposure) / 1000000.0);
    if (!second) {
        const MINT32 tempIspGain = dyn32(dyn, MTK_3A_FEATURE_AE_ISP_GAIN);
        const float ispGain = static_cast<float>(tempIspGain) / 4096.f;
        MY_LOGD("SNS sensorGainShort: %f, tempSensorGainShort: %ld", static_cast<double>(sensorGain),
                static_cast<long>(tempSensorGain));
        MY_LOGD("SNS ispGainShort: %f, tempIspGainShort: %ld", static_cast<double>(ispGain),
                static_cast<long>(tempIspGain));
        MY_LOGD("SNS expoTimeShort: %f, tempExposureTimeShort: %ld", static_cast<double>(expoTime),
                static_cast<long>(tempExposure));
        MY_LOGD("SNS request(%d/%d) sensorGainShort: %f, expoTimeShort: %f, ispGainShort: %f", i + 1, n,
                static_cast<double>(sensorGain), static_cast<double>(expoTime), static_cast<double>(ispGain));
        mParams->ispGainShort = ispGain;
        mParams->sensorGainShort = sensorGain;
        mParams->expoTimeShort = expoTime;
        supernsExpoInfoForCpu[0] = expoTime * 1000000.f;
        supernsExpoInfoForCpu[1] = sensorGain;
        return;
    }
    MY_LOGD("SNS sensorGainSenondShort: %f, tempSensorGainSenondShort: %ld", static_cast<double>(sensorGain),
            static_cast<long>(tempSensorGain));
    MY_LOGD("SNS expoTimeShort: %f, tempExposureTimeSenondShort: %ld", static_cast<double>(expoTime),
            static_cast<long>(tempExposure));
    supernsExpoInfoForCpu[2] = expoTime * 1000000.f;
    supernsExpoInfoForCpu[3] = sensorGain;
    MY_LOGD("SNS request(%d/%d) supernsExpoInfoForCpu: %f, %f, %f, %f", i + 1, n,
            static_cast<double>(supernsExpoInfoForCpu[0]), static_cast<double>(supernsExpoInfoForCpu[1]),
            static_cast<double>(supernsExpoInfoForCpu[2]), static_cast<double>(supernsExpoInfoForCpu[3]));
    std::memcpy(mParams->supernsExpoInfoForCpu, supernsExpoInfoForCpu, sizeof(supernsExpoInfoForCpu));
}

void KeloSNSProviderImpl::writeBurstParameters(const IMetadata* hal, const IMetadata* dyn, int i, int n,
                                               int32_t orientation, uint64_t dumpTimestamp) {
    // 3A values of the frame.
    float sensorGain = 1.f, ispGain = 1.f, adrcGain = 1.f, expIndex = 0.f, luxIndex = 100.f, exposureTime = 33.f;
    if (dyn) {
        const MINT32 tempSensorGain = dyn32(dyn, MTK_3A_FEATURE_AE_SENSOR_GAIN);
        sensorGain = static_cast<float>(tempSensorGain) / 1024.f;
        MY_LOGD("SNS sensorGain: %f, tempSensorGain: %ld", static_cast<double>(sensorGain),
                static_cast<long>(tempSensorGain));
        const MINT32 tempIspGain = dyn32(dyn, MTK_3A_FEATURE_AE_ISP_GAIN);
        ispGain = static_cast<float>(tempIspGain) / 4096.f;
        MY_LOGD("SNS ispGain: %f, tempIspGain: %ld", static_cast<double>(ispGain), static_cast<long>(tempIspGain));
        luxIndex = static_cast<float>(dyn32(dyn, MTK_3A_FEATURE_AE_LUX_INDEX));
        MY_LOGD("SNS luxIndex: %f", static_cast<double>(luxIndex));
        expIndex = static_cast<float>(dyn32(dyn, MTK_3A_FEATURE_AE_EXPOSURE_INDEX));
        MY_LOGD("SNS expIndex: %f", static_cast<double>(expIndex));
        adrcGain = static_cast<float>(dyn32(dyn, MTK_3A_FEATURE_ADRC_GAIN)) / 1000.f;
        MY_LOGD("SNS adrcGain: %f", static_cast<double>(adrcGain));
        exposureTime = static_cast<float>(static_cast<double>(dynExposure(dyn)) / 1000000.0);
        MY_LOGD("SNS exposureTime: %f", static_cast<double>(exposureTime));
        MY_LOGD("SNS isoValue: %d", dyn32(dyn, MTK_SENSOR_SENSITIVITY));
        MY_LOGD("SNS request(%d/%d) sensorGainNormal: %f, expoTimeNormal: %f, ispGainNormal: %f", i + 1, n,
                static_cast<double>(sensorGain), static_cast<double>(exposureTime), static_cast<double>(ispGain));
    }

    // AWB and the faces of the burst's window.
    float awbR = 0.f, awbB = 0.f, awbG = 0.f;
    _tagKeloFaceInfo faces;
    std::memset(&faces, 0, sizeof(faces));
    if (hal) {
        const MINT32 r = dyn32(hal, KELO_AWB_R_GAIN), g = dyn32(hal, KELO_AWB_G_GAIN), b = dyn32(hal, KELO_AWB_B_GAIN);
        MY_LOGD("SNS orignal awbRGain: %f, awbBGain: %f, awbGGain: %f", static_cast<double>(r),
                static_cast<double>(b), static_cast<double>(g));
        if (g != 0) {
            awbR = static_cast<float>(r) / static_cast<float>(g);
            awbB = static_cast<float>(b) / static_cast<float>(g);
            awbG = 1.f;
        } else {
            MY_LOGE("SNS AWB green gain is 0: the normalised gains are 0");
        }
        MY_LOGD("SNS modify awbRGain: %f, awbBGain: %f, awbGGain: %f", static_cast<double>(awbR),
                static_cast<double>(awbB), static_cast<double>(awbG));

        android::sp<IFDContainer> fd =
            IFDContainer::createInstance("SuperNightShotProvider", IFDContainer::eFDContainer_Opt_Read);
        MINT64 t = 0;
        if (!kelo::tryGetMetadata<MINT64>(hal, MTK_P1NODE_FRAME_TIMESTAMP, t)) {
            MY_LOGE("SNS Cant get p1 timestamp meta.");
            t = 0;
        }
        if (fd.get()) {
            std::vector<MTKFDContainerInfo*> window = fd->queryLock(windowStart(t, mFdTolerance), t);
            if (!window.empty() && window.back()) {
                const MTKFDContainerInfo& newest = *window.back();
                MY_LOGD("SNS fdChunk FD num:%d, MAX_FACES: %d", kelo::faceCountRaw(newest), KELO_MAX_FACES);
                faces.faceNum = kelo::faceCount(newest);
                for (int k = 0; k < faces.faceNum; ++k) {
                    faces.rect[k] = kelo::faceRect(newest, k);
                    MY_LOGD("SNS capture face[%d]: rect:(l=%d, t=%d, r=%d, b=%d)", k, faces.rect[k].left,
                            faces.rect[k].top, faces.rect[k].right, faces.rect[k].bottom);
                }
                MY_LOGD("SNS capture face num %d.", faces.faceNum);
            }
            fd->queryUnlock(window);
        }
    }

    CameraAlgoParams& p = *mParams;
    p.shotMode = kShotModeNight;
    p.jpegOrientation = orientation;
    p.dumpTimestamp = dumpTimestamp;
    std::memcpy(p.blackLevel, mBlackLevel, sizeof(p.blackLevel));
    p.cameraId = mOpenId;
    p.cameraFacingShot = cameraFacingShot;
    static_assert(sizeof(p.cameraTypeShot) == sizeof(cameraTypeShot), "16-byte camera type");
    static_assert(sizeof(p.cameraCompositionShot) == sizeof(cameraCompositionShot), "65-byte composition");
    std::memcpy(p.cameraTypeShot, cameraTypeShot, sizeof(p.cameraTypeShot));
    std::memcpy(p.cameraCompositionShot, cameraCompositionShot, sizeof(p.cameraCompositionShot));
    MY_LOGD("SNS cameraId:%d, cameraFacingShot:%d, cameraTypeShot:%.*s, cameraCompositionForShot:%.*s", p.cameraId,
            p.cameraFacingShot, static_cast<int>(sizeof(cameraTypeShot)), cameraTypeShot,
            static_cast<int>(sizeof(cameraCompositionShot)), cameraCompositionShot);
    p.faceInfo = faces;
    std::memset(p.nightShotReserved, 0, sizeof(p.nightShotReserved));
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
    p.exposureTimeMs = kelo::saturateToInt32(exposureTime);
    p.multiFrameCount = mFrameCount;
    p.bayerFilter = bayerFilter;
    p.remosaicShot = 1;
    static_assert(sizeof(p.shadingGainTable) == sizeof(mShadingGain), "3536-byte shading table");
    std::memcpy(p.shadingGainTable, mShadingGain, sizeof(p.shadingGainTable));
}
