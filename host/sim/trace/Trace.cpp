/*
 * Records what the drivers do with a provider and turns it into JSON. One observer per plugin kind
 * hooks into the drivers; its calls go to a per-provider record in a single process-wide state
 * guarded by one lock. A process call is written in two halves: the first opens an event and marks
 * the algorithm recorder's position, the second reads the calls made since then and completes that
 * event. Some pictures are held back as thumbnails until the traces are asked for, because which
 * request is the last or moved most is known only then.
 */
#include "trace/Trace.h"

#include <camhal_testing/Handles.h>
#include <camhal_testing/ProviderDriver.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "MetaJson.h"
#include "SimCommand.h"
#include "trace/BlockFields.h"
#include "trace/Kinds.h"
#include "trace/Pictures.h"

namespace camsim {
namespace trace {
namespace {

using nlohmann::json;
using NSCam::metadata::Container;

// The ledger entry of one request. Number 0 means not numbered yet; expected is set for kinds that
// complete through the callback, and outcomes counts completions and aborts together.
struct RequestInfo {
    int number = 0;
    bool expected = false;
    int outcomes = 0;
};

struct ProviderTrace {
    std::string name, kind;
    json events = json::array();
    // The last block and outputs seen are the baselines for the change lists, so a provider's
    // first request reports everything as changed.
    json lastBlock = json::object();
    json lastOutputs = json::object();
    // The recorder's call total just before process; calls from this position on are attributed to
    // that process call.
    size_t mark = 0;
    size_t pending = 0;        // the process event being filled
    bool blocksWere = false;   // the stand-in's block copies before the call
    // Weak keys leave the request's lifetime alone. Ordering by owner also keeps an expired
    // request distinct from a later one allocated at the same address. Entries stay until reset,
    // which is what makes the map's size usable as the next number.
    std::map<std::weak_ptr<const void>, RequestInfo, std::owner_less<std::weak_ptr<const void>>> requests;
    std::vector<std::string> handleProblems;
    // Pictures: the first request, the first with faces in its block, the last.
    std::vector<Thumbnail> pendingIn;
    bool firstPictured = false, facesPictured = false;
    // Index into events of the newest request not drawn at once; its thumbnails and block wait
    // below for providerTraces.
    size_t lastEvent = 0;
    std::vector<Thumbnail> lastThumbs;
    json lastThumbBlock;
    // ... and the one whose block moved most from the request before it.
    size_t peakEvent = 0, peakChanged = 0;
    std::vector<Thumbnail> peakThumbs;
    json peakBlock;
};

// The list owns the records in first-driven order and the map finds them by name. Records are held
// by pointer, so references to them stay valid when the list grows.
struct State {
    std::mutex lock;
    std::string outDir = "out";
    std::vector<std::unique_ptr<ProviderTrace>> list;
    std::map<std::string, ProviderTrace*> byName;

    // Finds or creates a provider's record; the caller must hold the lock. The kind is used only
    // on creation.
    ProviderTrace& get(const std::string& name, const char* kind) {
        auto it = byName.find(name);
        if (it != byName.end()) return *it->second;
        list.emplace_back(new ProviderTrace);
        ProviderTrace* t = list.back().get();
        t->name = name;
        t->kind = kind;
        byName[name] = t;
        return *t;
    }
};

// Allocated once and not destroyed, so hooks that fire during static destruction still find it.
State& state() {
    static State* s = new State;
    return *s;
}

// Picks the container whose tags the field holds, from its name: mIMetadataDynamic gives DYNAMIC,
// and a name with neither App nor Dynamic gives HAL.
Container containerOf(const std::string& field) {
    if (field.find("App") != std::string::npos) return Container::APP;
    if (field.find("Dynamic") != std::string::npos) return Container::DYNAMIC;
    return Container::HAL;
}

// Tells mOBufferFull from mIBufferFull. The second character is read only after an m, so an empty
// name is not read past its end.
bool isOutput(const char* field) { return field[0] == 'm' && field[1] == 'O'; }

// Null for a null handle as well as for one that is not the host's own type.
std::shared_ptr<NSCam::IMetadata> peek(pp::MetadataHandle* h) {
    auto* t = dynamic_cast<camhal::TestMetadataHandle*>(h);
    return t ? t->meta() : nullptr;
}

// Null handles are left out. One whose metadata cannot be reached gets a text instead of an
// object, which changedTags treats as having no tags.
json metadataOf(const MetaList& metas, bool outputs) {
    json j = json::object();
    for (const auto& m : metas) {
        if (!m.second || isOutput(m.first) != outputs) continue;
        auto meta = peek(m.second);
        j[m.first] = meta ? metadataToJson(*meta, containerOf(m.first)) : json("not a host handle");
    }
    return j;
}

// Lists inputs and outputs alike; buffers without a host image are left out.
json imagesOf(const BufferList& bufs) {
    json j = json::object();
    for (const auto& b : bufs) {
        auto* t = dynamic_cast<camhal::TestBufferHandle*>(b.second);
        if (!t || !t->image()) continue;
        char fmt[16];
        std::snprintf(fmt, sizeof(fmt), "0x%x", static_cast<unsigned>(t->image()->getImgFormat()));
        j[b.first] = {{"format", fmt}, {"size", {t->image()->getImgSize().w, t->image()->getImgSize().h}}};
    }
    return j;
}

// Handles of the request still acquired when the provider is done with it.
int held(const MetaList& metas, const BufferList& bufs) {
    int n = 0;
    for (const auto& m : metas)
        if (auto* t = dynamic_cast<camhal::TestMetadataHandle*>(m.second)) n += t->outstanding();
    for (const auto& b : bufs)
        if (auto* t = dynamic_cast<camhal::TestBufferHandle*>(b.second)) n += t->outstanding();
    return n;
}

// Paths whose value is new, gone or different.
json changedKeys(const json& before, const json& now) {
    // With before {a:1, b:2, d:5} and now {a:1, b:3, c:4} the result is b, c, d: new and changed
    // keys first, then those that are gone.
    json out = json::array();
    for (auto it = now.begin(); it != now.end(); ++it) {
        auto b = before.find(it.key());
        if (b == before.end() || *b != it.value()) out.push_back(it.key());
    }
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!now.contains(it.key())) out.push_back(it.key());
    return out;
}

// Tags of each output container that are new or changed since the last outputs.
json changedTags(const json& before, const json& now) {
    // A container present now gets an entry even when nothing changed; one that has disappeared
    // gets none.
    json out = json::object();
    for (auto it = now.begin(); it != now.end(); ++it) {
        json prev = before.contains(it.key()) && before[it.key()].is_object() ? before[it.key()] : json::object();
        out[it.key()] = it.value().is_object() ? changedKeys(prev, it.value()) : json::array();
    }
    return out;
}

// Scaled copies of either the inputs or the outputs. Images that makeThumbnail turns down are
// skipped, so the result can be shorter than the buffer list.
template <class Kind>
std::vector<Thumbnail> thumbnails(const typename pp::PipelinePlugin<Kind>::RequestPtr& req, bool outputs) {
    std::vector<Thumbnail> out;
    if (!req) return out;
    for (const auto& b : KindInfo<Kind>::buffers(*req)) {
        auto* h = dynamic_cast<camhal::TestBufferHandle*>(b.second);
        if (!h || !h->image() || isOutput(b.first) != outputs) continue;
        Thumbnail t;
        if (makeThumbnail(*h->image(), b.first, KindInfo<Kind>::sensorOf(*req, b.first), t)) out.push_back(std::move(t));
    }
    return out;
}

bool hasFaces(const json& block) {
    for (const char* f : {"faceInfoPreview.faceNum", "faceInfo.faceNum"})
        if (block.is_object() && block.contains(f) && block[f].is_number() && block[f].get<int>() > 0) return true;
    return false;
}

std::string fileSafe(const std::string& s) {
    std::string o;
    for (char c : s) o += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return o;
}

// Writes the pictures of event `e` and lists them in it.
void picture(const std::string& outDir, ProviderTrace& t, json& e, const std::vector<Thumbnail>& thumbs, const json& block) {
    const bool streaming = t.kind == "Join";
    SimContext ctx;
    ctx.outDir = outDir;
    json list = json::array();
    for (const Thumbnail& th : thumbs) {
        // Gives, for example, trace/pictures/THIRD_PARTY_FB_request1_mIBufferFull.png. The path
        // stored in the event is relative to the output directory.
        std::string rel = "trace/pictures/" + fileSafe(t.name) + "_request" + e["request"].dump() + "_" + th.buffer + ".png";
        std::string err;
        json drawn = writeOutlined(th, block, streaming, ctx.outPath(rel), &err);
        // A picture that cannot be written costs a message on stderr and its list entry; the
        // others are still drawn.
        if (drawn.is_null()) {
            std::fprintf(stderr, "camsim: %s\n", err.c_str());
            continue;
        }
        list.push_back({{"file", rel}, {"buffer", th.buffer}, {"size", {th.srcW, th.srcH}}, {"outlines", drawn}});
    }
    e["pictures"] = list;
}

// Finds or creates the ledger entry. A null request is accepted too, and all null requests share
// one entry.
RequestInfo& requestOf(ProviderTrace& t, const std::shared_ptr<const void>& req) {
    RequestInfo& r = t.requests[req];
    // The lookup above has already inserted the entry, so the first request gets 1 and the second
    // 2.
    if (r.number == 0) r.number = static_cast<int>(t.requests.size());
    return r;
}

// Compares the outputs with the previous ones before making them the new baseline; the other order
// would report no changes. Must run once the provider is done with the request, or handles still
// in rightful use would be counted as held.
void noteOutputs(ProviderTrace& t, json& ev, const MetaList& metas, const BufferList& bufs, const std::string& what) {
    json outputs = metadataOf(metas, true);
    ev["outputs"] = outputs;
    ev["outputsChanged"] = changedTags(t.lastOutputs, outputs);
    t.lastOutputs = outputs;
    int h = held(metas, bufs);
    ev["handlesHeld"] = h;
    if (h > 0) t.handleProblems.push_back(what + ": " + std::to_string(h) + " handle(s) still acquired");
}

// Has no state of its own: KindInfo supplies the field lists of the kind, and the records live in
// the shared state. The lock is taken inside each hook.
template <class Kind>
class Observer : public camhal::DriverObserver<Kind> {
public:
    typedef camhal::DriverObserver<Kind> Base;
    typedef KindInfo<Kind> Info;

    // A nonzero status is kept as the provider's answer and counted by summaryOf as a decline, not
    // as a failure.
    void negotiated(const std::string& provider, const typename Base::Plugin::Selection& sel, MERROR status,
                    int64_t wallNs) override {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        ProviderTrace& t = s.get(provider, Info::name());
        t.events.push_back({{"op", "negotiate"},
                            {"status", status},
                            {"selection", Info::selection(sel)},
                            {"time", {{"wallNs", wallNs}}}});
    }

    void processing(const std::string& provider, const typename Base::Plugin::RequestPtr& req) override {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        ProviderTrace& t = s.get(provider, Info::name());
        // The block the algorithm saw is the inspector's main answer: copied
        // for the traced call whatever the command chose.
        t.blocksWere = kelostandin::recordBlocks();
        kelostandin::setRecordBlocks(true);
        // Must be read before the provider runs, or its first algorithm calls would be missed.
        t.mark = kelostandin::callTotal();
        RequestInfo& r = requestOf(t, req);
        // Taken before the push, so it is the index the new event is about to get.
        t.pending = t.events.size();
        // Input pictures are taken before the call, so they show what the provider was given.
        t.pendingIn = thumbnails<Kind>(req, false);
        t.events.push_back({{"op", "process"},
                            {"request", r.number},
                            {"inputs", req ? metadataOf(Info::metas(*req), false) : json::object()},
                            {"images", req ? imagesOf(Info::buffers(*req)) : json::object()}});
    }

    // Completes the event opened by processing, in three steps: copy the recorded calls, decode
    // them, then store the result.
    void processed(const std::string& provider, const typename Base::Plugin::RequestPtr& req, MERROR status,
                   int64_t wallNs) override {
        std::vector<kelostandin::Call> calls;
        {
            // The lock is held just long enough to read the mark and copy the calls; decoding them
            // below runs without it.
            State& s = state();
            std::lock_guard<std::mutex> g(s.lock);
            calls = kelostandin::callsFrom(s.get(provider, Info::name()).mark);
        }
        json algo = json::array();
        int64_t algoNs = 0;
        // Points into calls, which must therefore stay unchanged until the block is decoded. The
        // last call that carries parameters wins.
        const kelostandin::Call* withBlock = nullptr;
        for (const kelostandin::Call& c : calls) {
            algoNs += c.wallNs;
            json a = {{"op", kelostandin::opName(c.op)}, {"status", c.status}};
            if (c.index >= 0) a["index"] = c.index;
            if (c.op == kelostandin::Op::ShotStreamProcessV2) a["type"] = c.value;
            if (!c.in.empty() || !c.out.empty()) a["images"] = {{"in", c.in.size()}, {"out", c.out.size()}};
            // When a call has both image list forms, the second replaces the first.
            if (!c.in2.empty() || !c.out2.empty()) a["images"] = {{"in", c.in2.size()}, {"out", c.out2.size()}};
            a["time"] = {{"wallNs", c.wallNs}};
            algo.push_back(a);
            if (c.params) withBlock = &c;
        }
        // Null when no call carried a block; the baseline then stays as it was, so the next block
        // is compared with the last real one.
        json block = withBlock ? writtenFields(*withBlock->params) : json();

        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        ProviderTrace& t = s.get(provider, Info::name());
        // Puts back the recording choice that processing saved.
        kelostandin::setRecordBlocks(t.blocksWere);
        RequestInfo& r = requestOf(t, req);
        // Events are only appended while a call runs, so the index still finds the process event
        // even if a completion was recorded in between.
        json& ev = t.events.at(t.pending);
        ev["status"] = status;
        ev["algorithm"] = algo;
        if (!block.is_null()) {
            ev["block"] = block;
            ev["blockChanged"] = changedKeys(t.lastBlock, block);
            t.lastBlock = block;
        }
        // Own time is what remains without the algorithm: 5000000 ns in total with 4200000 ns in
        // the library leaves 800000 ns.
        ev["time"] = {{"wallNs", wallNs}, {"algorithmNs", algoNs}, {"ownNs", wallNs - algoNs}};
        // These kinds have their outputs noted in finished. The flag may be set after the
        // completion has arrived, since the verdict is worked out later.
        if (camhal::ProviderDriver<Kind>::kCompletesThroughCallback) {
            r.expected = true;
        } else if (req) {
            // Streaming providers are done with the request when process returns.
            noteOutputs(t, ev, Info::metas(*req), Info::buffers(*req), "request " + std::to_string(r.number));
        }
        std::vector<Thumbnail> thumbs = std::move(t.pendingIn);
        for (Thumbnail& o : thumbnails<Kind>(req, true)) thumbs.push_back(std::move(o));
        const json& drawBlock = block.is_null() ? t.lastBlock : block;
        // The first request is drawn at once, and so is the first with faces. If faces first
        // appear in request 4, requests 1 and 4 are drawn here and 2 and 3 become candidates
        // below.
        if (!t.firstPictured || (!t.facesPictured && hasFaces(drawBlock))) {
            t.facesPictured = t.facesPictured || hasFaces(drawBlock);
            t.firstPictured = true;
            picture(s.outDir, t, ev, thumbs, drawBlock);
        } else {
            const size_t moved = ev.contains("blockChanged") ? ev["blockChanged"].size() : 0;
            // Strictly greater, so the earliest of equals stays: with 3, 7 and 7 changed fields
            // the second request is kept. A request without a block counts as 0 and cannot win.
            if (moved > t.peakChanged) {
                // The previous last candidate is neither first, faces nor last now.
                t.peakChanged = moved;
                t.peakEvent = t.pending;
                // Copied, because the same thumbnails are moved into the last candidate below.
                t.peakThumbs = thumbs;
                t.peakBlock = drawBlock;
            }
            t.lastEvent = t.pending;
            t.lastThumbs = std::move(thumbs);
            t.lastThumbBlock = drawBlock;
        }
    }

    // Adds an event of its own rather than touching the process event. Aborts count as outcomes
    // too, so a request that is both aborted and completed shows up in the verdict.
    void finished(const std::string& provider, const typename Base::Plugin::RequestPtr& req, MERROR status,
                  bool aborted) override {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        ProviderTrace& t = s.get(provider, Info::name());
        RequestInfo& r = requestOf(t, req);
        ++r.outcomes;
        json ev = {{"op", aborted ? "aborted" : "completed"}, {"request", r.number}, {"status", status}};
        if (req) noteOutputs(t, ev, Info::metas(*req), Info::buffers(*req), "request " + std::to_string(r.number));
        t.events.push_back(ev);
    }

    // Other driver calls carry just a name and a time, with no status.
    void called(const std::string& provider, const char* op, int64_t wallNs) override {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        state().get(provider, Info::name()).events.push_back({{"op", op}, {"time", {{"wallNs", wallNs}}}});
    }
};

// The observer is static because the driver keeps its address; installing again registers the same
// object.
template <class Kind>
void observe() {
    static Observer<Kind> o;
    camhal::DriverObserver<Kind>::current() = &o;
}

// An expected request must have exactly one outcome and the others at most one: expected with 0 is
// a problem, not expected with 1 is not, and 2 is in both cases. Handle problems also make the
// trace unbalanced.
json verdictOf(const ProviderTrace& t) {
    json problems = json::array();
    int once = 0, expected = 0;
    for (const auto& kv : t.requests) {
        const RequestInfo& r = kv.second;
        if (r.expected) ++expected;
        if (r.outcomes == 1) ++once;
        if ((r.expected && r.outcomes != 1) || r.outcomes > 1)
            problems.push_back("request " + std::to_string(r.number) + ": completed " + std::to_string(r.outcomes) +
                               " times, expected once");
    }
    for (const std::string& p : t.handleProblems) problems.push_back(p);
    return {{"requests", t.requests.size()},
            {"completedThroughCallback", expected},
            {"completedOnce", once},
            {"problems", problems},
            {"balanced", problems.empty()}};
}

json summaryOf(const ProviderTrace& t) {
    std::map<std::string, int> calls;
    int declines = 0, failures = 0;
    for (const json& e : t.events) {
        const std::string op = e["op"];
        ++calls[op];
        // The operation is tested first because events of other calls have no status, and reading
        // a missing key of a const object is undefined.
        if (op == "negotiate" && e["status"] != 0) ++declines;
        if ((op == "process" || op == "completed") && e["status"] != 0) ++failures;
    }
    return {{"calls", calls}, {"declines", declines}, {"failures", failures}};
}

}  // namespace

// Sets where pictures go. The JSON files go to the directory given to writeTraces, so both should
// be the same for the relative picture paths to match.
void install(const std::string& outDir) {
    state().outDir = outDir;
    observe<pp::Join>();
    observe<pp::Yuv>();
    observe<pp::Raw>();
    observe<pp::MultiFrame>();
    observe<pp::Bokeh>();
    observe<pp::Depth>();
}

// Both containers are cleared together because the map points into the list. Observers and output
// directory stay. Do not call it between processing and processed: the second half would find a
// new record without the event it has to complete.
void reset() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.list.clear();
    s.byName.clear();
}

// Draws the held-back pictures, then builds the records. Drawn thumbnails are dropped, so a
// repeated call does not draw them again.
std::vector<json> providerTraces() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    std::vector<json> out;
    for (const auto& t : s.list) {
        // When the request that moved most is also the last one, it is left to the block below and
        // drawn once.
        if (!t->peakThumbs.empty() && t->peakEvent != t->lastEvent) {
            picture(s.outDir, *t, t->events.at(t->peakEvent), t->peakThumbs, t->peakBlock);
            t->peakThumbs.clear();
        }
        if (!t->lastThumbs.empty()) {
            picture(s.outDir, *t, t->events.at(t->lastEvent), t->lastThumbs, t->lastThumbBlock);
            t->lastThumbs.clear();
        }
    }
    // Runs after the drawing, since events are copied here and would otherwise lack their late
    // pictures.
    for (const auto& t : s.list)
        out.push_back({{"provider", t->name},
                       {"kind", t->kind},
                       {"events", t->events},
                       {"verdict", verdictOf(*t)},
                       {"summary", summaryOf(*t)}});
    return out;
}

std::string traceFileName(const std::string& provider) {
    return "trace/" + fileSafe(provider) + ".json";
}

// Stops at the first file that fails; names of files already written remain in the list. Both
// pointers may be null, and names are appended to what the list holds.
bool writeTraces(const std::string& outDir, std::vector<std::string>* files, std::string* error) {
    SimContext ctx;
    ctx.outDir = outDir;
    for (const json& t : providerTraces()) {
        std::string rel = traceFileName(t["provider"]);
        if (!writeTextFile(ctx.outPath(rel), t.dump(1) + "\n")) {
            if (error) *error = "cannot write " + ctx.outPath(rel);
            return false;
        }
        if (files) files->push_back(rel);
    }
    return true;
}

}  // namespace trace
}  // namespace camsim
