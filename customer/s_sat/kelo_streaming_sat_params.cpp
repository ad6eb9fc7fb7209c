// The zoom preview's per-camera translation: each camera's metadata, crops,
// binning, 3A settle state and faces into its record of the multi-camera
// block. The block persists in the library: a field a frame does not write
// keeps an earlier frame's value.
#include <NSCam/metadata/Tags.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "keloalgo/FaceResult.h"
#include "keloalgo/HalObjects.h"
#include "keloalgo/KeloLogScope.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/Saturate.h"
#include "s_sat/SatLog.h"
#include "s_sat/kelo_streaming_sat.h"

using namespace NSCam;

namespace {

constexpr const char* kUser = "MtkCam/Plugin_S_SAT";
constexpr MUINT32 kAeSettleCmd = 0x288;
// Half a second in nanoseconds: how far before the frame's timestamp a face result may lie and
// still be used.
constexpr MINT64 kFaceWindowNs = 500000000;

// The rectangle's corners scaled by `scale`, each truncated toward zero and
// saturated to the int32 range.
__tagKeloRect scaledRect(float x, float y, float w, float h, float scale) {
    // Right and bottom are inclusive, and the 1 is taken off before scaling: x = 10, w = 100,
    // scale 2 gives left 20 and right 109 * 2 = 218, not 219.
    return __tagKeloRect{kelo::saturateToInt32(x * scale), kelo::saturateToInt32(y * scale),
                         kelo::saturateToInt32((x + w - 1.0f) * scale), kelo::saturateToInt32((y + h - 1.0f) * scale)};
}

void formatRect(char* buf, size_t n, const __tagKeloRect& r) {
    std::snprintf(buf, n, "[%d, %d, %d, %d]", r.left, r.top, r.right, r.bottom);
}

}  // namespace

// Turns a camera id into the factor for its sensor crop. A slot that fails one of the tests is
// passed over rather than ending the search, so a later slot can still answer for the same id.
float S_SAT_Plugin::binningOf(const CameraAlgoParams& p, MINT32 cameraId) {
    // An unused slot is all zeros; only enabled slots with a real binning can
    // name a camera (sensor id 0 is a real id).
    static const int kOrder[3] = {1, 2, 0};
    // The order decides the result when two enabled slots hold the same id: slot 1 wins over 2,
    // and 2 over 0.
    for (int k : kOrder) {
        const SatCamParams& s = p.satCamParams[k];
        if (s.enable && s.binValue >= 1 && s.cameraID == cameraId)
            return static_cast<float>(static_cast<MUINT32>(s.binValue));
    }
    // The neutral factor: a camera without a matching slot keeps its crop unscaled.
    return 1.0f;
}

// Converts origin and size to inclusive corners: x = 10, w = 100 gives right 109, and an empty
// rectangle at the origin gives 0, 0, -1, -1. A null argument leaves the output untouched and
// returns 0 as success does, so callers cannot tell the two apart by the result.
int S_SAT_Plugin::rectConvert(__tagKeloRect* out, const MRect* in) {
    if (!out || !in) return 0;
    // In 64 bits: an application rectangle may reach the int range.
    auto clamp = [](int64_t v) {
        return static_cast<MINT32>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
    };
    *out = __tagKeloRect{in->p.x, in->p.y, clamp(static_cast<int64_t>(in->p.x) + in->s.w - 1),
                         clamp(static_cast<int64_t>(in->p.y) + in->s.h - 1)};
    return 0;
}

// Same inclusive corners from float input, at scale 1. Truncation comes after the sum: x = 0.5, w
// = 10.2 gives left 0 and right 9 (from 9.7).
int S_SAT_Plugin::rectFConvert(__tagKeloRect* out, const MRectF* in) {
    if (!out || !in) return 0;
    *out = scaledRect(in->p.x, in->p.y, in->s.w, in->s.h, 1.0f);
    return 0;
}

// As rectFConvert(), but multiplied by the binning that params holds for cameraId, or by 1 when no
// enabled slot names that camera.
int S_SAT_Plugin::rectFConvertWithBinSize(__tagKeloRect* out, const MRectF* in, int cameraId,
                                          CameraAlgoParams& params) {
    if (!out || !in) return 0;
    *out = scaledRect(in->p.x, in->p.y, in->s.w, in->s.h, binningOf(params, cameraId));
    return 0;
}

int S_SAT_Plugin::sizeConvert(_tagKeloSize* out, const MSize* in) {
    if (!out || !in) return 0;
    out->width = in->w;
    out->height = in->h;
    return 0;
}

// The face collection writes its lines as part of updateParameters().
#undef KELO_LOG_PFX_ARGS_
#define KELO_LOG_PFX_ARGS_ "updateParameters"

// Fills faces and owner only when a result is found. The caller must pass faces zeroed and owner
// as -1, since the paths that find nothing leave both as they came and so mean "no faces".
void S_SAT_Plugin::collectFaces(const IMetadata* hal1, _tagKeloFaceInfo& faces, MINT32& owner) {
    android::sp<IFDContainer> fd = IFDContainer::createInstance(kUser, IFDContainer::eFDContainer_Opt_Read);
    MINT64 t = 0;
    if (!kelo::tryGetMetadata<MINT64>(hal1, MTK_P1NODE_FRAME_TIMESTAMP, t)) MY_LOGE("Can not get p1 timestamp meta.");
    if (fd == nullptr) return;
    // The window ends at the frame's own timestamp, so later results are not asked for. The
    // results stay locked until queryUnlock() below; a return added in between would have to
    // unlock them first.
    std::vector<MTKFDContainerInfo*> results = fd->queryLock(t - kFaceWindowNs, t);
    if (results.empty()) {
        MY_LOGD("fdChunk FD size:%lu", static_cast<unsigned long>(results.size()));
    } else if (results.back() == nullptr) {
        MY_LOGD("fdChunk FD data is not found");
    } else {
        // A reference into the locked result, valid only until the unlock, which is why the
        // rectangles are copied into faces.
        const MTKFDContainerInfo& info = *results.back();
        int n = kelo::faceCount(info, kMaxFaces);
        MY_LOGD("fdChunk FD num:%d, MAX_FACES: %d", info.number_of_faces, kMaxFaces);
        // The count is limited to kMaxFaces by the call above, and it bounds the writes into the
        // rect array.
        faces.faceNum = n;
        for (int i = 0; i < n; ++i) {
            faces.rect[i] = kelo::faceRect(info, i);
            const __tagKeloRect& r = faces.rect[i];
            MY_LOGD("fdChunk FD[%d] fdChunk %d %d %d %d, facenum: %d", i, r.left, r.top, r.right, r.bottom, n);
        }
        // A result without faces leaves owner at -1, so no camera record matches it later.
        if (n > 0) owner = kelo::faceSensorId(info);
    }
    // Runs for the empty and null cases too, since the lock call was made for them as well.
    fd->queryUnlock(results);
}

#undef KELO_LOG_PFX_ARGS_
#define KELO_LOG_PFX_ARGS_ __FUNCTION__

// Needs mIO set for the frame, and metas[i] and infos[i] must describe the same camera. The faces
// are collected once, from the first camera's HAL metadata, then each camera's record is filled in
// place, and the records left over are marked invalid. Only the record whose sensor id equals the
// faces' owner receives them.
void S_SAT_Plugin::updateParameters(Request* request, const std::vector<IMetadata*>& metas,
                                    const std::vector<const JoinImageInfo_t*>& infos) {
    (void)request;
    using kelo::tryGetMetadata;
    MY_LOGD("updateParameters E");
    CameraAlgoParams* b = keloalgointerfacefuncs::getInstance()->ops->get_sat_params();
    const IMetadata* app = mIO.app;
    {
        IMetadata::IEntry af = app ? app->entryFor(ANDROID_CONTROL_AF_REGIONS) : IMetadata::IEntry();
        MINT32 v[5] = {0, 0, 0, 0, 0};
        // These values serve the log line only. Items the entry lacks are shown as 0.
        for (size_t i = 0; i < 5 && i < af.count(); ++i) v[i] = af.itemAt<MINT32>(i);
        MY_LOGD("wk_debug afregion(l: %d t: %d r: %d b: %d)", v[0], v[1], v[2], v[3]);
    }
    if (!b) {
        MY_LOGE("no multi-camera block");
        return;
    }

    // The frame's faces, owned by the camera they were detected on (-1: none).
    std::memset(&mFaces, 0, sizeof(mFaces));
    MINT32 owner = -1;
    if (mIO.hal1) {
        MRect prv;
        if (!tryGetMetadata<MRect>(mIO.hal1, MTK_3A_PRV_CROP_REGION, prv)) MY_LOGE("Can not get rSclCropRect meta.");
        // An empty preview crop ends the translation before any record is touched, so the block
        // keeps the earlier frame's values, isValid included.
        if (prv.s.w == 0 || prv.s.h == 0) {
            MY_LOGE("ERR: get MTK_3A_PRV_CROP_REGION failed.");
            return;
        }
        collectFaces(mIO.hal1, mFaces, owner);
    }

    // The shorter list sets the count, as both are read with the same index.
    const size_t cameras = metas.size() < infos.size() ? metas.size() : infos.size();
    // The per-camera part is a stage of its own, "operator()", and its lines
    // carry that name.
#undef KELO_LOG_PFX_ARGS_
#define KELO_LOG_PFX_ARGS_ "operator()"
    for (size_t i = 0; i < cameras && i < static_cast<size_t>(kMaxCameras); ++i) {
        SAT_FUNCTION_LIFE("operator()");
        MY_LOGD("satMetadata[%d]", static_cast<int>(i));
        const IMetadata* dyn = metas[i];
        const JoinImageInfo_t& info = *infos[i];
        // A reference into the library's block, not a copy: each write below lands in the
        // persistent record at once.
        SatCameraInput& R = b->satCameraInputs[i];
        R.isValid = 1;
        tryGetMetadata<MINT64>(dyn, ANDROID_SENSOR_EXPOSURE_TIME, R.exposureTime);
        tryGetMetadata<MINT32>(dyn, MTK_SENSOR_SENSITIVITY, R.isoSensitivity);
        // These values pass through locals that start at zero, so an absent key stores 0. Exposure
        // time, sensitivity and zoom ratio are read straight into the record instead and keep
        // their earlier value when absent.
        MINT32 metaMaster = 0;
        MUINT8 afState = 0;
        MINT64 timestamp = 0;
        MFLOAT focus = 0.0f;
        tryGetMetadata<MINT32>(dyn, KELO_MASTER_HINT, metaMaster);
        tryGetMetadata<MUINT8>(dyn, MTK_CONTROL_AF_STATE, afState);
        tryGetMetadata<MINT64>(dyn, ANDROID_SENSOR_TIMESTAMP, timestamp);
        tryGetMetadata<MFLOAT>(dyn, MTK_LENS_FOCUS_DISTANCE, focus);
        MY_LOGD("focusDistCm:%f", focus);

        tryGetMetadata<MFLOAT>(app, KELO_CONTROL_ZOOM_RATIO, R.zoomRatio);
        MRect crop(0, 0, 0, 0);  // absent: an empty region
        tryGetMetadata<MRect>(app, MTK_SCALER_CROP_REGION, crop);

        // Two header items, then five per region; the ROI is the last region's
        // box. A count the items do not hold leaves the ROI as it was.
        IMetadata::IEntry roi = dyn ? dyn->entryFor(MTK_3A_FEATURE_AF_ROI) : IMetadata::IEntry();
        // Item 1 is read next as a MINT32, so both the count and the type are checked first.
        if (!roi.isEmpty() && roi.count() >= 2 && roi.type() == TYPE_MINT32) {
            MINT32 c = roi.itemAt<MINT32>(1);
            // With c = 2 the entry needs 5 * 2 + 1 = 11 items, and base is 7: items 7 to 10 are
            // the second region's box. Its fifth item is not read and so not demanded. The 64-bit
            // product keeps a huge c from overflowing past the check.
            if (c >= 1 && static_cast<int64_t>(roi.count()) >= 5 * static_cast<int64_t>(c) + 1) {
                size_t base = static_cast<size_t>(5 * static_cast<int64_t>(c) - 3);
                R.afFocusROI = __tagKeloRect{roi.itemAt<MINT32>(base), roi.itemAt<MINT32>(base + 1),
                                             roi.itemAt<MINT32>(base + 2), roi.itemAt<MINT32>(base + 3)};
            }
        }

        kelo::HalObject<NS3Av3::IHal3A> hal3A = kelo::createHal3A(info.mSensorId, kUser);
        if (!hal3A) {
            MY_LOGE("create IHal3A instance failed");
            MY_LOGD("%s -", "operator()");
            // Only this camera is cut short: the fields from aeSettle on, such as its id, crops
            // and faces, keep their earlier values, and the loop goes on with the next camera.
            continue;
        }
        // The control gets the address of the record's own aeSettle, so the answer needs no copy
        // afterwards. The HAL object is released right after this one request.
        hal3A->send3ACtrl(static_cast<NS3Av3::E3ACtrl_T>(kAeSettleCmd), reinterpret_cast<MINTPTR>(&R.aeSettle), 0);
        hal3A.reset();
        R.cameraId = info.mSensorId;
        // Each record names its own camera as master here; the master hint from the metadata goes
        // to the log only.
        R.masterCameraId = info.mSensorId;
        R.afState = afState;
        R.sensorTimestamp = timestamp;
        // The focus distance is in diopters, that is 1/metre, so 100 / focus is in centimetres:
        // 2.0 gives 50.
        R.focusDistCm = kelo::saturateToInt32(100.0f / focus);  // 0 gives the largest int32
        MY_LOGD("zoomRatio=%f, cameraId=%d, masterCameraId=%d, metaMaster=%d", R.zoomRatio, R.cameraId,
                R.masterCameraId, metaMaster);
        MY_LOGD("aeSettle=%d, afState=%d, focusDistCm=%d", R.aeSettle, R.afState, R.focusDistCm);
        MY_LOGD("isoSensitivity=%d, exposureTime=%lld, sensorTimestamp=%lld", R.isoSensitivity,
                static_cast<long long>(R.exposureTime), static_cast<long long>(R.sensorTimestamp));
        MY_LOGD("imageInfo.mISensorClip:%f,%f,%f,%f", info.mISensorClip[0], info.mISensorClip[1],
                info.mISensorClip[2], info.mISensorClip[3]);

        // An absent crop region is stored as 0, 0, -1, -1 because the corners are inclusive.
        S_SAT_Plugin::rectConvert(&R.userCropRegion, &crop);
        // With binning 2, a clip of 0, 0, 2000, 1500 becomes 0, 0, 3998, 2998. The binning is
        // looked up by sensor id, so the role slots of the block must be set before this call.
        R.sensorIFEAppliedCrop = scaledRect(info.mISensorClip[0], info.mISensorClip[1], info.mISensorClip[2],
                                            info.mISensorClip[3], binningOf(*b, info.mSensorId));
        R.activeArraySize = _tagKeloSize{info.mActiveArraySize[0], info.mActiveArraySize[1]};
        // The owner's faces, or none: a record never keeps another frame's faces.
        if (owner >= 0 && info.mSensorId == owner)
            R.fdMetadata = mFaces;
        else
            std::memset(&R.fdMetadata, 0, sizeof(R.fdMetadata));
        // One flag for the whole block, cleared by each camera that gets this far.
        b->satFrameFlag = 0;

        // Large enough for the longest rectangle: four numbers of up to 11 characters, 8 of
        // punctuation and the terminator make 53.
        char text[64];
        formatRect(text, sizeof(text), R.sensorIFEAppliedCrop);
        MY_LOGD("sensorIFEAppliedCrop %s", text);
        formatRect(text, sizeof(text), R.userCropRegion);
        MY_LOGD("userCropRegion %s", text);
        formatRect(text, sizeof(text), R.afFocusROI);
        MY_LOGD("afFocusROI %s", text);
        std::snprintf(text, sizeof(text), "[%d, %d]", R.activeArraySize.width, R.activeArraySize.height);
        MY_LOGD("activeArraySize %s", text);
        std::snprintf(text, sizeof(text), "[%d]", R.fdMetadata.faceNum);
        MY_LOGD("fdMetadata %s", text);
        MY_LOGD("%s -", "operator()");
    }
#undef KELO_LOG_PFX_ARGS_
#define KELO_LOG_PFX_ARGS_ __FUNCTION__
    // Records past this frame's cameras describe no camera now.
    for (size_t i = cameras; i < static_cast<size_t>(kMaxCameras); ++i) b->satCameraInputs[i].isValid = 0;
    MY_LOGD("updateParameters X");
}
