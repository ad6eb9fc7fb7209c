// The raw NR parameter translation, the same on every frame: the library's
// block refreshed, then the frame's sensor facts, app values, 3A values, AWB
// and faces written over it, so the block the algorithm gets on the frame
// that completes the burst carries that frame's values.
#include <NSCam/metadata/Tags.h>

#include <cstring>

#include "keloalgo/DumpTimestamp.h"
#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloMetadata.h"
#include "rawnr/KeloRAWNRImp.h"
#include "rawnr/KeloRAWNRLog.h"

using namespace NSCam;

// Rebuilds the parameter block in layers for one frame. The library's block is copied over the
// whole of it first, writeRawFrameZero then lays the frame's values on top, and the raw NR fields
// come last; a value written before the copy would be lost. Sensor facts are read for mOpenId,
// which negotiate sets on frame 0. Without a request or a block it returns BAD_VALUE and changes
// nothing.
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
        readColorFilter(st, "updateParameters");
        readSensorTexts(st, "updateParameters");
    }

    // If the library has no block for this instance, fields that nothing below writes keep the
    // values of the previous call.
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

    // 4500 is used only when the frame has no dynamic metadata. When it has some, the value
    // restarts at 0, so a missing tag is not disguised as a measured 4500.
    MINT32 awbCct = 4500;
    if (dyn.get()) {
        awbCct = 0;
        kelo::tryGetMetadata<MINT32>(dyn.get(), MTK_3A_FEATURE_AWB_CCT, awbCct);
        MY_LOGD("RAWNR tempAwbCCT: %d", awbCct);
    }
    RawFrameZero z;
    z.index = i;
    z.count = n;
    z.shotMode = kelo::rawnr::kShotMode;
    z.orientation = orientation;
    z.dumpTimestamp = dumpTimestamp;
    // Without HAL metadata the faces stay as RawFrameZero initialises them.
    if (hal.get()) z.faces = halFaceInfo(hal.get());
    z.summaryLine = false;
    z.frameCount = false;
    writeRawFrameZero(z, hal.get(), dyn.get());

    CameraAlgoParams& p = *mParams;
    // Reads the gains writeRawFrameZero has just stored, so it must come after that call: ISP gain
    // 2.0 and sensor gain 4.0 give 8.0.
    p.realGain2 = p.ispGain * p.sensorGain;
    // The copied library block may hold short-exposure values; zeroing them keeps those out of
    // this burst.
    p.ispGainShort = 0.f;
    p.sensorGainShort = 0.f;
    p.expoTimeShort = 0.f;
    p.awbShotCct = awbCct;
    p.isRawnrCapture = isRawnrCapture;
    MY_LOGD("RAWNR sensorGainShort: %f, expoTimeShort: %f, ispGainShort: %f", 0.0, 0.0, 0.0);
    return android::OK;
}
