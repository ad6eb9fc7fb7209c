// The preview providers' first node stage: the frame's metadata and the
// sensor's static characteristics into the algorithm library's block.
//
// Many values are sticky (an absent tag keeps the last value); the block is
// written once at the end as one snapshot, so a frame whose translation stops
// early leaves the previous frame's values in place.
#include <NSCam/NSMetadataProviderManager.h>
#include <NSCam/metadata/Tags.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "keloalgo/FaceResult.h"
#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/SensorStatic.h"
#include "s_fb/PreviewTranslation.h"
#include "s_fb/PreviewTranslationLog.h"

// Every line of this unit belongs to the updateParameters stage, whichever
// helper writes it, and is named after the stage.
#undef KELO_LOG_PFX_ARGS_
// Has to stay below the includes: a macro is expanded where it is used, so the log calls from here
// on take this definition.
#define KELO_LOG_PFX_ARGS_ "updateParameters"

using namespace NSCam;

namespace kelo {

namespace {

// Items 0..min(count, cap)-1 of an int32 list replace the first elements.
template <class T>
int readList(const IMetadata* meta, MUINT32 tag, T* dst, size_t cap) {
    // Returns the entry's full count, not the number copied: 25 items with a cap of 22 fill 22
    // elements and return 25. A list of 5 replaces elements 0 to 4 and leaves the rest at their
    // last values. The cap must not exceed the length of dst, since nothing else bounds the
    // writes.
    if (!meta) return 0;
    IMetadata::IEntry e = meta->entryFor(tag);
    size_t n = std::min(e.count(), cap);
    for (size_t i = 0; i < n; ++i) dst[i] = e.itemAt<T>(i);
    return static_cast<int>(e.count());
}

// The block's rectangle starts with the size and ends with the position: a 2000x1500 crop at (100,
// 50) becomes {2000, 1500, 100, 50}.
void setCrop(KeloCropRect& dst, const MRect& r) { dst = KeloCropRect{r.s.w, r.s.h, r.p.x, r.p.y}; }

}  // namespace

// Both structures are cleared bytewise, so they must stay plain data without constructors or
// owning members. updateParameters clears mFrame again for each frame that has a request.
PreviewTranslation::PreviewTranslation(const Variant& variant) : mVariant(variant) {
    std::memset(&mFrame, 0, sizeof(mFrame));
    std::memset(&mFdInfo, 0, sizeof(mFdInfo));
}

// Derives the zoom from cropRegion, by a different rule per variant. The beauty preview takes the
// crop as centred and counts its left margin twice: width 2000 at x 1000 gives (2000 + 2 * 1000) /
// 2000 = 2.0. The dual preview divides the sensor width instead: 4000 / 2000 = 2.0.
void PreviewTranslation::updatePlatformZoomRatio() {
    // This branch needs sensorActiveSize, which readStatic sets, so readStatic has to run before
    // the crop is read.
    if (mVariant.dual) {
        // Active width over crop width; only for a real crop of a known array.
        if (cropRegion.s.w > 0 && sensorActiveSize[0] > 0)
            platformZoomRatio = static_cast<float>(sensorActiveSize[0]) / static_cast<float>(cropRegion.s.w);
        return;
    }
    // A crop of width 0 leaves the ratio as it was. The sum is formed in 64
    // bits: the crop comes from the application and may be anything.
    if (cropRegion.s.w != 0)
        platformZoomRatio = static_cast<float>(static_cast<int64_t>(cropRegion.s.w) + 2 * static_cast<int64_t>(cropRegion.p.x)) /
                            static_cast<float>(cropRegion.s.w);
}

// Takes the sensor's fixed properties into members and into the frame's two texts. The dual
// preview looks them up by logical device id, the beauty preview by mOpenID1. Runs first in the
// frame because the camera id it derives selects the algorithm's block, and because later steps
// use the active size.
void PreviewTranslation::readStatic(FrameLocal& f) {
    const kelo::SensorStatic st = mVariant.dual ? kelo::readDeviceStatic(mLogicDeviceId) : kelo::readSensorStatic(mOpenID1);
    if (!st.hasProvider) {
        // This line carries no variant marker in the dual preview either.
        if (mVariant.dual && mdebuglog)
            MY_LOGE("pMetadataProvider.get() == NULL, mLogicDeviceId: %d", mLogicDeviceId);
        else if (!mVariant.dual)
            FB_LOGE("pMetadataProvider.get() == NULL, mOpenID1: %d", mOpenID1);
        // Leaves before the facing is reset, so without a provider the active size, facing and
        // camera id all keep their last values, while the two texts stay zero from the frame's
        // clearing.
        return;
    }
    if (st.hasActiveArray) {
        const MRect& active = st.activeArray;
        // Set again on each frame with a known array, which also undoes the size satAdjust put
        // here during the frame before.
        sensorActiveSize[0] = active.s.w;
        sensorActiveSize[1] = active.s.h;
        FB_LOGD("mOpenID1: %d, active array(%d, %d, %dx%d)", mOpenID1, active.p.x, active.p.y, active.s.w,
                active.s.h);
        FB_LOGD("sensorActiveSize: width %d, height %d", sensorActiveSize[0], sensorActiveSize[1]);
    } else {
        FB_LOGE("!no static info: MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION(ANDROID_SENSOR_INFO_ACTIVE_ARRAY_SIZE)");
    }

    // A missing facing shows as -1 in the block, but pipelineCameraId is not reset with it and
    // goes on selecting the last camera's instance.
    mCameraFacing = -1;
    if (st.hasFacing) {
        mCameraFacing = st.facing;
        FB_LOGD("mCameraFacing : %d", mCameraFacing);
        pipelineCameraId = kelo::pipelineCameraIdForFacing(st.facing);
    } else {
        FB_LOGE("!no static info: MTK_SENSOR_INFO_FACING(ANDROID_LENS_FACING)");
    }

    // The copies below take their length from the destination, so a shorter source text would be
    // read past its end. The check turns such a size change into a build error.
    static_assert(sizeof(f.cameraType) == sizeof(st.type) && sizeof(f.cameraComposition) == sizeof(st.composition),
                  "the preview texts are the static texts");
    if (st.hasType) {
        std::memcpy(f.cameraType, st.type, sizeof(f.cameraType));
        // Printed with an explicit maximum length because the copied field need not contain a
        // terminating zero.
        FB_LOGD("preview cameraType: %.*s, count=%d", static_cast<int>(sizeof(f.cameraType)), f.cameraType,
                st.typeCount);
    } else {
        FB_LOGE("!no static info: COM_KELO_CHI_OVERRIDE_CAMERATYPE");
    }
    if (st.hasComposition) {
        std::memcpy(f.cameraComposition, st.composition, sizeof(f.cameraComposition));
        FB_LOGD("preview cameraComposition: %.*s, count=%d", static_cast<int>(sizeof(f.cameraComposition)),
                f.cameraComposition, st.compositionCount);
    } else {
        FB_LOGE("preview cameraComposition: NULL, !no static info: KELO_CAMERA_COMPOSITION");
    }
}

// Reads the application's controls. Values held in members keep their last setting when the tag is
// absent; values held in f fall back to 0, because f is cleared for the frame. The single values
// come before the lists since readListsBeauty uses the two beauty levels read here.
void PreviewTranslation::readApp(const IMetadata* app, FrameLocal& f) {
    using kelo::tryGetMetadata;
    // Kept in f, so a request without the tag means mode 0. Bit 0 is tested later in readFaces,
    // which is why the application metadata is read before the HAL metadata.
    tryGetMetadata<MINT32>(app, KELO_CONTROL_CURRENTMODE, f.currentmode);
    FB_LOGD("preview currentmode =%d", f.currentmode);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_ENGINEER_MODE, mEngineerMode);
    FB_LOGD("preview engineerMode =%d", mEngineerMode);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_PORTRAIT_LIGHT_TYPE, portraitLight);
    FB_LOGD("preview portraitLight =%d", portraitLight);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_SCENE_DETECT, sceneDetect);
    FB_LOGD("preview sceneDetect =%d", sceneDetect);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_AI_ALGO_DETECT, AIAlgoDetect);
    FB_LOGD("preview AIAlgoDetect =%d", AIAlgoDetect);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_HDR_STATE, hdrState);
    FB_LOGD("preview hdrState =%d", hdrState);
    // This local serves the log line in both variants; the level that reaches beautyParams is read
    // separately below, for the beauty preview alone.
    MINT32 beautyLevelLogged = 0;
    tryGetMetadata<MINT32>(app, KELO_CONTROL_BEAUTY_LEVEL, beautyLevelLogged);
    FB_LOGD("beautyLevel: %d", beautyLevelLogged);
    tryGetMetadata<MINT32>(app, ANDROID_JPEG_ORIENTATION, orientation);
    FB_LOGD("preview orientation =%d", orientation);
    tryGetMetadata<MFLOAT>(app, KELO_CONTROL_ZOOM_RATIO, zoomRatio);
    FB_LOGD("preview zoomRatio: %f", zoomRatio);
    if (mVariant.dual) {
        // The tag is read into a plain int and then stored, because currentUiMode is accessed
        // through load() elsewhere and is not a plain MINT32. Without the tag the old value is
        // stored back.
        MINT32 uiMode = currentUiMode;
        tryGetMetadata<MINT32>(app, KELO_CONTROL_CURRENT_UI_MODE, uiMode);
        currentUiMode = uiMode;
        // Written as the beauty provider writes it, without the variant marker.
        if (mdebuglog) MY_LOGE(" currentUiMode: %d", uiMode);
    }
    tryGetMetadata<MINT32>(app, KELO_CONTROL_PORTRAIT_STYLE, portraitStyle);
    FB_LOGD("preview portraitStyle: %d", portraitStyle);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_STYLE_PARAMS, f.stylePreviewParams);
    FB_LOGD("preview stylePreviewParams: %d", f.stylePreviewParams);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_GENDER_TYPE, f.genderPreviewType);
    FB_LOGD("preview genderPreviewType: %d", f.genderPreviewType);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_BEAUTY_STATE, f.beautyPreviewState);
    FB_LOGD("preview beautyPreviewState: %d", f.beautyPreviewState);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_PORTRAIT_STATE, f.portraitPreviewState);
    FB_LOGD("preview portraitPreviewState: %d", f.portraitPreviewState);
    if (!mVariant.dual) {
        tryGetMetadata<MINT32>(app, KELO_CONTROL_SINGLE_BLUR_LEVEL, f.singleBlurPreviewLevel);
        FB_LOGD("preview singleBlurPreviewLevel: %d", f.singleBlurPreviewLevel);
    }
    tryGetMetadata<MINT32>(app, KELO_CONTROL_EYE_TRACK_ID, eyeTrackId);
    FB_LOGD("preview eyeTrackId: %d", eyeTrackId);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_EYE_DETECT_ENABLE, eyeDetectEnable);
    FB_LOGD("preview eyeDetectEnable: %d", eyeDetectEnable);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_AI_SCENE_MODE, aiSceneMode);
    FB_LOGD("preview aiSceneMode: %d", aiSceneMode);
    // Must come before readListsBeauty, which may copy both levels into beautyParams.
    if (!mVariant.dual) {
        tryGetMetadata<MINT32>(app, KELO_CONTROL_BEAUTY_LEVEL, f.beautylevel);
        FB_LOGD("preview beautylevel: %d", f.beautylevel);
        tryGetMetadata<MINT32>(app, KELO_CONTROL_BEAUTY_SKIN_LEVEL, f.beautyskinlevel);
        FB_LOGD("preview beautyskinlevel: %d", f.beautyskinlevel);
    }

    // Not sticky: without the tag the detect mask becomes 0. It is read as a signed 64-bit value,
    // the type asked of the metadata, and then reinterpreted as unsigned.
    MINT64 detect = 0;
    tryGetMetadata<MINT64>(app, KELO_CONTROL_PREVIEW_DETECT, detect);
    previewdetect = static_cast<MUINT64>(detect);
    IMetadata::IEntry ai = app->entryFor(KELO_CONTROL_AI_SCENE_TYPE);
    // Not sticky either. No items give scene type -1 and market flag 0; one item sets the type and
    // still gives flag 0; two or more items set both.
    aiSceneType = ai.count() >= 1 ? ai.itemAt<MINT32>(0) : -1;
    isMarketScene = ai.count() >= 2 ? ai.itemAt<MINT32>(1) : 0;
    FB_LOGD("preview aiSceneType Count : %d, aiSceneType: %d, isMarketScene: %d", static_cast<int>(ai.count()),
            aiSceneType, isMarketScene);

    if (mVariant.dual)
        readListsDual(app);
    else
        readListsBeauty(app, f);

    MRect crop;
    // Read into a local, so a request without a crop leaves both cropRegion and the zoom ratio as
    // they were.
    if (tryGetMetadata<MRect>(app, MTK_SCALER_CROP_REGION, crop)) {
        cropRegion = crop;
        updatePlatformZoomRatio();
        if (mVariant.dual)
            FB_LOGD("cropRegion: [%d,%d %dx%d], sensorActiveSize(%d, %d), platforZoomRatio %f", crop.p.x, crop.p.y,
                    crop.s.w, crop.s.h, sensorActiveSize[0], sensorActiveSize[1], platformZoomRatio);
        else
            FB_LOGD("cropRegion: [%d,%d %dx%d], sensorActiveSize(%d, %d)", crop.p.x, crop.p.y, crop.s.w, crop.s.h,
                    sensorActiveSize[0], sensorActiveSize[1]);
    } else {
        FB_LOGE("!Can not get cropRect_metadata.");
    }
    // The beauty preview does not read the AE region, and writeBlock accordingly leaves the
    // block's aeRoi alone for it.
    if (mVariant.dual) readAeRegions(app);
}

// Reads the beauty preview's lists and related single values. The order matters at the start: the
// algorithm type and the parameter list must both be in place before the override that follows
// them.
void PreviewTranslation::readListsBeauty(const IMetadata* app, FrameLocal& f) {
    using kelo::tryGetMetadata;
    tryGetMetadata<MINT32>(app, KELO_CONTROL_BEAUTY_ALGO_TYPE, beautyAlgoType);
    FB_LOGD("preview beautyAlgoType: %d", beautyAlgoType);
    int n = readList<MINT32>(app, KELO_CONTROL_BEAUTY_PARAMS, beautyParams, 22);
    FB_LOGD("Beauty New Paramters Count : %d", n);
    // For type 2 the two levels replace the first three parameters, even if the list has just
    // supplied them: skin level 40 and beauty level 60 give 40, 60, 60, with elements 3 to 21
    // untouched. A level whose tag is absent counts as 0. The type is sticky, so the override
    // stays in force until another type arrives.
    if (beautyAlgoType == 2) {
        beautyParams[0] = f.beautyskinlevel;
        beautyParams[1] = f.beautylevel;
        beautyParams[2] = f.beautylevel;
    }
    tryGetMetadata<MINT32>(app, KELO_CONTROL_STEP_BEAUTY, f.stepBeauty);
    FB_LOGD("preview stepBeauty: %d", f.stepBeauty);
    n = readList<MINT32>(app, KELO_CONTROL_MAKEUP_PARAMS, makeupParams, 10);
    FB_LOGD("Beauty makenewup Paramters Count : %d", n);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_MAKEUP_MALE, MaleValue);
    FB_LOGD("preview MaleValue: %d", MaleValue);
    n = readList<MINT32>(app, KELO_CONTROL_MAKEUP_TYPE_PARAMS, makeupTypeParams, 8);
    FB_LOGD("Beauty makenewup type Paramters Count : %d", n);
    n = readList<MINT32>(app, KELO_CONTROL_MAKEUP_VALUE_PARAMS, makeupValueParams, 8);
    FB_LOGD("Beauty makenewup value Paramters Count : %d", n);
    // These items are bytes, unlike the 32-bit lists above. The template argument sets both the
    // type read from the entry and the element type of the destination, so the two have to agree.
    n = readList<MUINT8>(app, KELO_CONTROL_BODY_PARAMS, bodyParams, 7);
    FB_LOGD("Beauty Body Paramters Count : %d", n);
}

// The dual preview's order: the lists first, then the single values; no
// beauty-level override and no step beauty.
void PreviewTranslation::readListsDual(const IMetadata* app) {
    using kelo::tryGetMetadata;
    // The result of readList is used for the log alone; a list that is absent or short leaves the
    // remaining elements as the last frame had them.
    int n = readList<MINT32>(app, KELO_CONTROL_BEAUTY_PARAMS, beautyParams, 22);
    FB_LOGD("Beauty New Paramters Count : %d", n);
    n = readList<MUINT8>(app, KELO_CONTROL_BODY_PARAMS, bodyParams, 7);
    FB_LOGD("Beauty Body Paramters Count : %d", n);
    n = readList<MINT32>(app, KELO_CONTROL_MAKEUP_PARAMS, makeupParams, 10);
    FB_LOGD("Beauty makenewup Paramters Count : %d", n);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_BEAUTY_ALGO_TYPE, beautyAlgoType);
    FB_LOGD("preview beautyAlgoType: %d", beautyAlgoType);
    tryGetMetadata<MINT32>(app, KELO_CONTROL_MAKEUP_MALE, MaleValue);
    FB_LOGD("preview MaleValue: %d", MaleValue);
    n = readList<MINT32>(app, KELO_CONTROL_MAKEUP_TYPE_PARAMS, makeupTypeParams, 8);
    FB_LOGD("Beauty makenewup type Paramters Count : %d", n);
    n = readList<MINT32>(app, KELO_CONTROL_MAKEUP_VALUE_PARAMS, makeupValueParams, 8);
    FB_LOGD("Beauty makenewup value Paramters Count : %d", n);
}

// The first AE region (xmin, ymin, xmax, ymax); an entry with fewer items
// keeps the previous ROI.
void PreviewTranslation::readAeRegions(const IMetadata* app) {
    IMetadata::IEntry e = app->entryFor(ANDROID_CONTROL_AE_REGIONS);
    FB_LOGD("android aeregions Paramters Count : %d", static_cast<int>(e.count()));
    // The type is checked too, because the items are read as 32-bit integers. Items after the
    // fourth are ignored, so with several regions the first one counts.
    if (e.count() >= 4 && e.type() == TYPE_MINT32)
        for (size_t i = 0; i < 4; ++i) aeRoi[i] = e.itemAt<MINT32>(i);
    FB_LOGD("Get ANDROID_CONTROL_AE_REGIONS, aeTopLeftX:%d, aeTopLeftY: %d, aeBottomRightX:%d, aeBottomRightY:%d",
            aeRoi[0], aeRoi[1], aeRoi[2], aeRoi[3]);
}


// Fills the beauty preview's faces from the latest detection for sensor mOpenID1. The face count
// in f starts at 0, so a failed query reports no faces unless holdLastFaces changes that. mFdInfo
// is a member and outlives the frame, hence the preparation before the query and again after a
// failed one.
void PreviewTranslation::readFaces(const IMetadata* hal, FrameLocal& f) {
    android::sp<IFDContainer> fd =
        IFDContainer::createInstance("StreamingProvider", IFDContainer::eFDContainer_Opt_Read);
    MINT64 p1Timestamp = 0;
    if (!kelo::tryGetMetadata<MINT64>(hal, MTK_P1NODE_FRAME_TIMESTAMP, p1Timestamp))
        FB_LOGE("Can not get p1 timestamp meta.");
    // On this model the request names the sensor, so mOpenID1 is refreshed before the face query
    // uses it. readStatic has already run by now and sees the new id from the next frame on.
    if (!mVariant.dual && mModelIsQM3507) {
        if (kelo::tryGetMetadata<MINT32>(hal, MTK_HAL_REQUEST_SENSOR_ID, mOpenID1))
            FB_LOGD("mOpenID1: %d", mOpenID1);
        else
            FB_LOGD("!Can not get REQUEST_SENSOR_ID_metadata.");
    }

    // A query that finds nothing must not leave a previous result behind.
    kelo::prepareFaceQuery(mFdInfo);
    bool found = fd != nullptr && fd->queryLatest(mOpenID1, mFdInfo);
    if (!found) {
        kelo::prepareFaceQuery(mFdInfo);
        FB_LOGW("fdChunk FD data is not found");
    } else {
        int n = kelo::faceCount(mFdInfo);
        FB_LOGD("fdChunk FD num:%d, MAX_FACES: %d", mFdInfo.number_of_faces, kMaxFaces);
        // The loop and the stored count both use the result of faceCount, not the raw
        // number_of_faces, which goes to the log alone. Ids past the last face are not cleared
        // here.
        for (int i = 0; i < n; ++i) {
            f.faceInfo.rect[i] = kelo::faceRect(mFdInfo, i);
            faceIds[i] = kelo::faceId(mFdInfo, i);
            const __tagKeloRect& r = f.faceInfo.rect[i];
            FB_LOGD("fdChunk FD[%d] fdChunk %d %d %d %d, facenum: %d faceId %d", i, r.left, r.top, r.right, r.bottom,
                    n, faceIds[i]);
        }
        f.faceInfo.faceNum = n;
    }
    // Called whether or not the query found anything, and after f.faceInfo is filled, since it is
    // given that structure to work on. Without application metadata the mode is 0 and the call is
    // skipped.
    if (f.currentmode & 0x1) holdLastFaces(mFdInfo, &f.faceInfo);
    FB_LOGD("pvFace->face_num %d faceInfo %d", f.faceInfo.faceNum, mFdInfo.number_of_faces);
}

// Faces of the dual preview: the newest result of the half second before the
// frame's P1 timestamp, whatever sensor it was detected on. The container is
// opened under the same user as the beauty provider's.
void PreviewTranslation::readFacesWindow(const IMetadata* hal, FrameLocal& f) {
    android::sp<IFDContainer> fd =
        IFDContainer::createInstance("StreamingProvider", IFDContainer::eFDContainer_Opt_Read);
    MINT64 t = 0;
    if (!kelo::tryGetMetadata<MINT64>(hal, MTK_P1NODE_FRAME_TIMESTAMP, t)) FB_LOGE("Can not get p1 timestamp meta.");
    // Nothing has been locked yet, so leaving here needs no unlock. The frame then has no faces,
    // as f was cleared.
    if (fd == nullptr) return;
    // Times are in nanoseconds, so 500000000 is half a second: a frame stamped 2000000000 asks for
    // results from 1500000000 to 2000000000.
    std::vector<MTKFDContainerInfo*> results = fd->queryLock(t - 500000000, t);
    if (results.empty()) {
        FB_LOGD("fdChunk FD size:%lu", static_cast<unsigned long>(results.size()));
    } else if (results.back() == nullptr) {
        FB_LOGD("fdChunk FD data is not found");
    } else {
        // A reference into the locked results, not a copy. It must not be used after queryUnlock,
        // which is why the rectangles and ids are copied out inside this branch.
        const MTKFDContainerInfo& info = *results.back();
        int n = kelo::faceCount(info);
        FB_LOGD("fdChunk FD num:%d, MAX_FACES: %d", info.number_of_faces, kMaxFaces);
        for (int i = 0; i < n; ++i) {
            f.faceInfo.rect[i] = kelo::faceRect(info, i);
            faceIds[i] = kelo::faceId(info, i);
            const __tagKeloRect& r = f.faceInfo.rect[i];
            FB_LOGD("fdChunk FD[%d] fdChunk %d %d %d %d, facenum: %d faceId %d", i, r.left, r.top, r.right, r.bottom,
                    n, faceIds[i]);
        }
        f.faceInfo.faceNum = n;
    }
    // All three branches above reach this line, the empty result included. A return added between
    // queryLock and here would leave the results locked.
    fd->queryUnlock(results);
}

// Reads the pipeline's HAL metadata. False means that the frame has no usable preview crop, and
// updateParameters then stops without writing the block. The checks that follow the crop do not
// fail the frame: a missing P1 crop is logged and the last one kept.
bool PreviewTranslation::readHal(const IMetadata* hal, FrameLocal& f) {
    using kelo::tryGetMetadata;
    tryGetMetadata<MINT32>(hal, MTK_PIPELINE_FRAME_NUMBER, f.framenumber);
    FB_LOGD("framenumber =%d", f.framenumber);
    tryGetMetadata<MINT32>(hal, MTK_PIPELINE_REQUEST_ID, f.requestId);
    FB_LOGD("requestId =%d", f.requestId);

    MRect prvCrop;
    if (!tryGetMetadata<MRect>(hal, MTK_3A_PRV_CROP_REGION, prvCrop)) FB_LOGE("Can not get rSclCropRect meta.");
    // The crop acts purely as a gate and is not stored. It is tested before the faces and the P1
    // crops are read, so a rejected frame leaves those members unchanged.
    if (prvCrop.s.w == 0 || prvCrop.s.h == 0) {
        FB_LOGE("ERR: get MTK_3A_PRV_CROP_REGION failed.");
        return false;
    }

    if (mVariant.dual)
        readFacesWindow(hal, f);
    else
        readFaces(hal, f);

    // One local serves all four reads. That works because each member is assigned only when its
    // own read succeeds, so a missing tag cannot pass on the rectangle of the tag before it.
    MRect r;
    if (tryGetMetadata<MRect>(hal, MTK_P1NODE_YUV_CROP_REGION, r)) {
        cropP1YuvRegion = r;
        FB_LOGE("cropP1YuvRegion: [%d,%d %dx%d] ", r.p.x, r.p.y, r.s.w, r.s.h);
    } else {
        FB_LOGE("!Can not get cropRect_P1Yuv_metadata.");
    }
    if (tryGetMetadata<MRect>(hal, MTK_P1NODE_SCALAR_CROP_REGION, r)) {
        cropP1ScaleRegion = r;
        FB_LOGE("cropP1ScaleRegion: [%d,%d %dx%d] ", r.p.x, r.p.y, r.s.w, r.s.h);
    } else {
        FB_LOGE("!Can not get cropRect_P1Scalar_metadata.");
    }
    if (tryGetMetadata<MRect>(hal, MTK_P1NODE_SENOSR_CROP_REGION, r)) {
        cropP1SensorRegion = r;
        // The ratio is formed from the application's cropRegion, not from the sensor crop just
        // stored. The dual preview computes it in readApp alone.
        if (!mVariant.dual) updatePlatformZoomRatio();
        FB_LOGE("cropP1SensorRegion: [%d,%d %dx%d]  platformZoomRatio = %f ", r.p.x, r.p.y, r.s.w, r.s.h,
                platformZoomRatio);
    } else {
        FB_LOGE("!Can not get cropRect_P1Sensor_metadata.");
    }
    if (tryGetMetadata<MRect>(hal, MTK_P1NODE_RESIZE_CROP_REGION, r)) {
        cropP1ResizeRegion = r;
        FB_LOGE("cropP1ResizeRegion: [%d,%d %dx%d] ", r.p.x, r.p.y, r.s.w, r.s.h);
    } else {
        FB_LOGE("!Can not get cropRect_P1Resize_metadata.");
    }
    return true;
}

// Handles two kinds of values. The gains, lux index, exposure, ISO and colour temperature go
// through locals that start at 0, so a missing tag resets them. From refocusLevel on, the tags are
// read straight into members, so a missing tag keeps the last value.
void PreviewTranslation::readDynamic(const IMetadata* dyn, FrameLocal& f) {
    using kelo::tryGetMetadata;
    // A dynamic container without one of these tags means 0, not "keep".
    MINT32 tempSensorGain = 0, tempIspGain = 0, tempLux = 0, tempAdrc = 0, iso = 0, cct = 0;
    MINT64 expNs = 0;
    tryGetMetadata<MINT32>(dyn, MTK_3A_FEATURE_AE_SENSOR_GAIN, tempSensorGain);
    // Fixed-point to float, with 1024 standing for a gain of 1: a raw 2048 gives 2.0. The ISP gain
    // below uses 4096 as its unit, so a raw 6144 gives 1.5, and the ADRC gain uses 1000.
    sensorGain = static_cast<float>(tempSensorGain) / 1024.0f;
    FB_LOGD("preview: sensorGain: %f, tempSensorGain: %d", sensorGain, tempSensorGain);
    tryGetMetadata<MINT32>(dyn, MTK_3A_FEATURE_AE_ISP_GAIN, tempIspGain);
    ispGain = static_cast<float>(tempIspGain) / 4096.0f;
    FB_LOGD("preview: ispGain: %f, tempIspGain: %d", ispGain, tempIspGain);
    tryGetMetadata<MINT32>(dyn, MTK_3A_FEATURE_AE_LUX_INDEX, tempLux);
    luxIndex = static_cast<float>(tempLux);
    FB_LOGD("preview: luxIndex: %f", luxIndex);
    tryGetMetadata<MINT32>(dyn, MTK_3A_FEATURE_ADRC_GAIN, tempAdrc);
    adrcGain = static_cast<float>(tempAdrc) / 1000.0f;
    FB_LOGD("preview: adrcGain: %f", adrcGain);
    tryGetMetadata<MINT64>(dyn, ANDROID_SENSOR_EXPOSURE_TIME, expNs);
    exposureTimeNs = expNs;
    // Whole milliseconds, rounded down: 33333333 ns becomes 33, and anything below 1000000 ns
    // becomes 0. The exact time stays available in exposureTimeNs.
    exposureTime = static_cast<MINT32>(expNs / 1000000);
    FB_LOGD("preview: exposureTime: %d, exposureTimeNs: %ld", exposureTime, static_cast<long>(exposureTimeNs));
    tryGetMetadata<MINT32>(dyn, MTK_SENSOR_SENSITIVITY, iso);
    isoValue = iso;
    FB_LOGD("preview: isoValue: %d", isoValue);
    tryGetMetadata<MINT32>(dyn, MTK_3A_FEATURE_AWB_CCT, cct);
    awbCct = cct;
    FB_LOGD("preview: awbCct: %d", awbCct);
    // Must follow both gain conversions. With a sensor gain of 2.0 and an ISP gain of 1.5, both
    // results are 3.0; if either tag is missing, both are 0.
    realGain = safeGain = ispGain * sensorGain;
    FB_LOGD("preview: realGain: %f, safeGain: %f", realGain, safeGain);

    if (tryGetMetadata<MINT32>(dyn, MTK_STEREO_FEATURE_DOF_LEVEL, refocusLevel))
        FB_LOGD("preview refocusLevel:%u", static_cast<unsigned>(refocusLevel));
    else
        FB_LOGE("Get Meta: MTK_STEREO_FEATURE_DOF_LEVEL Error");
    if (tryGetMetadata<MFLOAT>(dyn, MTK_LENS_FOCUS_DISTANCE, focusDistance))
        FB_LOGD("preview focusDistance:%f", focusDistance);
    else
        FB_LOGE("Get Meta :MTK_LENS_FOCUS_DISTANCE Error");
    if (tryGetMetadata<MUINT8>(dyn, MTK_CONTROL_AF_STATE, afStatus))
        FB_LOGD("preview afStatus:%u", afStatus);
    else
        FB_LOGE("Get Meta :MTK_CONTROL_AF_STATE Error");
    if (tryGetMetadata<MUINT8>(dyn, MTK_CONTROL_AF_MODE, afMode))
        FB_LOGD("preview afMode:%u", afMode);
    else
        FB_LOGE("Get Meta :MTK_CONTROL_AF_MODE Error");
    if (tryGetMetadata<MUINT8>(dyn, MTK_CONTROL_AE_LOCK, aeLock))
        FB_LOGD("preview aeLock:%u", aeLock);
    else
        FB_LOGE("Get Meta :MTK_CONTROL_AE_LOCK Error");
    if (tryGetMetadata<MUINT8>(dyn, MTK_CONTROL_AE_STATE, aeState))
        FB_LOGD("preview aeStatus:%u", aeState);
    else
        FB_LOGE("Get Meta :MTK_CONTROL_AE_STATE Error");
    if (tryGetMetadata<MUINT8>(dyn, MTK_CONTROL_AE_MODE, aeMode))
        FB_LOGD("preview aemode:%u", aeMode);
    else
        FB_LOGE("Get Meta :MTK_CONTROL_AE_MODE Error");

    // Derived from aeMode, which is sticky, so a frame without the AE mode tag repeats the last
    // answer. If there is no dynamic metadata at all, this line is not reached and the status
    // stays 0.
    f.flashStatus = aeMode == 3 ? 1 : 0;
    FB_LOGD("preview flashStatus:%u", static_cast<unsigned>(f.flashStatus));
    if (tryGetMetadata<MINT32>(dyn, COM_QTI_STATS_CONTROL_ISLLSNEED, isLLSOn))
        FB_LOGD("preview: isLLSOn: %d", isLLSOn);
    else
        FB_LOGE("Get Meta :COM_QTI_STATS_CONTROL_ISLLSNEED Error");

    // Two header items, then five per region; the ROI is the last region's box.
    IMetadata::IEntry roi = dyn->entryFor(MTK_3A_FEATURE_AF_ROI);
    if (roi.isEmpty()) {
        FB_LOGE("preview Get AF ROI failed!");
        // No entry clears the ROI instead of keeping the old one. Returning is harmless to the
        // other values because the ROI is the last thing read.
        std::memset(afRoi, 0, sizeof(afRoi));
        return;
    }
    // Item 1 holds the region count; an entry with a single item counts as having no region.
    MINT32 num = roi.count() >= 2 ? roi.itemAt<MINT32>(1) : 0;
    // Checks that the last region's four box items exist: one region needs items 2 to 5, so at
    // least 6 items, and (6 - 1) / 5 = 1 admits it. Two regions need 11, for items 7 to 10. Zero
    // and negative counts fail the first test.
    if (num >= 1 && num <= (static_cast<MINT32>(roi.count()) - 1) / 5) {
        // The start index is 5 * num - 3: region 1 starts at item 2, region 2 at item 7.
        for (int i = 0; i < 4; ++i) afRoi[i] = roi.itemAt<MINT32>(static_cast<size_t>(5 * num - 3 + i));
    } else {
        // A region count that the items do not hold: treated as no ROI.
        std::memset(afRoi, 0, sizeof(afRoi));
    }
    FB_LOGD("preview Get AF ROI refocusLevel:%d, afStatus:%u, focusDistance:%f, afROINum:%d, afTopLeftX:%d, "
            "afTopLeftY: %d, afBottomRightX:%d, afBottomRightY:%d",
            refocusLevel, afStatus, focusDistance, num, afRoi[0], afRoi[1], afRoi[2], afRoi[3]);
}

// Replaces the active size, role and digital zoom with those of the camera the block names as
// current. It reads block fields that writeBlock does not set, and must run before writeBlock so
// that the adjusted values are the ones written. If no candidate matches, the role stays 0 and the
// size stays as readStatic left it.
void PreviewTranslation::satAdjust(const CameraAlgoParams& block, FrameLocal& f) {
    // Maps the candidate's slot to its role by position. The last step is not consecutive: slot 3
    // gives role 5.
    static const MINT32 kRoles[4] = {1, 2, 3, 5};
    for (int k = 0; k < 4; ++k) {
        const SatCamParams& cam = block.satCamParams[k];
        FB_LOGD("SAT Candidate camera id: %d, current cameraId : %d, isSATEnable %d", cam.cameraID,
                block.satCurrentCameraId, cam.enable);
        // A candidate must both match the current id and be enabled. The loop does not stop at a
        // match, so if two slots qualify, the later one wins.
        if (cam.cameraID != block.satCurrentCameraId || !cam.enable) continue;
        MINT32 oldW = sensorActiveSize[0], oldH = sensorActiveSize[1];
        sensorActiveSize[0] = cam.activeWidth;
        sensorActiveSize[1] = cam.activeHeight;
        f.cameraSatRole = kRoles[k];
        // The rectangles are parallel to satCamParams: slot k of one belongs to slot k of the
        // other.
        const __tagKeloRect& r = block.captureZoomRects[k];
        // In 64 bits: the library's rectangle is not trusted to be ordered.
        int64_t w = static_cast<int64_t>(r.right) - r.left;
        // Subtracting 32-bit edges directly could overflow, for instance with a large positive
        // bottom and a negative top.
        int64_t h = static_cast<int64_t>(r.bottom) - r.top;
        // A degenerate rectangle or active size leaves the digital zoom as it was.
        if (w > 0 && h > 0 && cam.activeHeight > 0) {
            // Comparing the aspect ratios picks the smaller of the two scale factors. An active
            // size of 4000x2250 (1.78) with a rectangle of 2000x1500 (1.33) uses the heights: 2250
            // / 1500 = 1.5, where the widths would give 2.0. With 4000x3000 the ratios are equal
            // and the widths give 2.0.
            double activeRatio = static_cast<double>(cam.activeWidth) / cam.activeHeight;
            double cropRatio = static_cast<double>(w) / static_cast<double>(h);
            if (activeRatio > cropRatio)
                mDigitalZoom = static_cast<float>(static_cast<double>(cam.activeHeight) / static_cast<double>(h));
            else
                mDigitalZoom = static_cast<float>(cam.activeWidth) / static_cast<float>(w);
        }
        FB_LOGD("[%s] SAT adjust sensorActiveSize (%d, %d) to (%d, %d), cameraSatRole %d, capCropRegion(l=%d, t=%d, "
                "r=%d, b=%d), mDigitalZoom :%f, capCropRegionWidth:%d",
                "satAdjust", oldW, oldH, sensorActiveSize[0], sensorActiveSize[1], f.cameraSatRole, r.left, r.top,
                r.right, r.bottom, mDigitalZoom, static_cast<int>(w));
    }
    // Runs even if no candidate matched, and replaces the type text from readStatic. The whole
    // field is cleared first, since the three copied characters bring no terminator and would
    // leave the tail of the old text behind them.
    std::memset(f.cameraType, 0, sizeof(f.cameraType));
    std::memcpy(f.cameraType, "SAT", 3);
    FB_LOGD("SAT adjust cameraType %.*s, cameraSatRole %d, mDigitalZoom %f", static_cast<int>(sizeof(f.cameraType)),
            f.cameraType, f.cameraSatRole, mDigitalZoom);
}

// Copies the members and the frame's values into the library's block, and is the one place in this
// stage that writes its fields directly. Fields guarded by the variant are not touched for the
// other variant, so they keep whatever the block held. The array copies take their length from the
// block's field, so the source arrays must be at least that long.
void PreviewTranslation::writeBlock(CameraAlgoParams& b, const FrameLocal& f) const {
    b.realGain = realGain;
    b.luxIndexPreview = luxIndex;
    b.adrcGainPreview = adrcGain;
    b.previewGainFields[0] = mGainFieldA;
    b.previewGainFields[1] = mGainFieldB;
    b.safeGain = safeGain;
    // This and the other preview3AZero fields have no source value here; they are set to zero for
    // each frame written.
    std::memset(b.preview3AZero_2124, 0, sizeof(b.preview3AZero_2124));
    if (!mVariant.dual) {
        b.realGain2 = realGain;
        b.adrcGain2 = adrcGain;
    }
    b.ispGain = ispGain;
    b.sensorGain = sensorGain;
    b.preview3AZero_2208 = 0;
    // These still hold the last written frame's gains, because updateParameters moves the current
    // ones into them after this call.
    b.prevSensorGain = prevSensorGain;
    b.prevIspGain = prevIspGain;
    std::memset(b.preview3AZero_2220, 0, sizeof(b.preview3AZero_2220));
    b.isoValue = isoValue;
    b.exposureTimePreviewMs = exposureTime;
    b.exposureTimeNs = exposureTimeNs;
    b.isLLSOn = isLLSOn;
    b.preview3AZero_2252 = 0;
    b.afStatus = afStatus;
    b.awbCct = awbCct;
    b.prevExposureTime = prevExposureTime;
    b.aeLock = aeLock;

    b.activeArraySize[0] = sensorActiveSize[0];
    b.activeArraySize[1] = sensorActiveSize[1];
    b.mCameraFacing = mCameraFacing;
    std::memcpy(b.cameraType, f.cameraType, sizeof(b.cameraType));
    std::memcpy(b.cameraComposition, f.cameraComposition, sizeof(b.cameraComposition));
    if (!mVariant.dual) b.cameraSatRole = f.cameraSatRole;
    b.orientation = orientation;
    // Copies the whole face structure, so a frame without faces also clears the rectangles of the
    // frame before it.
    b.faceInfoPreview = f.faceInfo;

    b.portraitPreviewState = f.portraitPreviewState;
    b.stylePreviewParams = f.stylePreviewParams;
    b.genderPreviewType = f.genderPreviewType;
    b.beautyPreviewState = f.beautyPreviewState;

    b.afRoi = __tagKeloRect{afRoi[0], afRoi[1], afRoi[2], afRoi[3]};
    // Only the first element of aeRoi is filled; the others are left as they are.
    if (mVariant.dual) b.aeRoi[0] = __tagKeloRect{aeRoi[0], aeRoi[1], aeRoi[2], aeRoi[3]};
    std::memcpy(b.beautyParams, beautyParams, sizeof(b.beautyParams));
    b.beautyAlgoType = beautyAlgoType;
    std::memcpy(b.makeupParams, makeupParams, sizeof(b.makeupParams));
    b.portraitStyle = portraitStyle;
    b.MaleValue = MaleValue;
    std::memcpy(b.makeupTypeParams, makeupTypeParams, sizeof(b.makeupTypeParams));
    std::memcpy(b.makeupValueParams, makeupValueParams, sizeof(b.makeupValueParams));
    std::memcpy(b.bodyParams, bodyParams, sizeof(b.bodyParams));

    b.zoomRatioPreview = zoomRatio;
    b.platformZoomRatio = platformZoomRatio;
    b.mDigitalZoom = mDigitalZoom;
    b.prvBokehLevel = refocusLevel;
    if (!mVariant.dual) b.mVideoBeautyLevel = mVideoBeautyLevel;
    b.portraitLight = portraitLight;
    // The mode is a 32-bit control widened to the block's 64-bit field; the request id below is
    // widened in the same way.
    b.previewModeType = static_cast<MINT64>(f.currentmode);
    b.previewdetect = previewdetect;
    b.sceneDetect = sceneDetect;
    b.aiSceneType = aiSceneType;
    b.aiSceneMode = aiSceneMode;
    b.isMarketScene = isMarketScene;
    b.hdrState = hdrState;
    b.framenumber = f.framenumber;
    b.AIAlgoDetect = AIAlgoDetect;
    std::memset(b.aiValues, 0, sizeof(b.aiValues));
    b.flashStatus = f.flashStatus;
    b.requestId = static_cast<MINT64>(f.requestId);
    b.currentUiMode = currentUiMode;
    if (!mVariant.dual) b.singleBlurPreviewLevel = f.singleBlurPreviewLevel;
    b.eyeDetectEnable = eyeDetectEnable;
    b.eyeTrackId = eyeTrackId;
    // Copies the full array, including ids past the current face count; faceInfoPreview carries
    // the number of faces.
    std::memcpy(b.faceIds, faceIds, sizeof(b.faceIds));
    setCrop(b.cropRegion, cropRegion);
    setCrop(b.p1YuvCrop, cropP1YuvRegion);
    setCrop(b.p1ScalerCrop, cropP1ScaleRegion);
    setCrop(b.p1SensorCrop, cropP1SensorRegion);
    setCrop(b.p1ResizeCrop, cropP1ResizeRegion);
    if (!mVariant.dual) b.stepBeauty = f.stepBeauty;
}

// Runs the stage in a fixed order: static data, the algorithm's block, application, HAL and
// dynamic metadata, the SAT adjustment, then the single write. Sticky members change as they are
// read, so a frame that stops early can still affect the next one, though its block is not
// written. The result is 0 on every path.
int PreviewTranslation::updateParameters(void* request, void* callback) {
    FB_LOGD(" pRequest %p,  pCallback=%p", request, callback);
    Request* req = static_cast<Request*>(request);
    if (!req) {
        FB_LOGE("error return!(pRequest == NULL)");
        return 0;
    }
    // The raw pointers handed to the readers come from these guards, which stay in scope until the
    // stage ends. Each container may be absent, and its reader is then skipped.
    kelo::MetaGuard app(req->mIMetadataApp);
    kelo::MetaGuard hal(req->mIMetadataHal1);
    kelo::MetaGuard dyn(req->mIMetadataDynamic1);
    FrameLocal& f = mFrame;
    // Clearing the frame's values gives them their rule: what is not read for this frame is 0, in
    // contrast to the sticky members.
    std::memset(&f, 0, sizeof(f));

    readStatic(f);

    // Follows readStatic because that may change pipelineCameraId. Registering and fetching on
    // each frame keeps the callbacks and the block on the same instance when the camera changes.
    keloalgointerfacefuncs::getInstance()->ops->register_callbacks(&mAlgoCallbacks, pipelineCameraId);
    CameraAlgoParams* block = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(pipelineCameraId);

    if (app.get()) readApp(app.get(), f);
    // Missing HAL metadata does not stop the frame: it goes on with no faces and with frame number
    // and request id 0. A container without a valid preview crop does stop it.
    if (hal.get() && !readHal(hal.get(), f)) return 0;
    // The second HAL container contributes nothing to the block; its two numbers go to the log.
    if (mVariant.dual) {
        kelo::MetaGuard hal2(req->mIMetadataHal2);
        if (hal2.get()) {
            MINT32 frameNo2 = 0, requestId2 = 0;
            kelo::tryGetMetadata<MINT32>(hal2.get(), MTK_PIPELINE_FRAME_NUMBER, frameNo2);
            kelo::tryGetMetadata<MINT32>(hal2.get(), MTK_PIPELINE_REQUEST_ID, requestId2);
            FB_LOGD("frameNo2 =%d", frameNo2);
            FB_LOGD("requestid2 =%d", requestId2);
        }
    }
    if (dyn.get()) readDynamic(dyn.get(), f);
    // Tested this late so that the sticky members take in the frame's metadata even when there is
    // no block to write.
    if (!block) {
        FB_LOGE("no parameter block for instance %d", pipelineCameraId);
        return 0;
    }
    // Waits until after the null check, as it reads the block, and after readApp and readHal, so
    // the values they log and use are those of readStatic.
    if (!mVariant.dual && block->zoomParamA != 0) satAdjust(*block, f);

    // Kept for updateMetaData, which tests bit 0 of it. A frame that stops earlier leaves the last
    // completed frame's mode here.
    previewModeType = static_cast<MINT64>(f.currentmode);
    FB_LOGD("previewModeType =%d, currentmode =%d", static_cast<int>(previewModeType), f.currentmode);
    FB_LOGE(" currentUiMode: %d", currentUiMode.load());

    writeBlock(*block, f);
    // These must follow writeBlock: if exposure goes from 10 ms to 20 ms, the block gets 20 as
    // current and 10 as previous. Moved up, both would be 20. Frames that stop early do not get
    // here, so "previous" means the last frame written.
    prevExposureTime = exposureTime;
    prevSensorGain = sensorGain;
    prevIspGain = ispGain;
    return 0;
}

}  // namespace kelo
