#pragma once
// The algorithm node: the second base of every provider but the zoom preview
// one. It runs a request through the three stages, serialises capture nodes on
// one process-wide lock, counts the live capture nodes so that the library's
// capture instances go with the last of them, sets the library's log level
// from the maker's device property, and receives the library's callbacks.
//
//   class X : public PipelinePlugin<Kind>::IProvider, public ChiKeloAlgoNode
//   X::X() { m_nodeInstanceId = NODE_INSTANCE_ID_SHOT_YUV; Initialize(); }
//   X::process(...) { ...own checks...; ProcessRequest(request.get(), callback.get()); }
#include <NSCam/IImageBuffer.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "kelo3rd/KeloAlgoCallbacks.h"
#include "keloalgo/KeloExport.h"

enum KeloNodeInstanceId : int32_t {
    NODE_INSTANCE_ID_MEMCPY = 99,
    NODE_INSTANCE_ID_PREVIEW = 100,
    NODE_INSTANCE_ID_SHOT_YUV = 101,
    NODE_INSTANCE_ID_RTB_PREVIEW = 102,
    NODE_INSTANCE_ID_RTB_SHOT = 103,
    NODE_INSTANCE_ID_SHOT_RAW = 104,
    NODE_INSTANCE_ID_WATERMARK = 105,
    NODE_INSTANCE_ID_VOLTE_VIDEO = 106,
    NODE_INSTANCE_ID_REMOSAIC = 107,
    NODE_INSTANCE_ID_SAT = 111,
    NODE_INSTANCE_ID_RTB_SHOT_DEPTH = 112,
};

// Held around the stages of every capture node, inside the family mutex.
extern KELO_EXPORT pthread_mutex_t g_shot_process_Lock;
// The level last handed to the algorithm library.
extern KELO_EXPORT std::atomic<int32_t> gAlgoNodeLogLevel;
// The duplicate of the last depth buffer descriptor, 0 when none is held.
extern std::atomic<int32_t> gDualDepthFd;

class ChiKeloAlgoNode {
public:
    ChiKeloAlgoNode();
    virtual ~ChiKeloAlgoNode();
    virtual int updateParameters(void* request, void* callback) = 0;
    virtual int processFrame(void* request, void* callback) = 0;
    virtual int updateMetaData(void* request, void* callback) = 0;

    ChiKeloAlgoNode(const ChiKeloAlgoNode&) = delete;
    ChiKeloAlgoNode& operator=(const ChiKeloAlgoNode&) = delete;

    // Called by the derived constructor once m_nodeInstanceId is set.
    void Initialize();
    // The three stages in order, each whatever the previous one returned;
    // capture nodes run them under g_shot_process_Lock.
    void ProcessRequest(void* request, void* callback);

    static bool isShotCounted(int32_t id);      // 101, 103, 104, 112
    static bool takesCaptureLock(int32_t id);   // 101, 103, 104, 105, 107, 112
    static int32_t shotNodeCount();              // live counted nodes

    static const char* nodeInstanceIdToStr(int id);
    // Copies plane by plane within both buffers; see the implementation.
    static void copyImage(const NSCam::IImageBuffer* src, NSCam::IImageBuffer* dst);
    // Two-pixel outline of value 0x80 on plane 0 (debug overlays).
    static void drawMask(NSCam::IImageBuffer* img, float x, float y, float x1, float y1);
    static int64_t getCurTime();  // wall clock, milliseconds
    static const char* bayerFilterTypeToStr(int type);
    static const char* sensorFormatOrderToStr(int order);
    static int convertBayerFilter2SensorFormatOrder(int type);

    // The library's callbacks; userData is the node. A null userData is ignored.
    static void onTofCommandUpdate(void* userData, int commandType, int value);
    static void onTofEngineResultCallback(void* userData, int mode, int result,
                                          const std::vector<double>* values);
    static void onTofDirtyStatus(void* userData, int status);
    static void onRebuildStateCallback(void* userData, int state);
    static void onRebuildProgressCallback(void* userData, int value);
    static void onDualEasyCalibCallback(void* userData, int result);
    static void onDualEasyCalibRectUpdate(void* userData, const std::vector<int>* values);
    static void onTofDiffuserDetect(void* userData, int value);
    static void onDualDepthCallback(void* userData, int fd, int size);

    int32_t m_nodeInstanceId = 0;
    int32_t pipelineCameraId = 0;
    KeloAlgoCallbacks mAlgoCallbacks;
    // Written by the library's callbacks on its own threads: each value is one
    // untorn word; the arrays may be seen partly updated.
    std::atomic<int32_t> mTofCommandValue{0};
    std::atomic<float> mTofEngineResult{-1.0f};
    std::atomic<float> mTofResultValues[14];
    std::atomic<int32_t> mTofDirtyStatus{0};
    std::atomic<int32_t> mRebuildState{0};
    std::atomic<int32_t> mBodyDetect{0};
    std::atomic<int32_t> mDualEasyCalibResult{-1};
    std::atomic<int32_t> mDualEasyCalibRect[9];
    std::atomic<int32_t> mDiffuserValue{-1};
};
