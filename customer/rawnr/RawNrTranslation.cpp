// The raw NR parameter translation, the same on every frame: the library's
// block refreshed, then the frame's sensor facts, app values, 3A values, AWB
// and faces written over it, so the block the algorithm gets on the frame
// that completes the burst carries that frame's values.
#include <NSCam/metadata/Tags.h>

#include <cstring>

#include "keloalgo/DumpTimestamp.h"
#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/Saturate.h"
#include "rawnr/KeloRAWNRImp.h"
#include "rawnr/KeloRAWNRLog.h"

using namespace NSCam;

int KeloRAWNRProviderImp::updateParameters(void* request, void* callback) {
    auto* req = static_cast<Request*>(request);
    if (!req || !mParams) return android::BAD_VALUE;
    const int i = req->mRequestIndex, n = req->mRequestCount;
    MY_LOGD("RAWNR mRequestIndex %d, mRequestCount %d, pRequest %p, pCallback=%p", i, n, request, callback);
    kelo::MetaGuard app(req->mIMetadataApp), hal(req->mIMetadataHal), dyn(req->mIMetadataDynamic);
    // The frame's own reading: nothing of an earlier frame's texts or facing stays.
    std::memset(cameraTypeShot, 0, sizeof(cameraTypeShot));
    std::memset(cameraCompositionShot, 0, sizeof(cameraCompositionShot));
    cameraFacingShot = 0;
    const kelo::SensorStatic st = kelo::readSensorStatic(mOpenId);
    if (!st.hasProvider) {
        MY_LOGE("RAWNR pMetadataProvider.get() == NULL, mOpenId: %d", mOpenId);
    } else {
        if (st.hasColorFilter) {
            bayerFilter = st.colorFilter;
            MY_LOGD("RAWNR bayerFilter : %s(%d)", bayerFilterTypeToStr(bayerFilter), bayerFilter);
        } else {
            MY_LOGE("RAWNR !no static info: MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT("
                    "ANDROID_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT)");
        }
        readSensorTexts(st);
    }

    const CameraAlgoParams* lib = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(pipelineCameraId);
    if (lib)
        std::memcpy(static_cast<void*>(mParams), lib, sizeof(CameraAlgoParams));
    else
        MY_LOGE("RAWNR no parameter block of instance %d: the block keeps its values", pipelineCameraId);

    MUINT64 dumpTimestamp = 0;
    MINT32 orientation = 270, isRawnrCapture = 0;
    if (app.get()) {
        const kelo::DumpTimestamp ts = kelo::readDumpTimestamp(app.get());
        dumpTimestamp = ts.value;
        MY_LOGD("localtime: %s, count=%d, dumpTimestamp: %ld", ts.text, ts.count, static_cast<long>(ts.value));
        MINT32 currentMode = 0;
        kelo::tryGetMetadata<MINT32>(app.get(), KELO_CONTROL_CURRENTMODE, currentMode);
        MY_LOGD("RAWNR shot raw modeType: %d, currentMode:%d", static_cast<int>(kelo::rawnr::kShotMode), currentMode);
        kelo::tryGetMetadata<MINT32>(app.get(), ANDROID_JPEG_ORIENTATION, orientation);
        MY_LOGD("RAWNR shot raw jpeg orientation: %d", orientation);
        kelo::tryGetMetadata<MINT32>(app.get(), KELO_CONTROL_RAWNR_CAPTURE, isRawnrCapture);
        MY_LOGD("RAWNR isRawnrCapture: %d", isRawnrCapture);
    }

    const kelo::mf::FrameExposure e = readFrameExposure(dyn.get());
    MINT32 awbCct = 4500;
    if (dyn.get()) {
        awbCct = 0;
        kelo::tryGetMetadata<MINT32>(dyn.get(), MTK_3A_FEATURE_AWB_CCT, awbCct);
        MY_LOGD("RAWNR tempAwbCCT: %d", awbCct);
    }
    float awb[3];
    normalisedAwb(hal.get(), awb);
    _tagKeloFaceInfo faces;
    std::memset(&faces, 0, sizeof(faces));
    if (hal.get()) faces = halFaceInfo(hal.get());

    CameraAlgoParams& p = *mParams;
    p.shotMode = kelo::rawnr::kShotMode;
    p.jpegOrientation = orientation;
    p.dumpTimestamp = dumpTimestamp;
    std::memcpy(p.blackLevel, mBlackLevel, sizeof(p.blackLevel));
    p.cameraId = mOpenId;
    p.cameraFacingShot = cameraFacingShot;
    static_assert(sizeof(p.cameraTypeShot) == sizeof(cameraTypeShot), "16-byte camera type");
    static_assert(sizeof(p.cameraCompositionShot) == sizeof(cameraCompositionShot), "65-byte composition");
    std::memcpy(p.cameraTypeShot, cameraTypeShot, sizeof(p.cameraTypeShot));
    std::memcpy(p.cameraCompositionShot, cameraCompositionShot, sizeof(p.cameraCompositionShot));
    MY_LOGD("RAWNR cameraId:%d, cameraFacingShot:%d, cameraTypeShot:%.*s, cameraCompositionForShot:%.*s", p.cameraId,
            p.cameraFacingShot, kelo::kCameraTypeLen, cameraTypeShot, kelo::kCameraCompositionLen,
            cameraCompositionShot);
    p.faceInfo = faces;
    p.awbRGainNorm = awb[0];
    p.awbBGainNorm = awb[1];
    p.awbGGainNorm = awb[2];
    p.realGain2 = e.ispGain * e.sensorGain;
    p.ispGainShort = 0.f;
    p.sensorGainShort = 0.f;
    p.expoTimeShort = 0.f;
    p.ispGain = e.ispGain;
    p.sensorGain = e.sensorGain;
    p.adrcGain = e.adrcGain;
    p.exposureTime = e.exposureMs;
    p.luxIndex = e.luxIndex;
    p.expIndex = e.expIndex;
    p.sensorGainShot = e.sensorGain;
    p.ispGainShot = e.ispGain;
    p.adrcGainShot = e.adrcGain;
    p.awbShotCct = awbCct;
    p.exposureTimeMs = kelo::saturateToInt32(e.exposureMs);
    p.bayerFilter = bayerFilter;
    p.remosaicShot = 1;
    static_assert(sizeof(p.shadingGainTable) == sizeof(mShadingGain), "3536-byte shading table");
    std::memcpy(p.shadingGainTable, mShadingGain, sizeof(p.shadingGainTable));
    p.isRawnrCapture = isRawnrCapture;
    MY_LOGD("RAWNR sensorGainShort: %f, expoTimeShort: %f, ispGainShort: %f", 0.0, 0.0, 0.0);
    return android::OK;
}
