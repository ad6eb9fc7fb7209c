// The preview providers' last node stage: the algorithm's per-frame results
// from the block into the request's output app metadata.
#include <NSCam/metadata/Tags.h>

#include <cstring>

#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloEntries.h"
#include "keloalgo/Saturate.h"
#include "s_fb/PreviewTranslationLog.h"
#include "s_fb/PreviewTranslation.h"

using namespace NSCam;

namespace kelo {

using kelo::makeEntry;


// Copies the block's results into locals and members first, then into the output metadata. The
// tests on portraitLight, mEngineerMode and previewModeType use what updateParameters last stored,
// and pipelineCameraId is set there too, so that stage must have run before. Every path returns 0,
// the early exits included.
int PreviewTranslation::updateMetaData(void* request, void* callback) {
    FB_LOGD(" pRequest %p,  pCallback=%p", request, callback);
    Request* req = static_cast<Request*>(request);
    const CameraAlgoParams* block = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(pipelineCameraId);
    if (!block) {
        FB_LOGE("no parameter block for instance %d", pipelineCameraId);
        return 0;
    }
    MINT32 sceneType = block->sceneType;
    MINT32 sceneChanged = block->sceneChanged;
    MINT32 portraitState = block->portraitState;
    MINT32 sensorModeResult = block->sensorModeResult;
    MINT32 bodyDetect = block->bodyDetect;
    // Stored before the request is checked, so the calibration result is kept even when this call
    // ends without writing metadata.
    mDualEasyCalibResult = block->dualEasyCalibResult;
    FB_LOGD("sceneType=%d, sceneChanged=%d, portraitState=%d, bodyDetect=%d", sceneType, sceneChanged, portraitState,
            bodyDetect);
    FB_LOGD("mHistValue[0]=%d, mHistValue[1]=%d, mHistValue[2]=%d", block->histogram[0], block->histogram[1],
            block->histogram[2]);
    // The dual preview leaves cb_sensorMode untouched and, further down, publishes neither a
    // sensor mode nor a face pose.
    if (!mVariant.dual) {
        FB_LOGD("remosaicmode cb_sensorMode from %d to %d", cb_sensorMode, sensorModeResult);
        cb_sensorMode = sensorModeResult;
    }

    MINT32 genders[kMaxFaces];
    // The size is that of the local array, so block->genders must hold at least kMaxFaces 32-bit
    // values.
    std::memcpy(genders, block->genders, sizeof(genders));
    FB_LOGD("callback genders (%d %d %d)", genders[0], genders[1], genders[2]);
    MINT32 aiMode[2] = {block->sceneModeAI, block->dirtyAIResult};
    FB_LOGD("callback sceneModeAI %d , dirtyAIResult %d", aiMode[0], aiMode[1]);
    MFLOAT facePose[3] = {block->facePose[0], block->facePose[1], block->facePose[2]};
    FB_LOGD("stepBeauty facePose(%f, %f, %f)", facePose[0], facePose[1], facePose[2]);

    for (int i = 0; i < 9; ++i) FB_LOGD("eyedetectResult[%d]: %d ", i, block->eyedetectResult[i]);
    for (int i = 0; i < kMaxFaces; ++i) FB_LOGD("entry_faceIds[%d]: %d ", i, block->faceIds[i]);
    MINT32 awb[3];
    // The result entry is built from 32-bit items, so the values are narrowed through
    // saturateToInt32 and not by a plain cast.
    for (int i = 0; i < 3; ++i) awb[i] = kelo::saturateToInt32(block->awbLightSceneAI[i]);
    MINT32 aiWord = block->aiResult;

    if (!req) {
        FB_LOGE("error return!(pRequest == NULL)");
        return 0;
    }
    kelo::MetaGuard outGuard(req->mOMetadataApp);
    IMetadata* out = outGuard.get();
    if (!out) {
        FB_LOGE("error return!(pOMetataApp == NULL)");
        return 0;
    }


    if (!mVariant.dual)
        out->update(KELO_RESULT_FACE_POSE, kelo::refillEntry(mResultLists[kFacePose], KELO_RESULT_FACE_POSE, facePose, 3));
    // Lists go through refillEntry with an mResultLists slot of their own per tag; single values
    // go through makeEntry.
    out->update(KELO_RESULT_EYE_DETECT,
                kelo::refillEntry(mResultLists[kEyeDetect], KELO_RESULT_EYE_DETECT, block->eyedetectResult, 9));
    out->update(KELO_RESULT_FACE_IDS, kelo::refillEntry(mResultLists[kFaceIds], KELO_RESULT_FACE_IDS, block->faceIds, kMaxFaces));
    if (!mVariant.dual) out->update(KELO_RESULT_SENSOR_MODE, makeEntry(KELO_RESULT_SENSOR_MODE, &cb_sensorMode, 1));
    out->update(KELO_RESULT_SCENE_TYPE, makeEntry(KELO_RESULT_SCENE_TYPE, &sceneType, 1));
    out->update(KELO_RESULT_SCENE_CHANGED, makeEntry(KELO_RESULT_SCENE_CHANGED, &sceneChanged, 1));
    // portraitLight is sticky: once a request has set it to 1 or more, later frames without the
    // tag still publish the state.
    if (portraitLight >= 1)
        out->update(KELO_RESULT_PORTRAIT_STATE, makeEntry(KELO_RESULT_PORTRAIT_STATE, &portraitState, 1));
    FB_LOGD("engineerMode=%d, mDualEasyCalibResult=%d", mEngineerMode, mDualEasyCalibResult.load());
    // A bit test: engineer mode 0x81 publishes the calibration result, 0x01 does not. The value is
    // copied to a plain local because makeEntry is given a pointer to an int.
    if (mEngineerMode & 0x80) {
        MINT32 calib = mDualEasyCalibResult.load();
        out->update(KELO_RESULT_DUAL_EASY_CALIB, makeEntry(KELO_RESULT_DUAL_EASY_CALIB, &calib, 1));
    }
    // Genders, and body detect below, depend on bit 0 of the mode: 5 (binary 101) publishes both,
    // 4 neither.
    if (previewModeType & 0x1)
        out->update(KELO_RESULT_GENDERS, kelo::refillEntry(mResultLists[kGenders], KELO_RESULT_GENDERS, genders, kMaxFaces));
    out->update(KELO_RESULT_AI_SCENE_MODE, kelo::refillEntry(mResultLists[kAiSceneMode], KELO_RESULT_AI_SCENE_MODE, aiMode, 2));
    out->update(KELO_RESULT_AWB_LIGHT_SCENE, kelo::refillEntry(mResultLists[kAwbLightScene], KELO_RESULT_AWB_LIGHT_SCENE, awb, 3));
    out->update(KELO_RESULT_AI_AUX, makeEntry(KELO_RESULT_AI_AUX, &aiWord, 1));
    if (previewModeType & 0x1) out->update(KELO_RESULT_BODY_DETECT, makeEntry(KELO_RESULT_BODY_DETECT, &bodyDetect, 1));
    return 0;
}

}  // namespace kelo
