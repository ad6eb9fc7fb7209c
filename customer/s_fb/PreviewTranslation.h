#pragma once
// The preview translation shared by the preview beauty and the dual-camera
// preview providers: the sticky translation state, the frame's metadata and
// the sensor's static characteristics into the library's block of the node's
// instance index, and the algorithm's results back into the output app
// metadata. The dual variant differs where its provider's reading differs
// (static characteristics of the logical device, UI mode and AE regions, its
// own zoom ratio, faces from a time window, fewer block fields and results).
#include <NSCam/FDContainer.h>
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>

#include <atomic>
#include <cstdint>

#include "kelo3rd/CameraAlgoParams.h"
#include "keloalgo/ChiKeloAlgoNode.h"
#include "kelo3rd/keloalgointerfacefuncs.h"

namespace kelo {

class PreviewTranslation : public ChiKeloAlgoNode {
public:
    typedef NSCam::NSPipelinePlugin::JoinPlugin::Request Request;
    static constexpr int kMaxFaces = 10;

    struct Variant {
        const char* tag;       // the provider unit's log tag
        uint32_t module;       // its unified-logger module (and filter)
        const char* textPfx;   // inserted after "[%s] " in the translation's lines
        bool dual;
    };
    explicit PreviewTranslation(const Variant& variant);

    // The first node stage: the frame into the block (never fails the frame).
    int updateParameters(void* request, void* callback) override;
    // The last node stage: the block's results into the output app metadata.
    int updateMetaData(void* request, void* callback) override;

    // Identity and per-frame detail (public for the tests).
    MINT32 mOpenID1 = -1;
    MINT32 mOpenID2 = -1;
    // The logical device whose static characteristics the dual variant reads.
    MINT32 mLogicDeviceId = -1;
    bool mdebug_on = false;
    // Written by the P2 negotiation or process() and read by the other, which
    // the HAL may run at the same time (negotiate takes no lock).
    std::atomic<bool> mdebuglog{true};
    std::atomic<MINT32> currentUiMode{-1};
    std::atomic<MINT32> mVideoBeautyLevel{-2};
    MINT32 mCameraFacing = 0;

    // Translation state kept between frames (sticky unless noted).
    MINT32 sensorActiveSize[2] = {0, 0};
    MINT32 mEngineerMode = 0;
    MINT32 portraitLight = 0;
    MINT32 sceneDetect = 0;
    MINT32 AIAlgoDetect = 0;
    MINT32 hdrState = 0;
    MINT32 aiSceneMode = -1;
    MINT32 aiSceneType = -1;  // rewritten every frame with app metadata
    MINT32 isMarketScene = 0;  // rewritten every frame with app metadata
    MINT32 orientation = 270;
    MFLOAT zoomRatio = 1.0f;
    MINT32 portraitStyle = 0;
    MINT32 MaleValue = 0;
    MINT32 beautyAlgoType = 0;
    MINT32 eyeTrackId = -1;
    MINT32 eyeDetectEnable = 0;
    MINT32 beautyParams[22] = {};
    MINT32 makeupParams[10] = {};
    MINT32 makeupTypeParams[8] = {};
    MINT32 makeupValueParams[8] = {};
    MUINT8 bodyParams[7] = {};
    MUINT64 previewdetect = 0;  // rewritten every frame with app metadata
    MINT64 previewModeType = 0;
    NSCam::MRect cropRegion;
    NSCam::MRect cropP1YuvRegion;
    NSCam::MRect cropP1ScaleRegion;
    NSCam::MRect cropP1SensorRegion;
    NSCam::MRect cropP1ResizeRegion;
    MFLOAT platformZoomRatio = 1.0f;
    MFLOAT mDigitalZoom = 0.0f;
    MINT32 faceIds[kMaxFaces] = {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    MFLOAT sensorGain = 1.0f;
    MFLOAT ispGain = 1.0f;
    MFLOAT adrcGain = 1.0f;
    MFLOAT luxIndex = 100.0f;
    MFLOAT realGain = 30.0f;
    MFLOAT safeGain = 30.0f;
    MINT32 exposureTime = 33;
    MINT64 exposureTimeNs = 33000000;
    MINT32 prevExposureTime = 33;
    MFLOAT prevSensorGain = 1.0f;
    MFLOAT prevIspGain = 1.0f;
    MINT32 isoValue = 100;
    MINT32 awbCct = 4500;
    MINT32 refocusLevel = 0;
    MFLOAT focusDistance = 0.0f;
    MUINT8 afStatus = 0;
    MUINT8 afMode = 0;
    MUINT8 aeLock = 0;
    MUINT8 aeState = 0;
    MUINT8 aeMode = 0;
    MINT32 isLLSOn = 0;
    MINT32 afRoi[4] = {0, 0, 0, 0};  // left, top, right, bottom
    MINT32 aeRoi[4] = {0, 0, 0, 0};  // left, top, right, bottom (dual variant)
    // Preview values written to the block but never changed here.
    MFLOAT mGainFieldA = 1.0f;
    MFLOAT mGainFieldB = 1.0f;

    // Results kept by the write-back.
    MINT32 cb_sensorMode = 0;


protected:
    // Front-camera face hold-over of the beauty provider (none by default).
    virtual void holdLastFaces(const NSCam::MTKFDContainerInfo& faces, _tagKeloFaceInfo* out) {
        (void)faces;
        (void)out;
    }
    bool mModelIsQM3507 = false;

private:
    // Values cleared at the start of every frame.
    struct FrameLocal {
        MINT32 currentmode;
        MINT32 stylePreviewParams;
        MINT32 genderPreviewType;
        MINT32 beautyPreviewState;
        MINT32 portraitPreviewState;
        MINT32 singleBlurPreviewLevel;
        MINT32 stepBeauty;
        MINT32 beautylevel;
        MINT32 beautyskinlevel;
        MINT32 framenumber;
        MINT32 requestId;
        MINT32 flashStatus;
        MINT32 cameraSatRole;
        char cameraType[16];
        char cameraComposition[65];
        _tagKeloFaceInfo faceInfo;
    };

    void readStatic(FrameLocal& f);
    void readApp(const NSCam::IMetadata* app, FrameLocal& f);
    // False when the preview crop ends the translation.
    bool readHal(const NSCam::IMetadata* hal, FrameLocal& f);
    void readFaces(const NSCam::IMetadata* hal, FrameLocal& f);
    void readFacesWindow(const NSCam::IMetadata* hal, FrameLocal& f);
    void readListsBeauty(const NSCam::IMetadata* app, FrameLocal& f);
    void readListsDual(const NSCam::IMetadata* app);
    void readAeRegions(const NSCam::IMetadata* app);
    void readDynamic(const NSCam::IMetadata* dyn, FrameLocal& f);
    void satAdjust(const CameraAlgoParams& block, FrameLocal& f);
    void writeBlock(CameraAlgoParams& block, const FrameLocal& f) const;
    void updatePlatformZoomRatio();

    // The list entries of the write-back, kept so that their items can be
    // refilled instead of allocated every frame.
    enum { kFacePose, kEyeDetect, kFaceIds, kGenders, kAiSceneMode, kAwbLightScene, kResultLists };
    NSCam::IMetadata::IEntry mResultLists[kResultLists];

    const Variant mVariant;
    FrameLocal mFrame;
    NSCam::MTKFDContainerInfo mFdInfo;
};

}  // namespace kelo
