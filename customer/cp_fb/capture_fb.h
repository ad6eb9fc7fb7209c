#pragma once
// The capture beauty provider: one full-size NV21 still frame through the
// maker's face beauty, filter, portrait light and lens distortion processing,
// accepted only when the app's capture controls ask for one of them.
#include <NSCam/IImageBuffer.h>
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>

#include <atomic>
#include <memory>
#include <vector>

#include "kelo3rd/CameraAlgoParams.h"
#include "keloalgo/ChiKeloAlgoNode.h"
#include "keloalgo/KeloLogScope.h"
#include "kelo3rd/keloalgointerfacefuncs.h"

// The unit's log scope: entry and exit lines of an operation when
// "vendor.debug.camera.tpfb.log" is non-zero at the scope's creation.
kelo::SharedScope create_scope_logger(const char* name);

class KeloCaptureFBProviderImpl : public NSCam::NSPipelinePlugin::YuvPlugin::IProvider, public ChiKeloAlgoNode {
public:
    typedef NSCam::NSPipelinePlugin::YuvPlugin Plugin;
    typedef Plugin::Property Property;
    typedef Plugin::Selection Selection;
    typedef Plugin::Request Request;
    typedef Plugin::RequestPtr RequestPtr;
    typedef Plugin::RequestCallback RequestCallback;
    typedef Plugin::RequestCallbackPtr RequestCallbackPtr;

    // The app's step-beauty value that ends its sequence.
    static constexpr MINT32 kStepBeautyEnd = 100;

    KeloCaptureFBProviderImpl();
    ~KeloCaptureFBProviderImpl() override;

    // IProvider
    const Property& property() override;
    MERROR negotiate(Selection& sel) override;
    void init() override;
    MERROR process(RequestPtr request, RequestCallbackPtr callback) override;
    void abort(std::vector<RequestPtr>& requests) override;
    void uninit() override;

    virtual void set(int openId1, int openId2);

    // Node stages
    int updateMetaData(void* request, void* callback) override;
    int updateParameters(void* request, void* callback) override;
    int processFrame(void* request, void* callback) override;

    const CameraAlgoParams& params() const { return *mParams; }

    // Written by negotiate, which the HAL may run while a frame is processed.
    std::atomic<MINT32> mOpenID1{-1};
    std::atomic<MINT32> mOpenID2{-1};
    MINT32 mEnable = 1;
    MUINT32 mPropertyWord = 1;
    std::atomic<MINT32> stepBeauty{0};

private:
    // The app controls the translation stores, read before the block refresh.
    struct ShotValues;
    void readAppControls(const NSCam::IMetadata* app, ShotValues& v);
    void readSensor(ShotValues& v);
    void readFaces(const NSCam::IMetadata* app, ShotValues& v);
    void computeWindow(const NSCam::IMetadata* app, const Request* req, ShotValues& v);
    void store(const ShotValues& v);

    std::unique_ptr<CameraAlgoParams> mParams;
    std::vector<VImageInfo2> mInputs;
    std::vector<VImageInfo2> mOutputs;
};
