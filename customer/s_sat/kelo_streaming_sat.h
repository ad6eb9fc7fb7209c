#pragma once
// The multi-camera zoom preview provider: per frame it merges one image of
// each of two physical cameras through the algorithm library, publishes the
// recommended master through the FOVA container, writes the physical camera
// ids and the face results, and falls back to copying one input when the
// algorithm fails. Not an algorithm node: it runs its stages itself.
#include <DpIspStream.h>
#include <NSCam/FDContainer.h>
#include <NSCam/IGenericContainer.h>
#include <NSCam/IImageBuffer.h>
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <NSCam/TuningUtils/FileDumpNamingRule.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelo3rd/CameraAlgoParams.h"
#include "kelo3rd/keloalgointerfacefuncs.h"

class S_SAT_Plugin : public NSCam::NSPipelinePlugin::JoinPlugin::IProvider {
public:
    typedef NSCam::NSPipelinePlugin::JoinPlugin Plugin;
    typedef Plugin::Property Property;
    typedef Plugin::Selection Selection;
    typedef Plugin::Request Request;
    typedef Plugin::RequestPtr RequestPtr;
    typedef Plugin::RequestCallbackPtr RequestCallbackPtr;
    typedef NSCam::NSPipelinePlugin::JoinImageInfo_t JoinImageInfo_t;

    enum valid_input_state {
        ALL_MISS = -1,
        INIT_STATE = 0,
        MAIN1_ONLY = 1,
        MAIN2_ONLY = 2,
        BOTH_VALID = 3,
        MISS_MAIN1_META = 4,
        MISS_MAIN2_META = 5,
        MISS_BOTH_META = 6,
    };
    static constexpr int kMaxFaces = 10;
    static constexpr int kMaxCameras = 4;

    S_SAT_Plugin();
    ~S_SAT_Plugin() override;

    // IProvider
    const Property& property() override;
    MERROR negotiate(Selection& sel) override;
    void init() override;
    MERROR process(RequestPtr request, RequestCallbackPtr callback) override;
    void abort(std::vector<RequestPtr>& requests) override;
    void uninit() override;

    void set(int openID1, int openID2);
    MERROR getConfigSetting(Selection& sel);
    // The per-camera translation; the lists hold one entry per camera of the
    // frame, main1 first.
    void updateParameters(Request* request, const std::vector<NSCam::IMetadata*>& metas,
                          const std::vector<const JoinImageInfo_t*>& infos);
    bool processFrame(Request* request, const std::vector<NSCam::IImageBuffer*>& images);
    bool imgCpy2Target(Request* request, NSCam::IImageBuffer* src, NSCam::IImageBuffer* dst);
    void updateFaceData(Request* request);
    void save2file(NSCam::IImageBuffer* buffer, int index, const NSCam::IMetadata* metadata);

    static int rectConvert(__tagKeloRect* out, const NSCam::MRect* in);
    static int rectFConvert(__tagKeloRect* out, const NSCam::MRectF* in);
    static int rectFConvertWithBinSize(__tagKeloRect* out, const NSCam::MRectF* in, int cameraId,
                                       CameraAlgoParams& params);
    static int sizeConvert(_tagKeloSize* out, const NSCam::MSize* in);
    // The binning of a camera: the binValue of the enabled role slot (1, then
    // 2, then 0) holding its id, 1 when none does.
    static float binningOf(const CameraAlgoParams& params, MINT32 cameraId);

    const char* stateName(valid_input_state s) const;

    MINT32 mOpenID1 = -1;
    MINT32 mOpenID2 = -1;
    std::map<valid_input_state, std::string> mStateNames;
    bool mSpecifySize = false;
    bool mDumpBuffer = false;
    bool mLastProcessOk = true;
    MINT32 mCoordinate = 0;
    std::unique_ptr<DpIspStream> mMdpStream;
    std::vector<MUINT32> mSensorIds;
    std::shared_ptr<NSCam::IGenericContainer> mFovaWriter;
    NSCam::TuningUtils::FILE_DUMP_NAMING_HINT mDumpNamingHint;

private:
    // What process() acquired for the frame; the stages read it instead of
    // acquiring the same handles again.
    struct FrameIO {
        NSCam::IMetadata* app = nullptr;
        NSCam::IMetadata* hal1 = nullptr;
        NSCam::IMetadata* hal2 = nullptr;
        NSCam::IMetadata* outApp = nullptr;
        NSCam::IMetadata* outHal = nullptr;
        NSCam::IImageBuffer* main1 = nullptr;
        NSCam::IImageBuffer* main2 = nullptr;
        NSCam::IImageBuffer* out = nullptr;
    };
    MERROR fallback(Request* request, valid_input_state state);
    bool readMasterSlave(const NSCam::IMetadata* hal, MINT32 camInx[2]) const;
    void fillOutputInfo(Request* request, valid_input_state state, MINT32 coordinate);
    void writePhysicalIds(Request* request);
    void dumpFrame(valid_input_state state, MERROR& status);
    void collectFaces(const NSCam::IMetadata* hal1, _tagKeloFaceInfo& faces, MINT32& owner);

    FrameIO mIO;
    // Per-frame lists, reserved once.
    std::vector<NSCam::IImageBuffer*> mImages;
    std::vector<NSCam::IMetadata*> mMetas;
    std::vector<const JoinImageInfo_t*> mInfos;
    VImageInfoList mInputs;
    VImageInfoList mOutputs;
    _tagKeloFaceInfo mFaces;
    // The algorithm's output crop of the last merged frame, read back under
    // the block's lock.
    MINT32 mOutputCrop[4] = {0, 0, 0, 0};
    NSCam::MTKFDContainerInfo mFdInfo;
    // Output entries kept for refilling (no allocation in steady state).
    enum { kPhysIds, kRects, kIds, kScores, kDetails, kLandmarks, kEntries };
    NSCam::IMetadata::IEntry mEntries[kEntries];
};
