// The night shot's parameter translation, run before each frame's batch: the
// burst's parameters on frame 0, the two short frames' exposures later.
#include <NSCam/FDContainer.h>
#include <NSCam/metadata/Tags.h>

#include <cstring>
#include <limits>

#include "keloalgo/AwbGains.h"
#include "keloalgo/DumpTimestamp.h"
#include "keloalgo/FaceResult.h"
#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloMetadata.h"
#include "super_night_shot/SuperNightShotImp.h"
#include "super_night_shot/SuperNightShotLog.h"

using namespace NSCam;

namespace {

// One of the two bits that negotiate accepts. It is written as the shot mode whichever of them
// selected the night shot.
constexpr MINT64 kShotModeNight = 0x8000000;
constexpr MINT32 kDefaultOrientation = 270;

// Item 0 of a dynamic entry, 0 when the metadata or the entry is missing.
MINT32 dyn32(const IMetadata* m, MUINT32 tag) {
    MINT32 v = 0;
    kelo::tryGetMetadata<MINT32>(m, tag, v);
    return v;
}

// Android gives the sensor exposure time in nanoseconds as a 64-bit value, which is why dyn32
// can't be used for it. A missing entry gives 0.
MINT64 dynExposure(const IMetadata* m) {
    MINT64 v = 0;
    kelo::tryGetMetadata<MINT64>(m, ANDROID_SENSOR_EXPOSURE_TIME, v);
    return v;
}

// t - tolerance without leaving the int64 range.
MINT64 windowStart(MINT64 t, MINT64 tolerance) {
    // The limit is moved by the tolerance instead of subtracting from t, so the test itself can't
    // overflow. With a tolerance of 10, a t five above the minimum returns the minimum.
    if (tolerance > 0 && t < std::numeric_limits<MINT64>::min() + tolerance) return std::numeric_limits<MINT64>::min();
    // The tolerance can be negative, since the property is narrowed to 32 bits: 3000000000 is
    // stored as -1294967296. Subtracting it then moves the start up, and here the upper limit
    // matters.
    if (tolerance < 0 && t > std::numeric_limits<MINT64>::max() + tolerance) return std::numeric_limits<MINT64>::max();
    return t - tolerance;
}

}  // namespace

// The request arrives as an untyped pointer and is cast unchecked, so the caller must pass a
// MultiFrame request. A null request or missing mParams gives BAD_VALUE before anything is
// written.
int KeloSNSProviderImpl::updateParameters(void* request, void* callback) {
    auto* req = static_cast<Request*>(request);
    if (!req || !mParams) return android::BAD_VALUE;
    const int i = req->mRequestIndex, n = req->mRequestCount;
    MY_LOGD("SNS updateParameters request(%d/%d), pRequest %p, pCallback=%p", i + 1, n, request, callback);
    kelo::MetaGuard app(req->mIMetadataApp), hal(req->mIMetadataHal), dyn(req->mIMetadataDynamic);

    uint64_t dumpTimestamp = 0;
    // These defaults stand when the app metadata or the single tag is missing.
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
    // Written for each frame, not just frame 0, so a frame without the tag sets it back to 0.
    mParams->isRawnrCapture = isRawnrCapture;

    // Positions count from 1, so they mean indexes 4 and 6, or 7 and 9 with front grab. Both short
    // frames thus fall in the same batch, 0-6 or the one starting at 7, and their exposures are in
    // place when its last frame arrives.
    const int firstShort = mbUseFrontGrab ? 8 : 5, secondShort = mbUseFrontGrab ? 10 : 7;
    if (i == 0)
        writeBurstParameters(hal.get(), dyn.get(), i, n, orientation, dumpTimestamp);
    else if (i + 1 == firstShort)
        readShortFrame(dyn.get(), i, n, false);
    else if (i + 1 == secondShort)
        readShortFrame(dyn.get(), i, n, true);
    return android::OK;
}

// Called for the first short frame and then the second. The first call fills slots 0 and 1 of the
// member array, the second fills slots 2 and 3 and copies all four to mParams, so the order
// matters.
void KeloSNSProviderImpl::readShortFrame(const IMetadata* dyn, int i, int n, bool second) {
    const MINT32 tempSensorGain = dyn32(dyn, MTK_3A_FEATURE_AE_SENSOR_GAIN);
    const MINT64 tempExposure = dynExposure(dyn);
    // The raw sensor gain is in units of 1/1024, so 2048 becomes 2.0; the ISP gain below is in
    // units of 1/4096.
    const float sensorGain = static_cast<float>(tempSensorGain) / 1024.f;
    // Nanoseconds to milliseconds, divided in double and only then narrowed to float: 20000000
    // becomes 20.0.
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
        // Back to nanoseconds from the float milliseconds, so a long exposure may differ from the
        // metadata value in its last digits.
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
    // Copied only here because all four values are known only now. The size is that of the member
    // array, so the field in mParams must be at least as large.
    std::memcpy(mParams->supernsExpoInfoForCpu, supernsExpoInfoForCpu, sizeof(supernsExpoInfoForCpu));
}

// Collects the frame-0 values in a RawFrameZero and leaves the writing to writeRawFrameZero.
// Without HAL metadata the face search is skipped and the rest still runs.
void KeloSNSProviderImpl::writeBurstParameters(const IMetadata* hal, const IMetadata* dyn, int i, int n,
                                               int32_t orientation, uint64_t dumpTimestamp) {
    RawFrameZero z;
    z.index = i;
    z.count = n;
    z.shotMode = kShotModeNight;
    z.orientation = orientation;
    z.dumpTimestamp = dumpTimestamp;
    // The faces of the burst's window.
    if (hal) {
        android::sp<IFDContainer> fd =
            IFDContainer::createInstance("SuperNightShotProvider", IFDContainer::eFDContainer_Opt_Read);
        MINT64 t = 0;
        if (!kelo::tryGetMetadata<MINT64>(hal, MTK_P1NODE_FRAME_TIMESTAMP, t)) {
            MY_LOGE("SNS Cant get p1 timestamp meta.");
            // With t at 0 and the default tolerance the query covers -800000000 to 0, so a missing
            // timestamp doesn't stop the burst.
            t = 0;
        }
        if (fd.get()) {
            std::vector<MTKFDContainerInfo*> window = fd->queryLock(windowStart(t, mFdTolerance), t);
            // The empty test must come first, as back() on an empty vector is undefined. Only the
            // last entry's faces are used; older ones in the window are ignored.
            if (!window.empty() && window.back()) {
                const MTKFDContainerInfo& newest = *window.back();
                MY_LOGD("SNS fdChunk FD num:%d, MAX_FACES: %d", kelo::faceCountRaw(newest), KELO_MAX_FACES);
                // This count bounds the writes to z.faces.rect and must stay within that array;
                // the raw count above goes only to the log.
                z.faces.faceNum = kelo::faceCount(newest);
                for (int k = 0; k < z.faces.faceNum; ++k) {
                    z.faces.rect[k] = kelo::faceRect(newest, k);
                    MY_LOGD("SNS capture face[%d]: rect:(l=%d, t=%d, r=%d, b=%d)", k, z.faces.rect[k].left,
                            z.faces.rect[k].top, z.faces.rect[k].right, z.faces.rect[k].bottom);
                }
                MY_LOGD("SNS capture face num %d.", z.faces.faceNum);
            }
            // The unlock pairs with queryLock even for an empty window. It comes after the loop
            // because newest refers to a locked entry, whose rectangles have to be copied to z
            // first.
            fd->queryUnlock(window);
        }
    }
    writeRawFrameZero(z, hal, dyn);
    // Cleared after writeRawFrameZero, so the reserved area is zero whatever that call did to it.
    std::memset(mParams->nightShotReserved, 0, sizeof(mParams->nightShotReserved));
}
