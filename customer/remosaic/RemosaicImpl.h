#pragma once
// The remosaic provider: full-resolution raw captures on 4-cell (quad-Bayer)
// sensors. negotiate picks the sensor mode and declines what remosaic does not
// serve; process passes hardware-remosaic captures through and otherwise runs
// the algorithm library's remosaic with the sensor's calibration data, then
// tags the output with the sensor's colour order.
#include <NSCam/IImageBuffer.h>
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kelo3rd/CameraAlgoParams.h"
#include "keloalgo/ChiKeloAlgoNode.h"
#include "kelo3rd/keloalgointerfacefuncs.h"

class RemosaicProviderImpl : public NSCam::NSPipelinePlugin::RawPlugin::IProvider, public ChiKeloAlgoNode {
public:
    typedef NSCam::NSPipelinePlugin::RawPlugin Plugin;
    typedef Plugin::Property Property;
    typedef Plugin::Selection Selection;
    typedef Plugin::Request Request;
    typedef Plugin::RequestPtr RequestPtr;
    typedef Plugin::RequestCallback RequestCallback;
    typedef Plugin::RequestCallbackPtr RequestCallbackPtr;

    // Bytes of the calibration reply buffer; the reply starts with a 16-bit count.
    static constexpr size_t kEepromBufferSize = 3074;

    RemosaicProviderImpl();
    ~RemosaicProviderImpl() override;

    // IProvider
    const Property& property() override;
    MERROR negotiate(Selection& sel) override;
    void init() override;
    MERROR process(RequestPtr request, RequestCallbackPtr callback) override;
    void abort(std::vector<RequestPtr>& requests) override;
    void uninit() override;

    void set(int openId, int openId2);

    // Node stages
    int updateParameters(void* request, void* callback) override;
    int processFrame(void* request, void* callback) override;
    int updateMetaData(void* request, void* callback) override;

    // The sensor's remosaic calibration bytes into `dst` (at most the block's
    // calibration field). 0, or -1 with nothing written.
    int updateRemosaicEeprom(int sensorId, unsigned char* dst);

    // What the stages read (tests and the simulator look at them).
    const CameraAlgoParams& params() const { return *mParams; }
    int32_t openId() const { return mOpenId; }
    int32_t remosaicEnabled() const { return enRemosaic; }

private:
    // The request in process and what process acquired for it; the stages
    // use these instead of acquiring the handles again. The HAL runs one raw
    // capture at a time through a provider, as it does the block and the
    // members negotiate sets.
    struct Frame {
        const Request* request = nullptr;
        NSCam::IImageBuffer* in = nullptr;
        NSCam::IImageBuffer* out = nullptr;
        NSCam::IMetadata* dynamic = nullptr;
        NSCam::IMetadata* app = nullptr;
        NSCam::IMetadata* hal = nullptr;
    };
    const Frame* frameFor(void* request, const char* stage) const;
    MERROR negotiateImpl(Selection& sel);
    MERROR processImpl(const RequestPtr& request, const RequestCallbackPtr& callback);
    // The sensor's static facts: colour filter, facing (and so the instance
    // index), camera type; the type goes to `cameraType` (16 bytes).
    MINT32 readStaticInfo(char* cameraType);
    void dumpImage(const NSCam::IImageBuffer* img, const char* what) const;

    int32_t mOpenId = 0;
    int32_t mDumpEnable = 0;
    Property mProperty;
    bool mPropertyFilled = false;
    bool mFullSensorMode = true;
    int32_t enRemosaic = 0;
    int32_t bayerFilter = -1;
    // Whether this request's static metadata carried the colour filter entry.
    bool mBayerFilterFound = false;
    // The value the debug threshold "vendor.debug.camera.threshold_4Cell" is
    // compared with; nothing measures it yet, so it stays 0.
    int32_t m4CellThresholdValue = 0;
    std::unique_ptr<CameraAlgoParams> mParams;
    Frame mFrame;
    VImageInfo2List mInputs;
    VImageInfo2List mOutputs;
};
