#pragma once
// The dual-camera preview provider: on every frame it hands main1 (master),
// main2 (slave) and the full-size output to the algorithm library's preview
// processing, with the preview beauty provider's translation and write-back in
// their dual variant. It takes no lock of its own.
#include <NSCam/IImageBuffer.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>

#include <vector>

#include "kelo3rd/keloalgointerfacefuncs.h"
#include "s_fb/PreviewTranslation.h"

class S_DUAL_Plugin : public NSCam::NSPipelinePlugin::JoinPlugin::IProvider, public kelo::PreviewTranslation {
public:
    typedef NSCam::NSPipelinePlugin::JoinPlugin Plugin;
    typedef Plugin::Property Property;
    typedef Plugin::Selection Selection;
    typedef Plugin::Request Request;
    typedef Plugin::RequestPtr RequestPtr;
    typedef Plugin::RequestCallbackPtr RequestCallbackPtr;
    typedef Plugin::ConfigParam ConfigParam;

    S_DUAL_Plugin();
    ~S_DUAL_Plugin() override;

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

    NSCam::MSize mConfiguredSize;

private:
    VImageInfoList mInputs;
    VImageInfoList mOutputs;
};
