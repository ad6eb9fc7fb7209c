// The remosaic provider's parameter translation: the sensor's static facts,
// the capture's app controls, 3A and AWB values and the calibration data into
// the provider's own block.
#include <NSCam/IHalSensorList.h>
#include <NSCam/metadata/Tags.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "keloalgo/AwbGains.h"
#include "keloalgo/DumpTimestamp.h"
#include "keloalgo/FaceRects.h"
#include "keloalgo/HalObjects.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/Saturate.h"
#include "keloalgo/SensorStatic.h"
#include "remosaic/RemosaicImpl.h"
#include "remosaic/RemosaicLog.h"

using namespace NSCam;

namespace {

// Both the creation and the destruction of the sensor object use this name.
constexpr const char* kSensorUser = "keloRemosaic";
// Used both when the capture has no app metadata and when the metadata lacks the orientation tag.
constexpr MINT32 kDefaultOrientation = 270;
// Length of the count that leads the calibration reply; the calibration bytes start right after
// it.
constexpr size_t kCountBytes = 2;

}  // namespace

// Reads one snapshot of the sensor's static data and spreads it over members, the caller's buffer
// and the return value. A missing entry is logged and not treated as a failure: bayerFilter and
// pipelineCameraId then keep what an earlier call left in them, while the facing returned is 0.
// The buffer must hold kelo::kCameraTypeLen bytes, and it stays all zero when there is no type.
MINT32 RemosaicProviderImpl::readStaticInfo(char* cameraType) {
    std::memset(cameraType, 0, kelo::kCameraTypeLen);
    // Cleared before the early return below, so a bayerFilter left from an earlier capture is not
    // taken for one read now.
    mBayerFilterFound = false;
    const kelo::SensorStatic st = kelo::readSensorStatic(mOpenId);
    if (!st.hasProvider) {
        MY_LOGE("pMetadataProvider.get() == NULL, mOpenId: %d", mOpenId);
        return 0;
    }
    if (st.hasColorFilter) {
        bayerFilter = st.colorFilter;
        mBayerFilterFound = true;
        MY_LOGD("bayerFilter : %s(%d)", bayerFilterTypeToStr(bayerFilter), bayerFilter);
    } else {
        MY_LOGE("!no static info: MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT(ANDROID_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT)");
    }
    MINT32 facingShot = 0;
    if (st.hasFacing) {
        MY_LOGD("cameraFacingShot : %d, mOpenId: %d", st.facing, mOpenId);
        facingShot = st.facing;
        // updateParameters uses this index to fetch the library block, so it has to be settled
        // before that lookup.
        pipelineCameraId = kelo::pipelineCameraIdForFacing(st.facing);
    } else {
        MY_LOGE("!no static info: MTK_SENSOR_INFO_FACING(ANDROID_LENS_FACING), mOpenId: %d", mOpenId);
    }
    if (st.hasType) {
        std::memcpy(cameraType, st.type, kelo::kCameraTypeLen);
        MY_LOGD("cameraTypeShot: %.*s, count=%d", static_cast<int>(kelo::kCameraTypeLen), st.type, st.typeCount);
    } else {
        MY_LOGE("cameraTypeShot !no static info: COM_KELO_CHI_OVERRIDE_CAMERATYPE");
    }
    return facingShot;
}

// Builds the block for one capture in layers: the library's block as the base, then the
// calibration bytes, then the values gathered here. It returns -1, with the block untouched, only
// when there is no frame for the request. Absent metadata, library block or calibration still
// gives 0, with defaults or earlier values in their place.
int RemosaicProviderImpl::updateParameters(void* request, void* callback) {
    MY_LOGD(" pRequest %p, pCallback=%p", request, callback);
    const Frame* frame = frameFor(request, "updateParameters");
    if (!frame) return -1;

    // The sensor's static facts first: the facing decides which library block
    // this capture refreshes from.
    char cameraType[kelo::kCameraTypeLen];
    const MINT32 facingShot = readStaticInfo(cameraType);

    CameraAlgoParams* lib = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(pipelineCameraId);
    // This overwrites the whole block, so it must precede every field write below; done later, it
    // would wipe out the capture's own values.
    if (lib)
        std::memcpy(mParams.get(), lib, sizeof(CameraAlgoParams));
    else
        MY_LOGE("no library block for index %d; the block keeps the last capture's values", pipelineCameraId);

    // App controls.
    const IMetadata* app = frame->app;
    MUINT64 dumpTimestamp = 0;
    MINT32 orientation = kDefaultOrientation;
    if (app) {
        const kelo::DumpTimestamp ts = kelo::readDumpTimestamp(app);
        if (ts.present)
            MY_LOGD("localtime: %s, count=%d, dumpTimestamp: %llu", ts.text, ts.count,
                    static_cast<unsigned long long>(ts.value));
        dumpTimestamp = ts.value;
        // Both modes are read for the log line alone; the block takes enRemosaic from the member.
        MINT32 currentMode = kelo::metadataOr<MINT32>(app, KELO_CONTROL_CURRENTMODE, 0);
        MINT32 remosaicMode = kelo::metadataOr<MINT32>(app, KELO_CONTROL_REMOSAIC_MODE, 0);
        MY_LOGD("shot raw modeType: %d, currentMode:%d, remosaicMode=%d, enRemosaic=%d .", 0, currentMode,
                remosaicMode, enRemosaic);
        orientation = kelo::metadataOr<MINT32>(app, ANDROID_JPEG_ORIENTATION, kDefaultOrientation);
        MY_LOGD("shot raw jpeg orientation: %d", orientation);
    }

    // 3A of the frame.
    float sensorGain = 1.0f, ispGain = 1.0f, adrcGain = 1.0f, expIndex = 0.0f, luxIndex = 100.0f;
    // This and the defaults above hold only when the frame has no dynamic metadata at all. If the
    // metadata is there but a gain or index tag is missing, the raw value falls back to 0, so the
    // sensor gain becomes 0.0 and not 1.0.
    double exposureMs = 33.0;
    if (const IMetadata* dyn = frame->dynamic) {
        const MINT32 rawSensorGain = kelo::metadataOr<MINT32>(dyn, MTK_3A_FEATURE_AE_SENSOR_GAIN, 0);
        const MINT32 rawIspGain = kelo::metadataOr<MINT32>(dyn, MTK_3A_FEATURE_AE_ISP_GAIN, 0);
        const MINT32 rawLux = kelo::metadataOr<MINT32>(dyn, MTK_3A_FEATURE_AE_LUX_INDEX, 0);
        const MINT32 rawExpIndex = kelo::metadataOr<MINT32>(dyn, MTK_3A_FEATURE_AE_EXPOSURE_INDEX, 0);
        const MINT32 rawAdrc = kelo::metadataOr<MINT32>(dyn, MTK_3A_FEATURE_ADRC_GAIN, 0);
        const MINT32 iso = kelo::metadataOr<MINT32>(dyn, MTK_SENSOR_SENSITIVITY, 0);
        MINT64 exposureNs = 0;
        kelo::tryGetMetadata<MINT64>(dyn, ANDROID_SENSOR_EXPOSURE_TIME, exposureNs);
        // The raw gain is fixed point with 1024 as 1.0, so 1536 gives 1.5.
        sensorGain = static_cast<float>(rawSensorGain) / 1024.0f;
        MY_LOGD("Remosaic sensorGain: %f, tempSensorGain: %ld", sensorGain, static_cast<long>(rawSensorGain));
        // The ISP gain has a finer scale, with 4096 as 1.0: 6144 gives 1.5.
        ispGain = static_cast<float>(rawIspGain) / 4096.0f;
        MY_LOGD("Remosaic ispGain: %f, tempIspGain: %ld", ispGain, static_cast<long>(rawIspGain));
        luxIndex = static_cast<float>(rawLux);
        MY_LOGD("Remosaic luxIndex: %f", luxIndex);
        expIndex = static_cast<float>(rawExpIndex);
        MY_LOGD("Remosaic expIndex: %f", expIndex);
        // Thousandths here, so 1500 gives 1.5.
        adrcGain = static_cast<float>(rawAdrc) / 1000.0f;
        MY_LOGD("Remosaic adrcGain: %f", adrcGain);
        // Nanoseconds to milliseconds, in double: 20000000 becomes 20.0.
        exposureMs = static_cast<double>(exposureNs) / 1000000.0;
        MY_LOGD("Remosaic exposureTime: %f", exposureMs);
        MY_LOGD("Remosaic isoValue: %d", iso);
        MY_LOGD("Remosaic sensorGainNormal: %f, expoTimeNormal: %f, ispGainNormal: %f", sensorGain, exposureMs,
                ispGain);
    }

    // AWB of the frame, normalised to green.
    float awbR = 0.0f, awbB = 0.0f, awbG = 0.0f;
    // Without HAL metadata the three gains stay 0 and are written to the block like that.
    if (const IMetadata* hal = frame->hal) {
        const kelo::AwbGains awb = kelo::readAwbGains(hal);
        MY_LOGD("Remosaic orignal awbRGain: %f, awbBGain: %f, awbGGain: %f", static_cast<double>(awb.r),
                static_cast<double>(awb.b), static_cast<double>(awb.g));
        if (awb.greenZero) MY_LOGE("AWB green gain is 0 (R %d, B %d); AWB gains written as 0", awb.r, awb.b);
        awbR = awb.rNorm;
        awbB = awb.bNorm;
        awbG = awb.gNorm;
        MY_LOGD("Remosaic modify awbRGain: %f, awbBGain: %f, awbGGain: %f", awbR, awbB, awbG);
        // Logged only: the remosaic does not use faces.
        const kelo::FaceRects faces = kelo::readFaceRects(hal, MTK_FEATURE_FACE_RECTANGLES);
        for (int i = 0; i < faces.count; ++i)
            MY_LOGD("Remosaic face[%d]: (%d, %d, %d, %d), total %d", i, faces.items[i].p.x, faces.items[i].p.y,
                    faces.items[i].s.w, faces.items[i].s.h, faces.total);
    }

    // Runs after the library copy, which would otherwise overwrite these bytes. The result is not
    // checked because a failure writes nothing, leaving the calibration bytes the block already
    // holds.
    updateRemosaicEeprom(mOpenId, mParams->remosaicEeprom);

    CameraAlgoParams& p = *mParams;
    p.awbRGainNorm = awbR;
    p.awbBGainNorm = awbB;
    p.awbGGainNorm = awbG;
    p.ispGain = ispGain;
    p.sensorGain = sensorGain;
    p.adrcGain = adrcGain;
    p.exposureTime = static_cast<float>(exposureMs);
    p.luxIndex = luxIndex;
    p.expIndex = expIndex;
    // The Shot fields repeat the gains written above, so both sets must change together.
    p.sensorGainShot = sensorGain;
    p.ispGainShot = ispGain;
    p.adrcGainShot = adrcGain;
    // The integer field is saturated to the int32 range, while exposureTime above keeps the
    // fraction as a float.
    p.exposureTimeMs = kelo::saturateToInt32FromDouble(exposureMs);
    p.cameraFacingShot = facingShot;
    // The length is the field's own size, so the field must not grow beyond the kCameraTypeLen
    // bytes of the local buffer.
    std::memcpy(p.cameraTypeShot, cameraType, sizeof(p.cameraTypeShot));
    p.jpegOrientation = orientation;
    p.remosaicShot = 1;
    p.shotMode = 0;
    p.enRemosaic = enRemosaic;
    p.bayerFilter = bayerFilter;
    p.dumpTimestamp = dumpTimestamp;
    return 0;
}

// Has the sensor driver fill a temporary buffer, checks the reply, drops its leading count and
// copies the rest. `dst` is written only in the last step, so each -1 return leaves it as it was.
int RemosaicProviderImpl::updateRemosaicEeprom(int sensorId, unsigned char* dst) {
    IHalSensorList* list = MAKE_HalSensorListForCommands();
    if (!list) {
        MY_LOGE("pHalSensorList == NULL");
        return -1;
    }
    // A negative id has to be stopped before the casts to unsigned below, where -1 would turn into
    // 4294967295.
    if (!dst || sensorId < 0) {
        MY_LOGE("no destination or bad sensor id %d", sensorId);
        return -1;
    }
    // The holder owns the sensor object for the rest of the function, which covers the early
    // returns too.
    kelo::HalObject<IHalSensor> sensor(list->createSensor(kSensorUser, static_cast<MUINT32>(sensorId)), kSensorUser);
    if (!sensor) {
        MY_LOGE("pIHalSensor is NULL");
        return -1;
    }
    // The command addresses the sensor by device index, which is not the same number as the sensor
    // id.
    const MUINT32 devIdx = list->querySensorDevIdx(static_cast<MUINT32>(sensorId));
    MY_LOGD("DEBUG openid %d  queryId %d", sensorId, static_cast<int>(devIdx));

    // The trailing parentheses zero the buffer, so bytes the driver leaves alone read as 0;
    // nothrow makes a failed allocation a null pointer that the next check handles.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kEepromBufferSize]());
    if (!buffer) {
        MY_LOGE("malloc buffer fail");
        return -1;
    }
    MINT32 bufferType = 0;
    // The command takes addresses of variables, so the buffer's address needs a variable of its
    // own. `size` goes in as the capacity and is read afterwards as the reply's length.
    MUINTPTR address = reinterpret_cast<MUINTPTR>(buffer.get());
    size_t size = kEepromBufferSize;
    MY_LOGD("alloc temp buffer bufferType(%d) addr(%p) size(%zu)", bufferType, static_cast<void*>(buffer.get()),
            size);
    const MINT status = sensor->sendCommand(devIdx, SENSOR_CMD_GET_REMOSAIC_CALIBRATION,
                                                  reinterpret_cast<MUINTPTR>(&bufferType),
                                                  reinterpret_cast<MUINTPTR>(&address),
                                                  reinterpret_cast<MUINTPTR>(&size));
    MY_LOGD("query sensor type(%d) addr(%p) size(%zu).", bufferType, reinterpret_cast<void*>(address), size);
    if (status != 0) {
        MY_LOGE("calibration query failed (%d); the block keeps the library's calibration bytes", status);
        return -1;
    }
    // The reply is a 16-bit count followed by the bytes, all within the buffer.
    if (size > kEepromBufferSize) {
        MY_LOGE("buffer size not match: return size(%zu+2) need smaller than alloc size(%zu) ", size - kCountBytes,
                kEepromBufferSize);
        return -1;
    }
    // Guards the subtractions below: size_t is unsigned, so a size of 1 minus 2 would wrap to a
    // huge length.
    if (size < kCountBytes) {
        MY_LOGE("buffer size not match: return size(%zu) holds no 2-byte count", size);
        return -1;
    }
    unsigned char* data = buffer.get();
    // The low byte comes first: 0x34 then 0x02 gives 0x34 | 0x200, which is 564.
    const int count = data[0] | (data[1] << 8);
    // Source and destination overlap by all but two bytes, which memcpy does not allow.
    std::memmove(data, data + kCountBytes, size - kCountBytes);
    // The smallest of three limits: bytes received, bytes announced and room in the field. With a
    // size of 3074 and a count of 564, the first two are 3072 and 564, so at most 564 bytes are
    // copied.
    const size_t n = std::min({size - kCountBytes, static_cast<size_t>(count), sizeof(CameraAlgoParams::remosaicEeprom)});
    MY_LOGD("memcpy dst addr(%p) src addr(%p) size(%zu) num(%d).", static_cast<void*>(dst), static_cast<void*>(data),
            n, count);
    // Bytes of `dst` past `n` keep their earlier content.
    std::memcpy(dst, data, n);
    return 0;
}
