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

#include "kelo3rd/CameraAlgoParams.h"
#include "keloalgo/ChiKeloAlgoNode.h"
#include "kelo3rd/keloalgointerfacefuncs.h"
#include "keloalgo/KeloExport.h"
#include "s_fb/PreviewTranslation.h"

// Family mutex of the preview beauty provider.
extern KELO_EXPORT pthread_mutex_t mfblock;

class Algorithm_Preview : public NSCam::NSPipelinePlugin::JoinPlugin::IProvider, public kelo::PreviewTranslation {
public:
    typedef NSCam::NSPipelinePlugin::JoinPlugin Plugin;
    typedef Plugin::Property Property;
    typedef Plugin::Selection Selection;
    typedef Plugin::Request Request;
    typedef Plugin::RequestPtr RequestPtr;
    typedef Plugin::RequestCallback RequestCallback;
    typedef Plugin::RequestCallbackPtr RequestCallbackPtr;
    typedef Plugin::ConfigParam ConfigParam;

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
    int processFrame(void* request, void* callback) override;  // the other two are the translation's

    void set(int openID1, int openID2);
    MERROR getConfigSetting(Selection& sel);
    MERROR getP1Setting(Selection& sel);
    MERROR getP2Setting(Selection& sel);
    bool checkConfig(const NSCam::IImageBuffer* in, const NSCam::IImageBuffer* out);
    bool matchFormat(int format);
    void useLastFaceInfo(const NSCam::MTKFDContainerInfo& faces, _tagKeloFaceInfo* out);

    // Per-request decision and configuration (public for the tests).
    bool mDisponly = false;
    bool mInplace = false;
    bool mUseNV21 = false;
    bool mUseNV12 = false;
    bool mUseYV12 = false;
    bool mUseSize = false;
    NSCam::MSize mSize;
    NSCam::MSize mStreamingSize;
    MINT32 lastFaceNum = 0;
    __tagKeloRect m_lastFaceInfo[kMaxFaces] = {};
    MINT32 m_useLastFaceInfoTimes = 15;

private:
    void holdLastFaces(const NSCam::MTKFDContainerInfo& faces, _tagKeloFaceInfo* out) override;
    void queryVideoBeautyLevel();
    void readModel();

    VImageInfoList mInputs;
    VImageInfoList mOutputs;
    // "ro.product.model.qzt", read when the provider is built and at configuration.
    char mModel[PROPERTY_VALUE_MAX] = {};
};
