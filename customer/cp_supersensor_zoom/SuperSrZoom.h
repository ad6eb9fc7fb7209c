#pragma once
// The super-resolution zoom provider: for a zoomed still capture in the
// clear-zoom mode it asks the HAL for six full-size NV21 frames, collects
// them, and hands all six to the capture algorithm after the last one. When
// the algorithm fails, the first input frame is delivered as the output.
#include <NSCam/IImageBuffer.h>
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <pthread.h>
#include <utils/String8.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "keloalgo/CameraAlgoParams.h"
#include "keloalgo/ChiKeloAlgoNode.h"
#include "keloalgo/keloalgointerfacefuncs.h"

// Serialises init, uninit, process and abort of every instance.
extern pthread_mutex_t zoomprocesslock;

class SuperSensorZoom : public NSCam::NSPipelinePlugin::MultiFramePlugin::IProvider, public ChiKeloAlgoNode {
public:
    typedef NSCam::NSPipelinePlugin::MultiFramePlugin Plugin;
    typedef Plugin::Property Property;
    typedef Plugin::Selection Selection;
    typedef Plugin::Request Request;
    typedef Plugin::RequestPtr RequestPtr;
    typedef Plugin::RequestCallback RequestCallback;
    typedef Plugin::RequestCallbackPtr RequestCallbackPtr;

    static constexpr MINT32 CAMERA_MODE_CLEARZOOM = 0x1000000;
    static constexpr MUINT8 kBurstFrames = 6;

    SuperSensorZoom();
    ~SuperSensorZoom() override;

    // IProvider
    const Property& property() override;
    MERROR negotiate(Selection& sel) override;
    void init() override;
    MERROR process(RequestPtr request, RequestCallbackPtr callback) override;
    void abort(std::vector<RequestPtr>& requests) override;
    void uninit() override;

    // Node stages; `request` is the frame's Request, `callback` its
    // RequestCallback (may be null).
    int updateMetaData(void* request, void* callback) override;
    int updateParameters(void* request, void* callback) override;
    int processFrame(void* request, void* callback) override;

    // Written by negotiate, which takes no lock, and read by process.
    std::atomic<MINT32> mOpenId{0};
    MINT32 m_enable = -1;
    MINT32 mDumpEnable = 0;
    std::atomic<MINT64> mStartTime{0};
    RequestCallbackPtr mCallback;
    std::vector<RequestPtr> mRequests;
    VImageInfo2List mInputImages;
    VImageInfo2List mOutputImages;
    NSCam::IImageBuffer* mFirstInput = nullptr;
    NSCam::IImageBuffer* mOutput = nullptr;
    android::String8 mOutputDumpPath;
    // The provider's own block, refreshed from the library's on every frame.
    std::unique_ptr<CameraAlgoParams> mParams;

private:
    void completeBurst(const RequestCallbackPtr& callback);
    // Releases, reports aborted and forgets whatever an unfinished burst holds.
    void dropBurst(const char* why);
    void resetBurst();
    bool finished(const RequestPtr& r) const;
    struct Held;
    void releaseHeld(Held& held, const Request& r, bool log);
    void dumpInput(const Request& r, const NSCam::IImageBuffer& img);
    void prepareOutputDump(const Request& r, const NSCam::IImageBuffer& img);
    void saveOutputDump();

    // What the burst holds of one collected frame, so that only buffers that
    // were acquired are released, once.
    struct Held {
        const Request* request = nullptr;
        bool input = false;
        bool output = false;
    };
    std::vector<Held> mHeld;  // parallel to mRequests
    // The requests of the last burst that completed, so that a late abort of
    // one of them is told apart from a frame of the burst under way.
    std::vector<std::weak_ptr<Request>> mFinished;
    Held mFrame;              // the frame in the node stages
    // Status the burst's requests complete with (0, or a failure of the last
    // frame's work).
    MERROR mBurstStatus = 0;
};
