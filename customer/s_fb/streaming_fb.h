#pragma once
// The preview beauty provider: the first Join provider of every preview frame.
// It decides per configuration and per request whether it runs, translates the
// frame's metadata into the algorithm library's block of its instance index,
// runs the preview algorithm on the main image and publishes the results.
#include <NSCam/FDContainer.h>
#include <NSCam/IImageBuffer.h>
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <cutils/properties.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "keloalgo/CameraAlgoParams.h"
#include "keloalgo/ChiKeloAlgoNode.h"
#include "keloalgo/keloalgointerfacefuncs.h"

// Family mutex of the preview beauty provider.
extern pthread_mutex_t mfblock;

class Algorithm_Preview : public NSCam::NSPipelinePlugin::JoinPlugin::IProvider, public ChiKeloAlgoNode {
public:
    typedef NSCam::NSPipelinePlugin::JoinPlugin Plugin;
    typedef Plugin::Property Property;
    typedef Plugin::Selection Selection;
    typedef Plugin::Request Request;
    typedef Plugin::RequestPtr RequestPtr;
    typedef Plugin::RequestCallback RequestCallback;
    typedef Plugin::RequestCallbackPtr RequestCallbackPtr;
    typedef Plugin::ConfigParam ConfigParam;

    static constexpr int kMaxFaces = 10;

    Algorithm_Preview();
    ~Algorithm_Preview() override;

    // IProvider
    const Property& property() override;
    MERROR negotiate(Selection& sel) override;
    void init() override;
    void config(const ConfigParam& param) override;
    MERROR process(RequestPtr request, RequestCallbackPtr callback) override;
    void abort(std::vector<RequestPtr>& requests) override;
    void uninit() override;

    // Node stages
    int updateParameters(void* request, void* callback) override;
    int processFrame(void* request, void* callback) override;
    int updateMetaData(void* request, void* callback) override;

    void set(int openID1, int openID2);
    MERROR getConfigSetting(Selection& sel);
    MERROR getP1Setting(Selection& sel);
    MERROR getP2Setting(Selection& sel);
    bool checkConfig(const NSCam::IImageBuffer* in, const NSCam::IImageBuffer* out);
    bool matchFormat(int format);
    void useLastFaceInfo(const NSCam::MTKFDContainerInfo& faces, _tagKeloFaceInfo* out);

    // Per-request decision and configuration (public for the tests).
    MINT32 mOpenID1 = -1;
    MINT32 mOpenID2 = -1;
    bool mDisponly = false;
    bool mInplace = false;
    bool mUseNV21 = false;
    bool mUseNV12 = false;
    bool mUseYV12 = false;
    bool mUseSize = false;
    NSCam::MSize mSize;
    NSCam::MSize mStreamingSize;
    bool mdebug_on = false;
    // Written by the P2 negotiation or process() and read by the other, which
    // the HAL may run at the same time (negotiate takes no lock).
    std::atomic<bool> mdebuglog{true};
    std::atomic<MINT32> currentUiMode{-1};
    std::atomic<MINT32> mVideoBeautyLevel{-2};
    MINT32 mCameraFacing = 0;
    MINT32 lastFaceNum = 0;
    __tagKeloRect m_lastFaceInfo[kMaxFaces] = {};
    MINT32 m_useLastFaceInfoTimes = 15;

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
    // Preview values written to the block but never changed here.
    MFLOAT mGainFieldA = 1.0f;
    MFLOAT mGainFieldB = 1.0f;

    // Results kept by the write-back.
    MINT32 cb_sensorMode = 0;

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
    void readDynamic(const NSCam::IMetadata* dyn, FrameLocal& f);
    void satAdjust(const CameraAlgoParams& block, FrameLocal& f);
    void writeBlock(CameraAlgoParams& block, const FrameLocal& f) const;
    void updatePlatformZoomRatio();
    void queryVideoBeautyLevel();
    void readModel();

    // The list entries of the write-back, kept so that their items can be
    // refilled instead of allocated every frame.
    enum { kFacePose, kEyeDetect, kFaceIds, kGenders, kAiSceneMode, kAwbLightScene, kResultLists };
    NSCam::IMetadata::IEntry mResultLists[kResultLists];

    FrameLocal mFrame;
    NSCam::MTKFDContainerInfo mFdInfo;
    VImageInfoList mInputs;
    VImageInfoList mOutputs;
    // "ro.product.model.qzt", read when the provider is built and at configuration.
    char mModel[PROPERTY_VALUE_MAX] = {};
    bool mModelIsQM3507 = false;
};
