#pragma once
// Selections, requests, buffers and metadata handles of the six plug-in kinds
// from the fuzz stream. The ordinary choice is what the HAL hands a provider
// in a plain preview or capture: every buffer present in the frame format and
// size, every metadata container present; the stream makes handles null,
// acquires fail, planes unmapped, formats and sizes mismatched, and metadata
// hostile (MetaGen.h). Every handle made reports to the host's ledger.
#include <NSCam/ImageFormat.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/ImageBuffers.h>

#include <memory>
#include <utility>
#include <vector>

#include "support/FuzzInput.h"
#include "support/MetaGen.h"

namespace kfuzz {

// What a frame's handles are made of: the ordinary image and the metadata
// profiles of each container.
struct FrameShape {
    int format = NSCam::eImgFmt_NV21;
    NSCam::MSize size{64, 32};
    MetaProfile app = MetaProfile::of(NSCam::metadata::Container::APP);
    MetaProfile hal = MetaProfile::of(NSCam::metadata::Container::HAL);
    MetaProfile dynamic = MetaProfile::of(NSCam::metadata::Container::DYNAMIC);
    std::vector<MUINT32> sensors{0};
};

// A metadata container's shape: each entry's tag, item type and item count,
// in order. What the input-metadata rule compares, kept without copying the
// container's items.
class MetaShape {
public:
    explicit MetaShape(const NSCam::IMetadata& m);
    // The same tags, item types and counts in the same order.
    bool matches(const NSCam::IMetadata& m) const;

private:
    struct Entry {
        MUINT32 tag;
        int type;
        size_t count;
    };
    std::vector<Entry> mEntries;
};

class RequestGen {
public:
    RequestGen(FuzzInput& in, const FrameShape& shape) : mIn(in), mShape(shape) {}

    // An input image handle (ordinary: the frame's format and size).
    NSCam::NSPipelinePlugin::BufferHandlePtr image();
    // An output image handle: ordinary like the input; or the input's own
    // image (in place), when one was made.
    NSCam::NSPipelinePlugin::BufferHandlePtr output();
    // An input metadata handle of the profile.
    NSCam::NSPipelinePlugin::MetadataHandlePtr meta(const MetaProfile& profile);
    // An output metadata handle (ordinary: present and empty).
    NSCam::NSPipelinePlugin::MetadataHandlePtr outMeta();

    // Every image made, with the bytes it held when made (to check what a
    // provider must leave untouched).
    struct Made {
        std::shared_ptr<camhal::HostImageBuffer> image;
        std::vector<std::pair<uint8_t*, size_t>> planes;  // mapped even when the image hides one
        std::vector<uint8_t> before;
    };
    const std::vector<Made>& images() const { return mImages; }
    // True when the image's bytes are what they were when made.
    static bool untouched(const Made& m);
    // True when every input metadata container made holds the entries it was
    // made with (same tags, item types and counts): a provider never writes
    // the HAL's input metadata.
    bool inputMetadataUntouched() const;
    // Entries of an output metadata handle made here (0 for none).
    static size_t entries(const NSCam::NSPipelinePlugin::MetadataHandlePtr& h);

    // The image behind a handle when the handle is there and its acquire
    // succeeds; null otherwise.
    std::shared_ptr<camhal::HostImageBuffer> usable(const NSCam::NSPipelinePlugin::BufferHandlePtr& h) const;

    FuzzInput& in() { return mIn; }
    const FrameShape& shape() const { return mShape; }

private:
    std::shared_ptr<camhal::HostImageBuffer> makeImage();
    NSCam::NSPipelinePlugin::BufferHandlePtr handleFor(std::shared_ptr<camhal::HostImageBuffer> img);

    FuzzInput& mIn;
    const FrameShape& mShape;
    std::shared_ptr<camhal::HostImageBuffer> mLastInput;
    std::vector<const void*> mFailing;
    std::vector<std::pair<std::shared_ptr<NSCam::IMetadata>, MetaShape>> mInputMetas;
    std::vector<Made> mImages;
};

// Per kind: the selection the HAL negotiates with, and a request.
template <class Kind>
struct KindGen;

template <>
struct KindGen<NSCam::NSPipelinePlugin::Join> {
    typedef NSCam::NSPipelinePlugin::Join Kind;
    // Stage as the HAL calls it, sizes and sensors of the configuration, the
    // application's control metadata when the stream gives one.
    static Kind::Selection selection(FuzzInput& in, const FrameShape& s, MINT32 stage);
    static std::shared_ptr<Kind::Request> request(RequestGen& g);
    static Kind::ConfigParam config(FuzzInput& in, const FrameShape& s);
};

template <>
struct KindGen<NSCam::NSPipelinePlugin::Yuv> {
    typedef NSCam::NSPipelinePlugin::Yuv Kind;
    static Kind::Selection selection(FuzzInput& in, const FrameShape& s);
    static std::shared_ptr<Kind::Request> request(RequestGen& g);
};

template <>
struct KindGen<NSCam::NSPipelinePlugin::Raw> {
    typedef NSCam::NSPipelinePlugin::Raw Kind;
    static Kind::Selection selection(FuzzInput& in, const FrameShape& s);
    static std::shared_ptr<Kind::Request> request(RequestGen& g);
};

template <>
struct KindGen<NSCam::NSPipelinePlugin::MultiFrame> {
    typedef NSCam::NSPipelinePlugin::MultiFrame Kind;
    // Frame `index` of a burst of `count` (the stream may break the pair).
    static Kind::Selection selection(FuzzInput& in, const FrameShape& s, MUINT8 index, MUINT8 count);
    static std::shared_ptr<Kind::Request> request(RequestGen& g, MUINT8 index, MUINT8 count);
};

template <>
struct KindGen<NSCam::NSPipelinePlugin::Bokeh> {
    typedef NSCam::NSPipelinePlugin::Bokeh Kind;
    static Kind::Selection selection(FuzzInput& in, const FrameShape& s);
    static std::shared_ptr<Kind::Request> request(RequestGen& g);
};

template <>
struct KindGen<NSCam::NSPipelinePlugin::Depth> {
    typedef NSCam::NSPipelinePlugin::Depth Kind;
    static Kind::Selection selection(FuzzInput& in, const FrameShape& s);
    static std::shared_ptr<Kind::Request> request(RequestGen& g);
};

}  // namespace kfuzz
