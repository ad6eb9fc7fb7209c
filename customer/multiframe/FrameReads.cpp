// What the raw members' translations read of a frame: the 3A values of the
// dynamic metadata, the AWB gains and the faces of the HAL metadata.
#include <NSCam/metadata/Tags.h>
#include <sys/types.h>

#include "keloalgo/AwbGains.h"
#include "keloalgo/FaceRects.h"
#include "keloalgo/KeloMetadata.h"
#include "multiframe/BurstProvider.h"

#include "multiframe/BurstLog.h"

using namespace NSCam;

namespace kelo {
namespace mf {
namespace {

// Item 0 of an entry, 0 when the metadata or the entry is missing.
MINT32 item32(const IMetadata* m, MUINT32 tag) {
    // The zero set here is the result for a missing entry, since the return of tryGetMetadata is
    // not checked. Callers therefore can't tell a missing value from a real 0.
    MINT32 v = 0;
    tryGetMetadata<MINT32>(m, tag, v);
    return v;
}

}  // namespace

// Converts the 3A's integers into the units of FrameExposure. Null metadata returns the record as
// constructed, while a missing entry gives 0 for its own field only.
FrameExposure BurstProvider::readFrameExposure(const IMetadata* dyn) const {
    FrameExposure e;
    if (!dyn) return e;
    const char* T = mTraits.text;
    const MINT32 tempSensorGain = item32(dyn, MTK_3A_FEATURE_AE_SENSOR_GAIN);
    // Fixed point with 1024 as gain 1.0, so 2048 gives 2.0.
    e.sensorGain = static_cast<float>(tempSensorGain) / 1024.f;
    MY_LOGD_AS("updateParameters", "%s sensorGain: %f, tempSensorGain: %ld", T, static_cast<double>(e.sensorGain),
            static_cast<long>(tempSensorGain));
    const MINT32 tempIspGain = item32(dyn, MTK_3A_FEATURE_AE_ISP_GAIN);
    // The ISP gain has a different scale, 4096 for 1.0: 6144 gives 1.5. The two divisors must not
    // be exchanged.
    e.ispGain = static_cast<float>(tempIspGain) / 4096.f;
    MY_LOGD_AS("updateParameters", "%s ispGain: %f, tempIspGain: %ld", T, static_cast<double>(e.ispGain), static_cast<long>(tempIspGain));
    e.luxIndex = static_cast<float>(item32(dyn, MTK_3A_FEATURE_AE_LUX_INDEX));
    MY_LOGD_AS("updateParameters", "%s luxIndex: %f", T, static_cast<double>(e.luxIndex));
    e.expIndex = static_cast<float>(item32(dyn, MTK_3A_FEATURE_AE_EXPOSURE_INDEX));
    MY_LOGD_AS("updateParameters", "%s expIndex: %f", T, static_cast<double>(e.expIndex));
    // Sent in thousandths: 1500 gives 1.5.
    e.adrcGain = static_cast<float>(item32(dyn, MTK_3A_FEATURE_ADRC_GAIN)) / 1000.f;
    MY_LOGD_AS("updateParameters", "%s adrcGain: %f", T, static_cast<double>(e.adrcGain));
    MINT64 t = 0;
    tryGetMetadata<MINT64>(dyn, ANDROID_SENSOR_EXPOSURE_TIME, t);
    // Nanoseconds to milliseconds, so 10000000 gives 10. The division is done in double because a
    // float can't hold large nanosecond counts exactly.
    e.exposureMs = static_cast<float>(static_cast<double>(t) / 1000000.0);
    MY_LOGD_AS("updateParameters", "%s exposureTime: %f", T, static_cast<double>(e.exposureMs));
    e.iso = item32(dyn, MTK_SENSOR_SENSITIVITY);
    MY_LOGD_AS("updateParameters", "%s isoValue: %d", T, e.iso);
    return e;
}

// The output order is red, blue, green, not the usual red, green, blue, so callers must index it
// that way.
void BurstProvider::normalisedAwb(const IMetadata* hal, float out[3]) const {
    // Cleared before the null check, so the caller has defined values even without metadata.
    out[0] = out[1] = out[2] = 0.0f;
    if (!hal) return;
    const char* T = mTraits.text;
    const AwbGains awb = readAwbGains(hal);
    MY_LOGD_AS("updateParameters", "%s orignal awbRGain: %f, awbBGain: %f, awbGGain: %f", T, static_cast<double>(awb.r),
            static_cast<double>(awb.b), static_cast<double>(awb.g));
    // Only logs the case; the copies below still run and take the normalised values as
    // readAwbGains gives them.
    if (awb.greenZero) MY_LOGE_AS("updateParameters", "%s AWB green gain is 0: the normalised gains are 0", T);
    out[0] = awb.rNorm;
    out[1] = awb.bNorm;
    out[2] = awb.gNorm;
    MY_LOGD_AS("updateParameters", "%s modify awbRGain: %f, awbBGain: %f, awbGGain: %f", T, static_cast<double>(out[0]),
            static_cast<double>(out[1]), static_cast<double>(out[2]));
}

// Reads the rectangles from the HAL metadata and converts them to the corner form, left, top,
// right and bottom, before returning them by value.
_tagKeloFaceInfo BurstProvider::halFaceInfo(const IMetadata* hal) const {
    const char* T = mTraits.text;
    const FaceRects rects = readFaceRects(hal, MTK_FEATURE_FACE_RECTANGLES);
    MY_LOGD_AS("updateParameters", "%s Detected Face (MTK_FEATURE_FACE_RECTANGLES)totalFaceRects : %d", T, rects.total);
    const _tagKeloFaceInfo faces = faceInfoFrom(rects, FaceForm::Corners);
    // Bounded by faceNum, the number of converted faces, and not by rects.total, which is only
    // logged as the detected total.
    for (int i = 0; i < faces.faceNum; ++i) {
        const __tagKeloRect& r = faces.rect[i];
        MY_LOGD_AS("updateParameters", "%s Detected Face Rect[%zd]: (xmin, ymin, xmax, ymax) => (%d, %d, %d, %d), totalnum: %d", T,
                static_cast<ssize_t>(i), r.left, r.top, r.right, r.bottom, rects.total);
        MY_LOGD_AS("updateParameters", "%s capture face[%d]: rect:(l=%d, t=%d, r=%d, b=%d)", T, i, r.left, r.top, r.right, r.bottom);
    }
    MY_LOGD_AS("updateParameters", "%s capture face num %d.", T, faces.faceNum);
    return faces;
}

}  // namespace mf
}  // namespace kelo
