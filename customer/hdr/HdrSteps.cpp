/*
 * Turns camera metadata into the inputs of an HDR burst and tells the 3A when the burst is over.
 * Before capture, the control tags decide whether HDR applies, and each frame gets its extra
 * settings and dummy metadata. During the burst, translateFrame is called per frame with one
 * BurstExposures that the caller keeps: frame 0 prepares it and takes the faces, each frame adds
 * its gain and shutter, and the last one copies the set into the parameter block. Frames must
 * therefore arrive with frame 0 first and the last index at the end.
 */
#include "hdr/HdrSteps.h"

#include <NSCam/FDContainer.h>
#include <NSCam/metadata/Tags.h>
#include <cutils/properties.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "hdr/KeloHDRLog.h"
#include "keloalgo/DumpTimestamp.h"
#include "keloalgo/FaceRects.h"
#include "keloalgo/FaceResult.h"
#include "keloalgo/HalObjects.h"
#include "keloalgo/KeloMetadata.h"

using namespace NSCam;

namespace kelo {
namespace hdr {
namespace {

// Going through the unsigned 32-bit type stops sign extension where long has 64 bits: -1 prints as
// ffffffff, not as sixteen f digits.
unsigned long hexOf(MINT32 v) { return static_cast<unsigned long>(static_cast<MUINT32>(v)); }

// Computes t - tolerance but stops at the ends of the 64-bit range instead of overflowing. A time
// of 1000 with tolerance 300 gives 700; a negative tolerance puts the start after t, which is why
// the upper end is checked too.
MINT64 windowStart(MINT64 t, MINT32 tolerance) {
    if (tolerance > 0 && t < std::numeric_limits<MINT64>::min() + tolerance)
        return std::numeric_limits<MINT64>::min();
    if (tolerance < 0 && t > std::numeric_limits<MINT64>::max() + tolerance)
        return std::numeric_limits<MINT64>::max();
    return t - tolerance;
}

// Faces of the newest container result in the window ending at the frame's P1
// time; empty when there is none.
_tagKeloFaceInfo containerFaces(const IMetadata* hal, MINT32 fdTolerance) {
    _tagKeloFaceInfo faces{};
    MINT64 t = 0;
    // Without a timestamp the search still runs, with a window that ends at time 0.
    if (!tryGetMetadata<MINT64>(hal, MTK_P1NODE_FRAME_TIMESTAMP, t)) {
        MY_LOGE_AS("updateParameters", "kelo hdr Cant get p1 timestamp meta.");
        t = 0;
    }
    android::sp<IFDContainer> fd =
        IFDContainer::createInstance(KELO_LOG_TAG, IFDContainer::eFDContainer_Opt_Read);
    if (fd == nullptr) return faces;
    // The entries are read only between queryLock and queryUnlock. The rectangles are copied into
    // faces before the unlock, so the returned value does not depend on the container.
    std::vector<MTKFDContainerInfo*> data = fd->queryLock(windowStart(t, fdTolerance), t);
    MY_LOGD_AS("updateParameters", "kelo hdr capture fdData.size  = %d.", static_cast<int>(data.size()));
    if (!data.empty() && data.back()) {
        const MTKFDContainerInfo& newest = *data.back();
        MY_LOGD_AS("updateParameters", "hdr fdChunk FD num:%d, MAX_FACES: %d", faceCountRaw(newest), KELO_MAX_FACES);
        // The raw count above is only logged; this one bounds the loop and becomes faceNum.
        int n = faceCount(newest);
        for (int i = 0; i < n; ++i) {
            faces.rect[i] = faceRect(newest, i);
            const __tagKeloRect& r = faces.rect[i];
            MY_LOGD_AS("updateParameters", "kelo hdr capture face[%d]: rect:(l=%d, t=%d, r=%d, b=%d)", i, r.left, r.top, r.right,
                    r.bottom);
        }
        faces.faceNum = n;
        MY_LOGD_AS("updateParameters", "kelo hdr capture face num %d.", faces.faceNum);
    }
    // Reached with an empty result as well, so each query is paired with its unlock.
    fd->queryUnlock(data);
    return faces;
}

}  // namespace

Controls readControls(const IMetadata* control) {
    // With null metadata these initial values are the answer: no HDR state, mode 0 and flicker 1.
    Controls c;
    if (control) {
        tryGetMetadata<MINT32>(control, KELO_CONTROL_HDR_STATE, c.hdrState);
        tryGetMetadata<MINT32>(control, KELO_CONTROL_CURRENTMODE, c.currentMode);
        tryGetMetadata<MINT32>(control, ANDROID_STATISTICS_SCENE_FLICKER, c.flicker);
    }
    MY_LOGD_AS("negotiate", "flickmode mode =%d", c.flicker);
    return c;
}

bool selected(const Controls& c, MINT32 enable) {
    // Any one of the three is enough. The mode is tested as a bit, so 0x6 selects HDR, while
    // hdrState and enable must be exactly 1.
    bool on = (c.currentMode & kCameraModeHdr) != 0 || c.hdrState == 1 || enable == 1;
    if (on)
        MY_LOGD_AS("negotiate", "HDR ON m_enable=%d, hdrstate=%d, currentmode=0x%lx, CAMERA_MODE_HDR=0x%lx", enable, c.hdrState,
                hexOf(c.currentMode), hexOf(kCameraModeHdr));
    else
        MY_LOGD_AS("negotiate", "HDR OFF, m_enable=%d, hdrstate=%d, currentmode=0x%lx, CAMERA_MODE_HDR=0x%lx", enable,
                c.hdrState, hexOf(c.currentMode), hexOf(kCameraModeHdr));
    return on;
}

void addFrameSettings(IMetadata* app, IMetadata* hal, const MINT32* aeExpComp) {
    if (app) {
        // A null compensation leaves the app's existing entry untouched; the scene mode is still
        // set.
        if (aeExpComp) setEntry<MINT32>(app, ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, *aeExpComp);
        setEntry<MUINT8>(app, ANDROID_CONTROL_SCENE_MODE, kSceneModeHdr);
    }
    if (hal) {
        setEntry<MINT32>(hal, MTK_KELO_RAW_CAPTURE_TYPE, kRawCaptureType);
        MY_LOGD_AS("negotiate", "HDR Set MTK_KELO_RAW_CAPTURE_TYPE to 3!");
    }
}

void attachDummyFrames(NSPipelinePlugin::MultiFrame::Selection& sel, MUINT32 delayedFrames, bool lastFrame) {
    // Each call makes new metadata objects, so the tag for the last frame does not show up on the
    // others.
    auto dummyApp = std::make_shared<IMetadata>();
    auto dummyHal = std::make_shared<IMetadata>();
    if (lastFrame) {
        // The limit is applied before the narrowing cast, since 256 would otherwise wrap to 0.
        // With 300 delayed frames the selection announces 255.
        sel.mDummyFrameCount = static_cast<MUINT8>(std::min<MUINT32>(delayedFrames, 255));
        setEntry<MINT32>(dummyHal.get(), KELO_HDR_DUMMY_FRAME, 1);
    }
    sel.mIMetadataApp.setDummy(dummyApp);
    sel.mIMetadataHal.setDummy(dummyHal);
}

float gainFromSensitivity(MINT32 iso) {
    float v = static_cast<float>(iso) / 100.0f;
    // The gain is split into a part of at most 64 and a remainder, whose product is v again. ISO
    // 800 gives 8 * 1 = 8, and ISO 12800 gives 64 * 2 = 128.
    return std::min(v, 64.0f) * (v > 64.0f ? v / 64.0f : 1.0f);
}

// Each value is replaced only if its own tag is found, so a frame with an exposure time but no ISO
// keeps gain 1.0. The AE sensor gain and ISP gain are read for the log and do not enter the
// result.
FrameExposure frameExposure(const IMetadata* dynamic, int index, int count) {
    FrameExposure e;
    if (!dynamic) return e;
    MINT32 sensorGain = 0, ispGain = 0, iso = 0;
    MINT64 exposure = 0;
    if (tryGetMetadata<MINT32>(dynamic, MTK_3A_FEATURE_AE_SENSOR_GAIN, sensorGain))
        MY_LOGD_AS("updateParameters", "HDR mRequestIndex %d, mRequestCount %d, sensorGain: %f, tempSensorGain: %ld", index, count,
                sensorGain / 1024.0f, static_cast<long>(sensorGain));
    if (tryGetMetadata<MINT32>(dynamic, MTK_3A_FEATURE_AE_ISP_GAIN, ispGain))
        MY_LOGD_AS("updateParameters", "HDR mRequestIndex %d, mRequestCount %d, ispGain: %f, tempIspGain: %ld", index, count,
                ispGain / 4096.0f, static_cast<long>(ispGain));
    // The tag is in nanoseconds, so 20000000 becomes 20 ms. The division is done in double, and
    // only the result is narrowed to float.
    if (tryGetMetadata<MINT64>(dynamic, ANDROID_SENSOR_EXPOSURE_TIME, exposure))
        e.shutterMs = static_cast<float>(static_cast<double>(exposure) / 1000000.0);
    if (tryGetMetadata<MINT32>(dynamic, MTK_SENSOR_SENSITIVITY, iso)) {
        e.gain = gainFromSensitivity(iso);
        MY_LOGD_AS("updateParameters", "HDR MTK_SENSOR_SENSITIVITY sensorGainShort: %f, tempISOShort: %ld", e.gain,
                static_cast<long>(iso));
    }
    return e;
}

bool facesFromContainerOnThisDevice() {
    char model[PROPERTY_VALUE_MAX] = {};
    // An unset property reads "unknown", which matches neither name. The comparison is exact, so a
    // longer or differently ended model name does not match.
    property_get("ro.product.model.qzt", model, "unknown");
    return std::strcmp(model, "QM3503R_ZN") == 0 || std::strcmp(model, "QM3504R_ZN") == 0;
}

_tagKeloFaceInfo burstFaces(const IMetadata* app, const IMetadata* hal, MINT32 fdTolerance) {
    _tagKeloFaceInfo faces{};
    if (app) {
        FaceRects rects = readFaceRects(app, MTK_STATISTICS_FACE_RECTANGLES);
        MY_LOGD_AS("updateParameters", "%s:Detected Face (MTK_STATISTICS_FACE_RECTANGLES)totalFaceRects : %d", "updateParameters", rects.total);
        faces = faceInfoFrom(rects, FaceForm::Corners);
        for (int i = 0; i < faces.faceNum; ++i) {
            const __tagKeloRect& r = faces.rect[i];
            MY_LOGD_AS("updateParameters", "%s: Detected Face Rect[%zd]: (xmin, ymin, xmax, ymax) => (%d, %d, %d, %d), totalnum: %d",
                    "updateParameters", static_cast<ssize_t>(i), r.left, r.top, r.right, r.bottom, rects.total);
            MY_LOGD_AS("updateParameters", "%s: capture face[%d]: rect:(l=%d, t=%d, r=%d, b=%d)", "updateParameters", i, r.left, r.top, r.right,
                    r.bottom);
        }
        MY_LOGD_AS("updateParameters", "%s: capture face num %d.", "updateParameters", faces.faceNum);
    }
    // Null app metadata also leads here, since the count is then still 0. The count is tested
    // first, so the device property is read only when no face was found.
    if (faces.faceNum == 0 && facesFromContainerOnThisDevice()) faces = containerFaces(hal, fdTolerance);
    return faces;
}

void writeLastFrameFields(CameraAlgoParams* params, const IMetadata* app) {
    MUINT64 timestamp = 0;
    MINT32 currentMode = 0;
    // This default stands when there is no app metadata to read from.
    MINT32 orientation = 270;
    if (app) {
        DumpTimestamp ts = readDumpTimestamp(app);
        timestamp = ts.value;
        MY_LOGD_AS("updateParameters", "localtime: %s, count=%d, dumpTimestamp: %ld", ts.text, ts.count, static_cast<long>(ts.value));
        tryGetMetadata<MINT32>(app, KELO_CONTROL_CURRENTMODE, currentMode);
        MY_LOGD_AS("updateParameters", "%s: shot modeType:%d currentMode =%d", "updateParameters", static_cast<int>(kShotMode), currentMode);
        tryGetMetadata<MINT32>(app, ANDROID_JPEG_ORIENTATION, orientation);
        MY_LOGD_AS("updateParameters", "%s: shot jpeg orientation: %d", "updateParameters", orientation);
    }
    // The check comes after the reads, so the last frame's tags are logged even without a block to
    // fill.
    if (!params) return;
    params->shotMode = kShotMode;
    // The copy below brings only the six letters without a terminator, so the field is cleared
    // first and nothing of a longer earlier name stays behind them.
    std::memset(params->cameraTypeShot, 0, sizeof(params->cameraTypeShot));
    std::memcpy(params->cameraTypeShot, "Master", 6);
    params->cameraFacingShot = -1;
    params->jpegOrientation = orientation;
    params->portraitShotState = 1;
    params->styleShotParams = 1;
    params->genderShotType = 1;
    params->beautyShotState = 1;
    params->dumpTimestamp = timestamp;
}

void translateFrame(CameraAlgoParams* params, BurstExposures& burst, int index, int count,
                    const IMetadata* app, const IMetadata* hal, const IMetadata* dynamic, MINT32 fdTolerance) {
    // In a burst of one, index 0 is first and last at once, so a single call runs every step
    // below.
    const bool last = index + 1 == count;
    if (index == 0) {
        // Only entries from count upwards are cleared; the lower ones are overwritten by their own
        // frames. A count of 3 clears entries 3 to 5, and a negative count clears all six.
        for (int k = std::max(count, 0); k < kMaxFrames; ++k) burst.gains[k] = burst.shutters[k] = 0.0f;
        _tagKeloFaceInfo faces = burstFaces(app, hal, fdTolerance);
        if (params) params->faceInfo = faces;
    }
    if (last) writeLastFrameFields(params, app);

    FrameExposure e = frameExposure(dynamic, index, count);
    // The index comes from the caller and the arrays have six entries, so this test keeps the
    // writes inside them.
    if (index >= 0 && index < kMaxFrames) {
        burst.gains[index] = e.gain;
        burst.shutters[index] = e.shutterMs;
        MY_LOGD_AS("updateParameters", "HDR hdrShutters[%d]       (%f)", index, e.shutterMs);
        MY_LOGD_AS("updateParameters", "HDR hdrGains[%d]          (%f)", index, e.gain);
    } else {
        MY_LOGE_AS("updateParameters", "HDR frame index %d outside the %d gain and shutter entries: not stored", index, kMaxFrames);
    }
    // This must follow the store above, or the last frame's own gain and shutter would be missing
    // from the block.
    if (last && params) {
        std::memcpy(params->hdrGains, burst.gains, sizeof(burst.gains));
        std::memcpy(params->hdrShutters, burst.shutters, sizeof(burst.shutters));
        const float* g = burst.gains;
        const float* s = burst.shutters;
        MY_LOGD_AS("updateParameters", "HDR hdrGains: %f, %f, %f, %f, %f, %f", g[0], g[1], g[2], g[3], g[4], g[5]);
        MY_LOGD_AS("updateParameters", "HDR hdrShutters: %f, %f, %f, %f, %f, %f", s[0], s[1], s[2], s[3], s[4], s[5]);
    }
    if (params) params->hdrFrameMode = frameModeFor(count);
}

// The 3A is opened just for this message. The caller gets no result, so failing to open it shows
// only in the log.
void notifyBurstDone(MINT32 sensorId) {
    HalObject<NS3Av3::IHal3A> hal3A = createHal3A(sensorId, "HDR provider");
    if (!hal3A) {
        MY_LOGE_AS("process", "HDR create IHal3A instance failed");
        return;
    }
    hal3A->send3ACtrl(static_cast<NS3Av3::E3ACtrl_T>(NS3Av3::E3ACtrl_HdrBurstDone), 0, 0);
}

}  // namespace hdr
}  // namespace kelo
