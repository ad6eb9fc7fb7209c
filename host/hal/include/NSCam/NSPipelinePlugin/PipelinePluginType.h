/*
 * Describes, for each plug-in kind, the records that the HAL and a provider pass to each other. A
 * kind is a struct used only as a bundle of nested types; PipelinePlugin<T> picks them out by
 * name, so each kind must declare all five, even if empty. A provider publishes its Property,
 * answers in the Selection that negotiate gets by reference, takes a ConfigParam in config and
 * works on the handles of a Request in process. PipelinePlugin.h includes this header at its end,
 * because the typedefs and extern templates at the bottom need its class templates.
 */
#pragma once
// The six provider kinds: their property records, selections, requests and
// configuration parameters. Where a provider writes a record at a fixed byte
// position, the field sits there (checked below).
#include <NSCam/MTypes.h>
#include <NSCam/NSPipelinePlugin/Selection.h>

#include <cstddef>
#include <vector>

namespace NSCam {
namespace NSPipelinePlugin {

// Buffer and metadata handles of a request; null where the HAL has none.
#define CAMHAL_REQ_BUF(name) BufferHandlePtr name
// Both macros are undefined after the last kind, so a new kind that uses them belongs above that
// point.
#define CAMHAL_REQ_META(name) MetadataHandlePtr name

struct ImageInfo {
    MINT mFormat = 0;
    MSize mSize;
    size_t mStride = 0;
};

// ---------------------------------------------------------------- Join
// What the HAL tells a Join provider about one image of a request, and what
// the provider tells it back about the output (master, crop).
struct JoinImageInfo_t {
    MINT32 mSensorId = -1;
    MINT32 mActiveArraySize[2] = {0, 0};  // width, height
    MFLOAT mISensorClip[4] = {0, 0, 0, 0};  // x, y, width, height
    MFLOAT mIZoomRegion[4] = {0, 0, 0, 0};  // x, y, width, height of the input image
    // The mI fields describe the input and the mO fields are the provider's answer. 0 is neither
    // camera, so it shows that no master was written.
    MINT32 mOMasterIndex = 0;               // 1 main1, 2 main2
    MFLOAT mOCropRegion[4] = {0, 0, 0, 0};  // x, y, width, height
    MINT32 mOCropFromInput = 0;             // a bool
};
// Only the first two positions are checked; the later fields follow as 4-byte members without
// padding, so an inserted one shifts all behind it.
static_assert(offsetof(JoinImageInfo_t, mSensorId) == 0, "sensor id first");
static_assert(offsetof(JoinImageInfo_t, mActiveArraySize) == 4, "active size after the sensor id");

// The stages at which the HAL negotiates a Join provider (Selection::mSelStage).
enum eSelStage : MINT32 {
    // Selection::mSelStage is a plain MINT32 holding these values, so the numbers must stay as
    // they are.
    eSelStage_CFG = 0,  // configuration
    eSelStage_P1 = 1,
    eSelStage_P2 = 2,   // once per request
};

struct Join {
    struct Property {
        const char* mName = nullptr;
        MUINT64 mFeatures = 0;
        MUINT8 mFaceData = 0;
        MUINT8 mPosition = 0;
        MUINT8 mPriority = 0;
        MUINT8 mReserved = 0;
    };
    // negotiate takes this record by non-const reference, so the HAL's input and the provider's
    // answer travel in the same object. One record type serves all three stages, and mSelStage
    // tells the calls apart.
    struct Selection {
        MSize mMaxOutputSize;   // first field
        MSize mStreamingSize;
        MINT64 mTimestamp = 0;
        MINT32 mSelStage = 0;   // 0 configuration, 1 P1, 2 P2
        MINT32 mCfgMode = 0;
        // Holds its 32 bits so that the fields behind it keep their place: mCfgMode at 28, this at
        // 32, mCfgInplace at 36 and, after three bytes of padding, mCfgFlag at 40. No
        // static_assert covers these positions, so the compiler would not notice a shift.
        MINT32 mCfgModeReserved = 0;  // the 32-bit field after mCfgMode
        MBOOL mCfgInplace = false;
        MINT32 mCfgFlag = 0;
        MINT32 mCfgRun = 0;
        MINT32 mP2Run = 0;
        std::vector<MUINT32> mSensorIdList;
        BufferSelection mIBufferMain1;
        BufferSelection mIBufferMain2;
        BufferSelection mOBufferFull;
        BufferSelection mOBufferCropped1;  // the output selection after mOBufferFull
        BufferSelection mOBufferCropped2;
        MetadataSelection mIMetadataDynamic1;
        MetadataSelection mIMetadataDynamic2;
        MetadataSelection mIMetadataApp;
        MetadataSelection mIMetadataHal1;
        MetadataSelection mIMetadataHal2;
        MetadataSelection mOMetadataApp;
        MetadataSelection mOMetadataHal;
    };
    // The handle names repeat those of Selection. Stage, timestamp and sensor list are not carried
    // over, so a provider that needs them in process has to keep them from negotiate.
    struct Request {
        CAMHAL_REQ_BUF(mIBufferMain1);
        CAMHAL_REQ_BUF(mIBufferMain2);
        CAMHAL_REQ_BUF(mOBufferFull);
        CAMHAL_REQ_BUF(mOBufferCropped1);
        CAMHAL_REQ_BUF(mOBufferCropped2);
        CAMHAL_REQ_META(mIMetadataDynamic1);
        CAMHAL_REQ_META(mIMetadataDynamic2);
        CAMHAL_REQ_META(mIMetadataApp);
        CAMHAL_REQ_META(mIMetadataHal1);
        CAMHAL_REQ_META(mIMetadataHal2);
        CAMHAL_REQ_META(mOMetadataApp);
        CAMHAL_REQ_META(mOMetadataHal);
        JoinImageInfo_t mIBufferMain1Info;
        JoinImageInfo_t mIBufferMain2Info;
        JoinImageInfo_t mOBufferFullInfo;
    };
    struct ConfigParam {
        // Same member names as in Request but another type: here ImageInfo with format, size and
        // stride, there JoinImageInfo_t with sensor and crop data.
        ImageInfo mIBufferMain1Info;
        ImageInfo mIBufferMain2Info;
        ImageInfo mOBufferFullInfo;
        MBOOL mHasMain1 = false;
        MBOOL mHasMain2 = false;
        MBOOL mHasOutput = false;
    };
    struct RecommendedParam {};
};

// ---------------------------------------------------------------- Yuv
struct Yuv {
    struct Property {
        const char* mName = nullptr;
        MUINT64 mFeatures = 0;
        // With 8-byte pointers, mName and mFeatures take bytes 0 to 15. This kind goes on with one
        // 32-bit word at 16, where the other kinds have single bytes.
        MUINT32 mField16 = 0;
        MUINT8 mField20 = 0;
        MUINT8 mField21 = 0;
        MUINT8 mField22 = 0;
        MUINT8 mField23 = 0;
    };
    struct Selection {
        MINT32 mSensorId = -1;
        BufferSelection mIBufferFull;
        BufferSelection mIBufferClean;
        BufferSelection mOBufferFull;
        // Seven metadata selections in the HAL's declaration order.
        MetadataSelection mIMetadataDynamic;
        MetadataSelection mIMetadataDynamic2;
        MetadataSelection mIMetadataApp;
        MetadataSelection mIMetadataHal;
        MetadataSelection mIMetadataHal2;
        MetadataSelection mOMetadataApp;
        MetadataSelection mOMetadataHal;
    };
    struct Request {
        MINT32 mSensorId = -1;
        CAMHAL_REQ_BUF(mIBufferFull);
        CAMHAL_REQ_BUF(mIBufferClean);
        CAMHAL_REQ_BUF(mOBufferFull);
        CAMHAL_REQ_META(mIMetadataDynamic);
        CAMHAL_REQ_META(mIMetadataDynamic2);
        CAMHAL_REQ_META(mIMetadataApp);
        CAMHAL_REQ_META(mIMetadataHal);
        CAMHAL_REQ_META(mIMetadataHal2);
        CAMHAL_REQ_META(mOMetadataApp);
        CAMHAL_REQ_META(mOMetadataHal);
    };
    struct ConfigParam {};
    struct RecommendedParam {};
};
static_assert(offsetof(Yuv::Property, mField16) == 16, "Yuv property word at 16");
static_assert(offsetof(Yuv::Property, mField20) == 20, "Yuv property bytes at 20");

// ---------------------------------------------------------------- Raw
struct Raw {
    struct Property {
        const char* mName = nullptr;
        MUINT64 mFeatures = 0;
        MUINT8 mField16 = 0;
        MUINT8 mField17 = 0;
        // The bytes before it end at 17; 4-byte alignment leaves 18 and 19 as padding and puts
        // this word at 20. Narrowing it to MUINT8 would move it to 18 and fail the assertion
        // below.
        MUINT32 mInPlace = 0;  // in-place flag (32-bit)
    };
    // What the HAL tells a raw provider of the request's output streams.
    struct RequestInfo {
        MBOOL mHasAppRawOutput = false;  // an app raw (DNG) stream
        MBOOL mIsVideoSnapshot = false;
        MBOOL mIsContinuousShot = false;
    };
    struct Selection {
        MINT32 mSensorId = -1;
        MINT32 mSensorMode = -1;
        // Available only while negotiating: Request repeats the sensor id but neither mSensorMode
        // nor this record.
        RequestInfo mRequestInfo;
        BufferSelection mIBufferFull;
        BufferSelection mOBufferFull;
        MetadataSelection mIMetadataDynamic;
        MetadataSelection mIMetadataApp;
        MetadataSelection mIMetadataHal;
        MetadataSelection mOMetadataApp;
        MetadataSelection mOMetadataHal;
    };
    struct Request {
        MINT32 mSensorId = -1;
        CAMHAL_REQ_BUF(mIBufferFull);
        CAMHAL_REQ_BUF(mOBufferFull);
        CAMHAL_REQ_META(mIMetadataDynamic);
        CAMHAL_REQ_META(mIMetadataApp);
        CAMHAL_REQ_META(mIMetadataHal);
        CAMHAL_REQ_META(mOMetadataApp);
        CAMHAL_REQ_META(mOMetadataHal);
    };
    struct ConfigParam {};
    struct RecommendedParam {};
};
static_assert(offsetof(Raw::Property, mInPlace) == 20, "Raw property in-place flag");

// ---------------------------------------------------------------- MultiFrame
struct MultiFrame {
    struct Property {
        const char* mName = nullptr;
        MUINT64 mFeatures = 0;
        MUINT8 mField16 = 0;
        MUINT8 mField17 = 0;
        MUINT8 mField18 = 0;
        MUINT8 mField19 = 0;
        // The HAL creates the record with these defaults.
        MINT32 mField20 = 1;
        MINT32 mField24 = 0;
        MUINT8 mField28 = 1;
        MUINT8 mField29 = 0;
        MUINT8 mField30 = 0;
        // This field, mField20 and mField28 default to 1, so clearing the record with memset would
        // lose the defaults; assigning Property() restores them.
        MUINT8 mField31 = 1;
        MUINT8 mField32 = 0;
    };
    // The part of the HAL's selection whose byte positions providers rely on.
    struct SelectionFields {
        MINT32 mSensorId = -1;
        // In a burst of 4 the index runs from 0 to 3 with mRequestCount at 4, so the last frame is
        // the one where mRequestIndex + 1 equals mRequestCount.
        MUINT8 mRequestIndex = 0;  // 0-based position of the frame in the burst
        MUINT8 mRequestCount = 0;  // frames in the burst
        MUINT8 mDummyFrameCount = 0;
        MUINT8 mPostDummyFrameCount = 0;
        // Filler sized from the positions: 8 + 308 = 316, where mField316 starts. A field named
        // inside this range must take its bytes out of the array. mReserved336 works the same way:
        // 336 + 36 = 372.
        MUINT8 mReserved8[308] = {};
        MINT32 mField316 = 0;
        MUINT32 mField320 = 0;
        MUINT32 mReserved324 = 0;
        MINT64 mField328 = 0;
        MUINT8 mReserved336[36] = {};
        MINT32 mField372 = 0;
    };
    // The fixed part is a separate base because offsetof is only guaranteed for standard-layout
    // types, and a class with data members in both base and derived part is not one. The
    // selections added here can change size without moving a base field.
    struct Selection : SelectionFields {
        BufferSelection mIBufferFull;
        BufferSelection mIBufferSpecified;
        BufferSelection mOBufferFull;
        MetadataSelection mIMetadataDynamic;
        MetadataSelection mIMetadataApp;
        MetadataSelection mIMetadataHal;
        MetadataSelection mOMetadataApp;
        MetadataSelection mOMetadataHal;
    };
    // Index and count are carried over from the selection, the dummy frame counts and numbered
    // fields are not.
    struct Request {
        MINT32 mSensorId = -1;
        MUINT8 mRequestIndex = 0;
        MUINT8 mRequestCount = 0;
        CAMHAL_REQ_BUF(mIBufferFull);
        CAMHAL_REQ_BUF(mIBufferSpecified);
        CAMHAL_REQ_BUF(mOBufferFull);
        CAMHAL_REQ_META(mIMetadataDynamic);
        CAMHAL_REQ_META(mIMetadataApp);
        CAMHAL_REQ_META(mIMetadataHal);
        CAMHAL_REQ_META(mOMetadataApp);
        CAMHAL_REQ_META(mOMetadataHal);
    };
    struct ConfigParam {};
    struct RecommendedParam {};
};
static_assert(offsetof(MultiFrame::Property, mField16) == 16, "MultiFrame property byte 16");
static_assert(offsetof(MultiFrame::Property, mField20) == 20, "MultiFrame property word 20");
static_assert(offsetof(MultiFrame::Property, mField28) == 28, "MultiFrame property bytes 28-31");
static_assert(offsetof(MultiFrame::Property, mField31) == 31, "MultiFrame property bytes 28-31");
static_assert(offsetof(MultiFrame::Property, mField32) == 32, "MultiFrame property byte 32");
static_assert(offsetof(MultiFrame::SelectionFields, mField316) == 316, "selection field 316");
static_assert(offsetof(MultiFrame::SelectionFields, mField320) == 320, "selection field 320");
static_assert(offsetof(MultiFrame::SelectionFields, mField328) == 328, "selection field 328");
static_assert(offsetof(MultiFrame::SelectionFields, mField372) == 372, "selection field 372");

// ---------------------------------------------------------------- Bokeh
struct Bokeh {
    struct Property {
        const char* mName = nullptr;
        MUINT64 mFeatures = 0;
        // Eight consecutive bytes: checking the first at 16 and the last at 23 also fixes the six
        // between them, as MUINT8 members need no padding.
        MUINT8 mField16 = 0;
        MUINT8 mField17 = 0;
        MUINT8 mField18 = 0;
        MUINT8 mField19 = 0;
        MUINT8 mField20 = 0;
        MUINT8 mField21 = 0;
        MUINT8 mField22 = 0;
        MUINT8 mField23 = 0;
    };
    struct Selection {
        MINT32 mSensorId = -1;
        BufferSelection mIBufferFull;   // main camera image
        BufferSelection mIBufferDepth;
        BufferSelection mOBufferFull;
        BufferSelection mOBufferThumbnail;
        MetadataSelection mIMetadataDynamic;
        MetadataSelection mIMetadataApp;
        MetadataSelection mIMetadataHal;
        MetadataSelection mOMetadataApp;
        MetadataSelection mOMetadataHal;
    };
    // Has no sensor id, although Selection does, so process cannot read it from here.
    struct Request {
        CAMHAL_REQ_BUF(mIBufferFull);
        CAMHAL_REQ_BUF(mIBufferDepth);
        CAMHAL_REQ_BUF(mOBufferFull);
        CAMHAL_REQ_BUF(mOBufferThumbnail);
        CAMHAL_REQ_META(mIMetadataDynamic);
        CAMHAL_REQ_META(mIMetadataApp);
        CAMHAL_REQ_META(mIMetadataHal);
        CAMHAL_REQ_META(mOMetadataApp);
        CAMHAL_REQ_META(mOMetadataHal);
    };
    struct ConfigParam {};
    struct RecommendedParam {};
};
static_assert(offsetof(Bokeh::Property, mField16) == 16, "Bokeh property bytes 16-23");
static_assert(offsetof(Bokeh::Property, mField23) == 23, "Bokeh property bytes 16-23");

// ---------------------------------------------------------------- Depth
struct Depth {
    // An alias, not a copy: a change to Bokeh::Property changes this kind too. The registries
    // still stay separate, since they are keyed by Bokeh and Depth.
    typedef Bokeh::Property Property;
    struct Selection {
        MINT32 mSensorId = -1;
        BufferSelection mIBufferFull;
        BufferSelection mIBufferFull2;
        BufferSelection mOBufferDepth;
        BufferSelection mOBufferThumbnail;
        MetadataSelection mIMetadataDynamic;
        MetadataSelection mIMetadataDynamic2;
        MetadataSelection mIMetadataApp;
        MetadataSelection mIMetadataHal;
        MetadataSelection mIMetadataHal2;
        MetadataSelection mOMetadataApp;
        MetadataSelection mOMetadataHal;
    };
    // Image, dynamic and HAL metadata inputs come in pairs, while the app metadata is single. As
    // in Bokeh, the sensor id stays behind in Selection.
    struct Request {
        CAMHAL_REQ_BUF(mIBufferFull);
        CAMHAL_REQ_BUF(mIBufferFull2);
        CAMHAL_REQ_BUF(mOBufferDepth);
        CAMHAL_REQ_BUF(mOBufferThumbnail);
        CAMHAL_REQ_META(mIMetadataDynamic);
        CAMHAL_REQ_META(mIMetadataDynamic2);
        CAMHAL_REQ_META(mIMetadataApp);
        CAMHAL_REQ_META(mIMetadataHal);
        CAMHAL_REQ_META(mIMetadataHal2);
        CAMHAL_REQ_META(mOMetadataApp);
        CAMHAL_REQ_META(mOMetadataHal);
    };
    struct ConfigParam {};
    struct RecommendedParam {};
};

#undef CAMHAL_REQ_BUF
#undef CAMHAL_REQ_META

typedef PipelinePlugin<Join> JoinPlugin;
typedef PipelinePlugin<Yuv> YuvPlugin;
typedef PipelinePlugin<Raw> RawPlugin;
typedef PipelinePlugin<MultiFrame> MultiFramePlugin;
typedef PipelinePlugin<Bokeh> BokehPlugin;
typedef PipelinePlugin<Depth> DepthPlugin;

// Keeps including files from instantiating the registry themselves. PluginRegistry's static
// functions have no body in its header, so each kind needs one explicit instantiation in a source
// file; without it, using a new kind's registry fails at link time.
extern template class PluginRegistry<Join>;
extern template class PluginRegistry<Yuv>;
extern template class PluginRegistry<Raw>;
extern template class PluginRegistry<MultiFrame>;
extern template class PluginRegistry<Bokeh>;
extern template class PluginRegistry<Depth>;

}  // namespace NSPipelinePlugin
}  // namespace NSCam
