/*
 * Gives the trace one view of six provider kinds whose Selection and Request types differ. For
 * each kind, selection() turns a negotiation answer into JSON, while metas() and buffers() pair
 * the request's handles with their field names. sensorOf() tells which sensor a buffer field
 * belongs to. The SEL_ and REQ_ macros take both the key and the access from one member name, so
 * the two cannot drift apart. Nothing is stored here, and the lists hold plain pointers got from
 * the request.
 */
#include "trace/Kinds.h"

#include <string>

#include "MetaJson.h"

namespace camsim {
namespace trace {

using nlohmann::json;

namespace {

// A third text, "unset", covers every state other than yes and no, so an unanswered field can be
// told from a refused one.
const char* required(pp::RequiredState s) { return s == pp::eRequired_Yes ? "yes" : s == pp::eRequired_No ? "no" : "unset"; }

// Only "required" is always written. The other keys appear when the provider set something, so a
// missing key means false, empty or not specified.
json buffer(const pp::BufferSelection& b) {
    json j = {{"required", required(b.getRequiredState())}};
    if (b.getOptional()) j["optional"] = true;
    if (!b.getFormats().empty()) j["formats"] = b.getFormats();
    if (!b.getSizes().empty()) j["sizes"] = b.getSizes();
    // Two plain numbers in braces become a JSON array, [width, height], because an object would
    // need text keys.
    if (b.hasSpecifiedSize()) j["specifiedSize"] = {b.getSpecifiedSize().w, b.getSpecifiedSize().h};
    return j;
}

// The additional and dummy metadata are tested before they are dereferenced, since a selection may
// carry neither. Both are converted as HAL containers.
json meta(const pp::MetadataSelection& m) {
    json j = {{"required", required(m.getRequiredState())}};
    if (m.getAddtional()) j["additional"] = metadataToJson(*m.getAddtional(), NSCam::metadata::Container::HAL);
    if (m.getDummy()) j["dummy"] = metadataToJson(*m.getDummy(), NSCam::metadata::Container::HAL);
    return j;
}

}  // namespace

// Both SEL_ macros need a json named j and a selection named s in the surrounding function. The
// member name becomes the key, so renaming a member also renames it in the trace.
#define SEL_BUF(f) j[#f] = buffer(s.f)
#define SEL_META(f) j[#f] = meta(s.f)
// Both REQ_ macros need a request named r. They pass on whatever get() returns without testing it,
// so code that walks a list has to handle a null pointer, and must not keep the pointers longer
// than the request's handles live.
#define REQ_META(f) {#f, r.f.get()}
#define REQ_BUF(f) {#f, r.f.get()}

json KindInfo<pp::Join>::selection(const pp::Join::Selection& s) {
    // mCfgInplace goes through bool() so that it is written as true or false whatever its declared
    // type. mSelStage is the key by which the report labels a negotiation row "stage".
    json j = {{"mSelStage", s.mSelStage}, {"mCfgMode", s.mCfgMode}, {"mCfgInplace", bool(s.mCfgInplace)},
              {"mCfgFlag", s.mCfgFlag},   {"mCfgRun", s.mCfgRun},   {"mP2Run", s.mP2Run}};
    SEL_BUF(mIBufferMain1); SEL_BUF(mIBufferMain2); SEL_BUF(mOBufferFull);
    SEL_BUF(mOBufferCropped1); SEL_BUF(mOBufferCropped2);
    SEL_META(mIMetadataDynamic1); SEL_META(mIMetadataDynamic2); SEL_META(mIMetadataApp);
    SEL_META(mIMetadataHal1); SEL_META(mIMetadataHal2); SEL_META(mOMetadataApp); SEL_META(mOMetadataHal);
    return j;
}
// Unlike the keys of the JSON object, these entries keep the order written here, inputs before
// outputs.
MetaList KindInfo<pp::Join>::metas(const pp::Join::Request& r) {
    return {REQ_META(mIMetadataDynamic1), REQ_META(mIMetadataDynamic2), REQ_META(mIMetadataApp),
            REQ_META(mIMetadataHal1), REQ_META(mIMetadataHal2), REQ_META(mOMetadataApp), REQ_META(mOMetadataHal)};
}
// The two inputs come first, and sensorOf() below recognises them by exactly these names.
BufferList KindInfo<pp::Join>::buffers(const pp::Join::Request& r) {
    return {REQ_BUF(mIBufferMain1), REQ_BUF(mIBufferMain2), REQ_BUF(mOBufferFull), REQ_BUF(mOBufferCropped1),
            REQ_BUF(mOBufferCropped2)};
}

// This kind has a second dynamic and a second HAL input, but a single mSensorId.
json KindInfo<pp::Yuv>::selection(const pp::Yuv::Selection& s) {
    json j = {{"mSensorId", s.mSensorId}};
    SEL_BUF(mIBufferFull); SEL_BUF(mIBufferClean); SEL_BUF(mOBufferFull);
    SEL_META(mIMetadataDynamic); SEL_META(mIMetadataDynamic2); SEL_META(mIMetadataApp); SEL_META(mIMetadataHal);
    SEL_META(mIMetadataHal2); SEL_META(mOMetadataApp); SEL_META(mOMetadataHal);
    return j;
}
// Names the same seven metadata fields as selection() above, so a request's handles can be matched
// to the answers by key. A field added to one belongs in the other too.
MetaList KindInfo<pp::Yuv>::metas(const pp::Yuv::Request& r) {
    return {REQ_META(mIMetadataDynamic), REQ_META(mIMetadataDynamic2), REQ_META(mIMetadataApp),
            REQ_META(mIMetadataHal), REQ_META(mIMetadataHal2), REQ_META(mOMetadataApp), REQ_META(mOMetadataHal)};
}
BufferList KindInfo<pp::Yuv>::buffers(const pp::Yuv::Request& r) {
    return {REQ_BUF(mIBufferFull), REQ_BUF(mIBufferClean), REQ_BUF(mOBufferFull)};
}

json KindInfo<pp::Raw>::selection(const pp::Raw::Selection& s) {
    // The request flags form a nested object, and each is converted to bool so that it reads as
    // true or false.
    json j = {{"mSensorId", s.mSensorId},
              {"mSensorMode", s.mSensorMode},
              {"mRequestInfo",
               {{"mHasAppRawOutput", bool(s.mRequestInfo.mHasAppRawOutput)},
                {"mIsVideoSnapshot", bool(s.mRequestInfo.mIsVideoSnapshot)},
                {"mIsContinuousShot", bool(s.mRequestInfo.mIsContinuousShot)}}}};
    SEL_BUF(mIBufferFull); SEL_BUF(mOBufferFull);
    SEL_META(mIMetadataDynamic); SEL_META(mIMetadataApp); SEL_META(mIMetadataHal); SEL_META(mOMetadataApp);
    SEL_META(mOMetadataHal);
    return j;
}
MetaList KindInfo<pp::Raw>::metas(const pp::Raw::Request& r) {
    return {REQ_META(mIMetadataDynamic), REQ_META(mIMetadataApp), REQ_META(mIMetadataHal), REQ_META(mOMetadataApp),
            REQ_META(mOMetadataHal)};
}
BufferList KindInfo<pp::Raw>::buffers(const pp::Raw::Request& r) { return {REQ_BUF(mIBufferFull), REQ_BUF(mOBufferFull)}; }

json KindInfo<pp::MultiFrame>::selection(const pp::MultiFrame::Selection& s) {
    // mRequestIndex is the key by which the report labels a negotiation row "frame"; a kind with
    // neither this key nor mSelStage is labelled "request".
    json j = {{"mSensorId", s.mSensorId},
              {"mRequestIndex", s.mRequestIndex},
              {"mRequestCount", s.mRequestCount},
              {"mDummyFrameCount", s.mDummyFrameCount},
              {"mPostDummyFrameCount", s.mPostDummyFrameCount}};
    SEL_BUF(mIBufferFull); SEL_BUF(mIBufferSpecified); SEL_BUF(mOBufferFull);
    SEL_META(mIMetadataDynamic); SEL_META(mIMetadataApp); SEL_META(mIMetadataHal); SEL_META(mOMetadataApp);
    SEL_META(mOMetadataHal);
    return j;
}
MetaList KindInfo<pp::MultiFrame>::metas(const pp::MultiFrame::Request& r) {
    return {REQ_META(mIMetadataDynamic), REQ_META(mIMetadataApp), REQ_META(mIMetadataHal), REQ_META(mOMetadataApp),
            REQ_META(mOMetadataHal)};
}
// mIBufferSpecified is listed like any other input, whether or not the request carries it.
BufferList KindInfo<pp::MultiFrame>::buffers(const pp::MultiFrame::Request& r) {
    return {REQ_BUF(mIBufferFull), REQ_BUF(mIBufferSpecified), REQ_BUF(mOBufferFull)};
}

// mSensorId here is part of the selection only; sensorOf() for this kind does not give a sensor
// for the request.
json KindInfo<pp::Bokeh>::selection(const pp::Bokeh::Selection& s) {
    json j = {{"mSensorId", s.mSensorId}};
    SEL_BUF(mIBufferFull); SEL_BUF(mIBufferDepth); SEL_BUF(mOBufferFull); SEL_BUF(mOBufferThumbnail);
    SEL_META(mIMetadataDynamic); SEL_META(mIMetadataApp); SEL_META(mIMetadataHal); SEL_META(mOMetadataApp);
    SEL_META(mOMetadataHal);
    return j;
}
MetaList KindInfo<pp::Bokeh>::metas(const pp::Bokeh::Request& r) {
    return {REQ_META(mIMetadataDynamic), REQ_META(mIMetadataApp), REQ_META(mIMetadataHal), REQ_META(mOMetadataApp),
            REQ_META(mOMetadataHal)};
}
BufferList KindInfo<pp::Bokeh>::buffers(const pp::Bokeh::Request& r) {
    return {REQ_BUF(mIBufferFull), REQ_BUF(mIBufferDepth), REQ_BUF(mOBufferFull), REQ_BUF(mOBufferThumbnail)};
}

// Like Yuv, this kind reads second dynamic and HAL metadata, and it has a second full input buffer
// as well.
json KindInfo<pp::Depth>::selection(const pp::Depth::Selection& s) {
    json j = {{"mSensorId", s.mSensorId}};
    SEL_BUF(mIBufferFull); SEL_BUF(mIBufferFull2); SEL_BUF(mOBufferDepth); SEL_BUF(mOBufferThumbnail);
    SEL_META(mIMetadataDynamic); SEL_META(mIMetadataDynamic2); SEL_META(mIMetadataApp); SEL_META(mIMetadataHal);
    SEL_META(mIMetadataHal2); SEL_META(mOMetadataApp); SEL_META(mOMetadataHal);
    return j;
}
MetaList KindInfo<pp::Depth>::metas(const pp::Depth::Request& r) {
    return {REQ_META(mIMetadataDynamic), REQ_META(mIMetadataDynamic2), REQ_META(mIMetadataApp),
            REQ_META(mIMetadataHal), REQ_META(mIMetadataHal2), REQ_META(mOMetadataApp), REQ_META(mOMetadataHal)};
}
// Both inputs are named, yet sensorOf() answers -1 for either, so their sensors stay unknown.
BufferList KindInfo<pp::Depth>::buffers(const pp::Depth::Request& r) {
    return {REQ_BUF(mIBufferFull), REQ_BUF(mIBufferFull2), REQ_BUF(mOBufferDepth), REQ_BUF(mOBufferThumbnail)};
}

int KindInfo<pp::Join>::sensorOf(const pp::Join::Request& r, const char* field) {
    // Copied into a std::string so that == compares the characters; comparing the bare pointers
    // would compare addresses.
    std::string f = field;
    // Each main input has its own info record with its sensor. All other fields, the outputs
    // included, give -1.
    return f == "mIBufferMain1" ? r.mIBufferMain1Info.mSensorId
           : f == "mIBufferMain2" ? r.mIBufferMain2Info.mSensorId
                                  : -1;
}
// One sensor serves the whole request, so the field name is ignored here and in the next two.
int KindInfo<pp::Yuv>::sensorOf(const pp::Yuv::Request& r, const char*) { return r.mSensorId; }
int KindInfo<pp::Raw>::sensorOf(const pp::Raw::Request& r, const char*) { return r.mSensorId; }
int KindInfo<pp::MultiFrame>::sensorOf(const pp::MultiFrame::Request& r, const char*) { return r.mSensorId; }
// With -1 as a thumbnail's sensorId, writeOutlined skips its search for a zoom crop, so no
// camera's crop is drawn on a picture it may not belong to.
int KindInfo<pp::Bokeh>::sensorOf(const pp::Bokeh::Request&, const char*) { return -1; }
int KindInfo<pp::Depth>::sensorOf(const pp::Depth::Request&, const char*) { return -1; }

}  // namespace trace
}  // namespace camsim
