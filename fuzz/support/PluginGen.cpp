/*
 * Turns the fuzz stream into the selections, configuration and requests of each plugin kind, with
 * a FrameShape giving the ordinary value for most choices. The KindGen functions fill the
 * structures, while RequestGen makes the buffers and metadata they hold and keeps a record of
 * them. That record (bytes before the run, entry shapes, handles set to fail) lets a target
 * compare the inputs afterwards with what was handed over. Choices are read from the stream in
 * statement order, so adding, removing or moving a draw changes what an existing input produces.
 * Within a request the input images have to be made before the outputs, because an output may
 * reuse the latest input.
 */
#include "support/PluginGen.h"

#include <cstring>

namespace kfuzz {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

namespace {

// makeImage picks from this table with selectors 1 to 9, so its bounds have to change along with
// the number of entries here.
constexpr int kFormats[] = {eImgFmt_NV21, eImgFmt_NV12, eImgFmt_YV12, eImgFmt_Y8, 0x2008, 0x2201, 0x2213, 0x2215, 0x2217};

// Width and height are drawn separately and not clamped here, so a selection can carry a size that
// no image of the request has.
MSize genSize(FuzzInput& in, MSize usual) { return MSize(in.i32(usual.w), in.i32(usual.h)); }

// Either the usual list or 0 to 4 ids drawn one by one; the drawn list may be empty or repeat an
// id.
std::vector<MUINT32> genSensors(FuzzInput& in, const std::vector<MUINT32>& usual) {
    if (!in.flag()) return usual;
    std::vector<MUINT32> ids(in.below(5));
    for (MUINT32& id : ids) id = in.u32(0);
    return ids;
}

// The application's control metadata of the request being negotiated.
void genControl(FuzzInput& in, MetadataSelection& sel, const MetaProfile& app) {
    // A set flag is the unusual case: the selection then keeps no control metadata at all, which
    // differs from holding an empty container.
    if (in.flag()) return;  // the HAL has none
    sel.setControl(std::make_shared<IMetadata>(genMetadata(in, app)));
}

// The first sensor of the shape is the ordinary value, or 0 when the shape lists none; the stream
// can still replace it.
MINT32 sensorOf(FuzzInput& in, const FrameShape& s) {
    return in.i32(s.sensors.empty() ? 0 : static_cast<MINT32>(s.sensors.front()));
}

}  // namespace

std::shared_ptr<camhal::HostImageBuffer> RequestGen::makeImage() {
    int format = mShape.format;
    // Selector 0 keeps the shape's format, 1 to 9 take a table entry (9 reads kFormats[8]), and 10
    // or 11 let the stream give any number, including formats the allocator may not know.
    if (uint32_t f = mIn.below(12)) format = f <= 9 ? kFormats[f - 1] : mIn.i32(format);
    MSize size = mShape.size;
    // Small sizes keep runs cheap: case 1 includes zero sides, case 2 stays within 1 to 9, and
    // case 3 swaps the sides of the shape's size.
    switch (mIn.below(4)) {
        case 1: size = MSize(mIn.range(0, 96), mIn.range(0, 96)); break;
        case 2: size = MSize(mIn.range(1, 9), mIn.range(1, 9)); break;
        case 3: size = MSize(size.h, size.w); break;
        default: break;
    }
    // Extra room of up to 64 on top of the width: width 96 with 10 drawn asks for a stride of 110
    // - 4 = 106. When nothing is drawn, 0 is passed instead of the width.
    size_t stride = mIn.flag() ? mIn.below(65) : 0;
    auto img = camhal::allocImage(format, size, stride == 0 ? 0 : static_cast<size_t>(size.w) + stride);
    // An image that could not be allocated is not recorded, and null is returned to the caller.
    if (img) {
        Made m;
        m.image = img;
        for (size_t p = 0; p < img->getPlaneCount(); ++p) {
            // Each plane gets its own fill value (0x40, 0x41, ...), so bytes copied from the wrong
            // plane show up in a comparison.
            std::memset(img->plane(p), 0x40 + static_cast<int>(p), img->getBufSizeInBytes(p));
            m.planes.push_back({img->plane(p), img->getBufSizeInBytes(p)});
            m.before.insert(m.before.end(), img->plane(p), img->plane(p) + img->getBufSizeInBytes(p));
        }
        // Done only after the addresses and bytes are recorded: the later comparison goes through
        // the saved addresses and still works when the image reports a null plane.
        if (mIn.flag()) img->setPlaneAddressNull(mIn.below(3), true);
        mImages.push_back(std::move(m));
    }
    return img;
}

// Of the eight selectors, 1 gives no handle, 2 a handle whose acquire fails, and the others an
// ordinary one. The image stays recorded in mImages in each case.
BufferHandlePtr RequestGen::handleFor(std::shared_ptr<camhal::HostImageBuffer> img) {
    switch (mIn.below(8)) {
        case 1: return nullptr;  // the HAL has no such buffer
        case 2: {
            auto h = camhal::bufferHandle(img);
            h->setFailAcquire(true);
            // Kept as a bare address for usable to compare with; it is not dereferenced there.
            mFailing.push_back(h.get());
            return h;
        }
        default: {
            auto h = camhal::bufferHandle(std::move(img));
            return h;
        }
    }
}

BufferHandlePtr RequestGen::image() {
    // Remembered even if handleFor then returns null or a failing handle, so an output can still
    // share an image whose input handle is unusable.
    mLastInput = makeImage();
    return handleFor(mLastInput);
}

BufferHandlePtr RequestGen::output() {
    // One selector in four puts the output on the latest input image, which makes the provider
    // work in place. Without such an image the selector is not drawn.
    if (mLastInput && mIn.below(4) == 1) return handleFor(mLastInput);
    return handleFor(makeImage());
}

namespace {

// Same split as handleFor: selector 1 gives null, 2 a handle that fails to acquire, the rest a
// working one.
std::shared_ptr<camhal::TestMetadataHandle> metaHandle(FuzzInput& in, const MetaProfile& profile) {
    switch (in.below(8)) {
        case 1: return nullptr;
        case 2: {
            auto h = camhal::metadataHandle(genMetadata(in, profile));
            h->setFailAcquire(true);
            return h;
        }
        default: return camhal::metadataHandle(genMetadata(in, profile));
    }
}

}  // namespace

// Records tag, type and item count of each entry in container order, without the item values.
MetaShape::MetaShape(const IMetadata& m) {
    mEntries.reserve(m.count());
    for (size_t i = 0; i < m.count(); ++i) {
        const IMetadata::IEntry e = m.entryAt(i);
        mEntries.push_back({e.tag(), e.type(), e.count()});
    }
}

// Compares position by position, so an added, removed or retyped entry is noticed, while a value
// replaced by another of the same type and count is not.
bool MetaShape::matches(const IMetadata& m) const {
    if (m.count() != mEntries.size()) return false;
    for (size_t i = 0; i < mEntries.size(); ++i) {
        const IMetadata::IEntry e = m.entryAt(i);
        if (e.tag() != mEntries[i].tag || e.type() != mEntries[i].type || e.count() != mEntries[i].count) return false;
    }
    return true;
}

MetadataHandlePtr RequestGen::meta(const MetaProfile& profile) {
    auto h = metaHandle(mIn, profile);
    // The shape is taken before the provider sees the handle and stored beside the container
    // itself, which inputMetadataUntouched reads again after the run. Handles that fail to acquire
    // are recorded too.
    if (h) mInputMetas.emplace_back(h->meta(), MetaShape(*h->meta()));
    return h;
}

bool RequestGen::inputMetadataUntouched() const {
    for (const auto& m : mInputMetas)
        if (!m.second.matches(*m.first)) return false;
    return true;
}

// Gives 0 for a null handle, for one that is not a test handle and for one without a container, so
// callers need no check of their own.
size_t RequestGen::entries(const MetadataHandlePtr& h) {
    auto t = std::dynamic_pointer_cast<camhal::TestMetadataHandle>(h);
    return t && t->meta() ? t->meta()->count() : 0;
}

// Returns the image behind a handle only if the handle exists and was not set to fail its acquire.
// An image with a nulled plane address still comes back, so callers have to check the planes.
std::shared_ptr<camhal::HostImageBuffer> RequestGen::usable(const BufferHandlePtr& h) const {
    if (!h) return nullptr;
    for (const void* f : mFailing)
        if (f == h.get()) return nullptr;
    auto t = std::dynamic_pointer_cast<camhal::TestBufferHandle>(h);
    return t ? std::dynamic_pointer_cast<camhal::HostImageBuffer>(t->image()) : nullptr;
}

// The empty profile has no rows, so the ordinary result is an empty container, though the stream
// can add up to three stray entries. It is not recorded as an input, since a provider may write to
// it.
MetadataHandlePtr RequestGen::outMeta() { return metaHandle(mIn, MetaProfile()); }

// The saved bytes of the planes lie end to end: with planes of 100 and 50 bytes, the second is
// compared from offset 100.
bool RequestGen::untouched(const Made& m) {
    size_t at = 0;
    for (const auto& pl : m.planes) {
        if (std::memcmp(pl.first, m.before.data() + at, pl.second) != 0) return false;
        at += pl.second;
    }
    return true;
}

// ---------------------------------------------------------------- Join
Join::Selection KindGen<Join>::selection(FuzzInput& in, const FrameShape& s, MINT32 stage) {
    Join::Selection sel;
    // The caller's stage is just the ordinary value; the stream may put any other number in its
    // place.
    sel.mSelStage = in.i32(stage);
    sel.mMaxOutputSize = genSize(in, s.size);
    sel.mStreamingSize = genSize(in, s.size);
    sel.mTimestamp = in.i64(0);
    sel.mSensorIdList = genSensors(in, s.sensors);
    genControl(in, sel.mIMetadataApp, s.app);
    return sel;
}

Join::ConfigParam KindGen<Join>::config(FuzzInput& in, const FrameShape& s) {
    Join::ConfigParam p;
    // The first input and the output are announced in the ordinary case and the second input is
    // not, hence the negated flags.
    p.mHasMain1 = !in.flag();
    p.mHasOutput = !in.flag();
    p.mHasMain2 = in.flag();
    p.mIBufferMain1Info.mFormat = in.i32(s.format);
    p.mIBufferMain1Info.mSize = genSize(in, s.size);
    // Ordinarily the shape's width, not that of the size drawn just above, so stride and size can
    // disagree.
    p.mIBufferMain1Info.mStride = static_cast<size_t>(in.u32(static_cast<uint32_t>(s.size.w)));
    p.mOBufferFullInfo = p.mIBufferMain1Info;
    return p;
}

std::shared_ptr<Join::Request> KindGen<Join>::request(RequestGen& g) {
    FuzzInput& in = g.in();
    auto r = std::make_shared<Join::Request>();
    r->mIBufferMain1 = g.image();
    if (in.flag()) r->mIBufferMain2 = g.image();
    // Follows the inputs on purpose: the image it may share is the second input's if one was made,
    // otherwise the first's.
    r->mOBufferFull = g.output();
    if (in.flag()) r->mOBufferCropped1 = g.output();
    if (in.flag()) r->mOBufferCropped2 = g.output();
    r->mIMetadataDynamic1 = g.meta(g.shape().dynamic);
    if (in.flag()) r->mIMetadataDynamic2 = g.meta(g.shape().dynamic);
    r->mIMetadataApp = g.meta(g.shape().app);
    r->mIMetadataHal1 = g.meta(g.shape().hal);
    if (in.flag()) r->mIMetadataHal2 = g.meta(g.shape().hal);
    r->mOMetadataApp = g.outMeta();
    if (in.flag()) r->mOMetadataHal = g.outMeta();
    return r;
}

// ---------------------------------------------------------------- Yuv
Yuv::Selection KindGen<Yuv>::selection(FuzzInput& in, const FrameShape& s) {
    Yuv::Selection sel;
    sel.mSensorId = sensorOf(in, s);
    genControl(in, sel.mIMetadataApp, s.app);
    return sel;
}

std::shared_ptr<Yuv::Request> KindGen<Yuv>::request(RequestGen& g) {
    FuzzInput& in = g.in();
    auto r = std::make_shared<Yuv::Request>();
    // Drawn anew rather than taken from the selection, so the two can name different sensors.
    r->mSensorId = sensorOf(in, g.shape());
    r->mIBufferFull = g.image();
    if (in.flag()) r->mIBufferClean = g.image();
    r->mOBufferFull = g.output();
    r->mIMetadataDynamic = g.meta(g.shape().dynamic);
    if (in.flag()) r->mIMetadataDynamic2 = g.meta(g.shape().dynamic);
    r->mIMetadataApp = g.meta(g.shape().app);
    r->mIMetadataHal = g.meta(g.shape().hal);
    if (in.flag()) r->mIMetadataHal2 = g.meta(g.shape().hal);
    r->mOMetadataApp = g.outMeta();
    r->mOMetadataHal = g.outMeta();
    return r;
}

// ---------------------------------------------------------------- Raw
Raw::Selection KindGen<Raw>::selection(FuzzInput& in, const FrameShape& s) {
    Raw::Selection sel;
    sel.mSensorId = sensorOf(in, s);
    sel.mSensorMode = in.i32(0);
    sel.mRequestInfo.mHasAppRawOutput = in.flag();
    sel.mRequestInfo.mIsVideoSnapshot = in.flag();
    sel.mRequestInfo.mIsContinuousShot = in.flag();
    genControl(in, sel.mIMetadataApp, s.app);
    return sel;
}

// No member depends on a flag here, yet each handle can still be null through the selectors of
// handleFor and metaHandle.
std::shared_ptr<Raw::Request> KindGen<Raw>::request(RequestGen& g) {
    auto r = std::make_shared<Raw::Request>();
    r->mSensorId = sensorOf(g.in(), g.shape());
    r->mIBufferFull = g.image();
    r->mOBufferFull = g.output();
    r->mIMetadataDynamic = g.meta(g.shape().dynamic);
    r->mIMetadataApp = g.meta(g.shape().app);
    r->mIMetadataHal = g.meta(g.shape().hal);
    r->mOMetadataApp = g.outMeta();
    r->mOMetadataHal = g.outMeta();
    return r;
}

// ---------------------------------------------------------------- MultiFrame
MultiFrame::Selection KindGen<MultiFrame>::selection(FuzzInput& in, const FrameShape& s, MUINT8 index,
                                                     MUINT8 count) {
    MultiFrame::Selection sel;
    sel.mSensorId = sensorOf(in, s);
    // The drawn number is cut to eight bits, so 256 becomes 0 and -1 becomes 255. Index and count
    // are drawn separately, and the index may reach or pass the count.
    sel.mRequestIndex = static_cast<MUINT8>(in.i32(index));
    sel.mRequestCount = static_cast<MUINT8>(in.i32(count));
    genControl(in, sel.mIMetadataApp, s.app);
    return sel;
}

std::shared_ptr<MultiFrame::Request> KindGen<MultiFrame>::request(RequestGen& g, MUINT8 index, MUINT8 count) {
    FuzzInput& in = g.in();
    auto r = std::make_shared<MultiFrame::Request>();
    r->mSensorId = sensorOf(in, g.shape());
    // Drawn again from the caller's values, so a request can contradict the selection made for the
    // same frame.
    r->mRequestIndex = static_cast<MUINT8>(in.i32(index));
    r->mRequestCount = static_cast<MUINT8>(in.i32(count));
    r->mIBufferFull = g.image();
    if (in.flag()) r->mIBufferSpecified = g.image();
    r->mOBufferFull = g.output();
    r->mIMetadataDynamic = g.meta(g.shape().dynamic);
    r->mIMetadataApp = g.meta(g.shape().app);
    r->mIMetadataHal = g.meta(g.shape().hal);
    r->mOMetadataApp = g.outMeta();
    r->mOMetadataHal = g.outMeta();
    return r;
}

// ---------------------------------------------------------------- Bokeh
Bokeh::Selection KindGen<Bokeh>::selection(FuzzInput& in, const FrameShape& s) {
    Bokeh::Selection sel;
    sel.mSensorId = sensorOf(in, s);
    genControl(in, sel.mIMetadataApp, s.app);
    return sel;
}

std::shared_ptr<Bokeh::Request> KindGen<Bokeh>::request(RequestGen& g) {
    FuzzInput& in = g.in();
    auto r = std::make_shared<Bokeh::Request>();
    r->mIBufferFull = g.image();
    r->mIBufferDepth = g.image();
    // The latest input is now the depth image, so that is the one an output may share, not the
    // full image.
    r->mOBufferFull = g.output();
    if (in.flag()) r->mOBufferThumbnail = g.output();
    r->mIMetadataDynamic = g.meta(g.shape().dynamic);
    r->mIMetadataApp = g.meta(g.shape().app);
    r->mIMetadataHal = g.meta(g.shape().hal);
    r->mOMetadataApp = g.outMeta();
    r->mOMetadataHal = g.outMeta();
    return r;
}

// ---------------------------------------------------------------- Depth
Depth::Selection KindGen<Depth>::selection(FuzzInput& in, const FrameShape& s) {
    Depth::Selection sel;
    sel.mSensorId = sensorOf(in, s);
    genControl(in, sel.mIMetadataApp, s.app);
    return sel;
}

std::shared_ptr<Depth::Request> KindGen<Depth>::request(RequestGen& g) {
    FuzzInput& in = g.in();
    auto r = std::make_shared<Depth::Request>();
    r->mIBufferFull = g.image();
    r->mIBufferFull2 = g.image();
    r->mOBufferDepth = g.output();
    if (in.flag()) r->mOBufferThumbnail = g.output();
    r->mIMetadataDynamic = g.meta(g.shape().dynamic);
    // The second sensor's metadata is asked for without a flag, unlike in Join and Yuv, as is the
    // second full image above.
    r->mIMetadataDynamic2 = g.meta(g.shape().dynamic);
    r->mIMetadataApp = g.meta(g.shape().app);
    r->mIMetadataHal = g.meta(g.shape().hal);
    r->mIMetadataHal2 = g.meta(g.shape().hal);
    r->mOMetadataApp = g.outMeta();
    r->mOMetadataHal = g.outMeta();
    return r;
}

}  // namespace kfuzz
