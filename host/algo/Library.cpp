// The operation table of the algorithm library stand-in and its interface
// object. Every operation records its call (AlgoRecorder.h) and then does the
// simple processing documented there.
#include <android/log.h>

#include <algorithm>

#include "DepthBokeh.h"
#include "ExposureFusion.h"
#include "ImageOps.h"
#include "RawMerge.h"
#include "SatPreview.h"
#include "StandinState.h"
#include "kelo_standin/ZoomGeometry.h"

namespace kelostandin {
namespace {

using detail::record;
using detail::takeScripted;

constexpr const char* kTag = "KeloAlgoStandin";

// Takes the log level and start time at the moment of the call, so it has to run before the work
// it describes. An index of -1 marks an operation without one.
Call newCall(Op op, int index = -1, int value = 0) {
    Call c;
    c.op = op;
    c.index = index;
    c.value = value;
    c.logLevel = detail::currentLogLevel();
    c.beganNs = detail::nowNs();
    return c;
}

// The record gets its own copy of the block, so later writes to the original do not change it.
// Null when there is no block or block recording is off.
std::shared_ptr<const CameraAlgoParams> copyBlock(const CameraAlgoParams* p) {
    if (!p || !detail::recordBlocks()) return nullptr;
    return std::shared_ptr<const CameraAlgoParams>(new CameraAlgoParams(*p));
}

// Runs `work` unless the call is scripted idle (0, no work) or a status of 1
// is scripted; returns the scripted status when there is one, else the work's.
template <class Work>
int runScripted(Op op, Work&& work) {
    // The order matters: arrival is reported even for an idle call, and an idle call returns
    // before takeScripted, so it uses up no scripted status. A scripted status other than
    // STATE_FAIL still lets the work run but hides its result, even a failure.
    detail::arrive(op);
    if (detail::takeIdle(op)) return STATE_OK;
    int scripted = 0;
    bool has = takeScripted(op, &scripted);
    if (has && scripted == STATE_FAIL) return STATE_FAIL;
    int status = work();
    return has ? scripted : status;
}

void recordOnly(Op op, int index = -1, int value = 0) {
    Call c = newCall(op, index, value);
    record(std::move(c));
}

int algo_lib_open(int mode) {
    Call c = newCall(Op::AlgoLibOpen, -1, mode);
    c.status = runScripted(Op::AlgoLibOpen, [] { return STATE_OK; });
    // The status is read out first because record takes the call by move.
    int s = c.status;
    record(std::move(c));
    return s;
}

void node_destroyed() { recordOnly(Op::NodeDestroyed); }

CameraAlgoParams* get_sat_params() {
    recordOnly(Op::GetSatParams);
    return detail::satBlock();
}

int preview_sat_process(VImageInfoList* in, VImageInfoList* out) {
    Call c = newCall(Op::PreviewSatProcess);
    // The null flags are set even when recording is off, and they let a null list be told from an
    // empty one, since c.in stays empty in both cases.
    c.inNull = !in;
    c.outNull = !out;
    if (in && detail::recording()) c.in = *in;
    if (out && detail::recording()) c.out = *out;
    // Copied before the work, so the record shows the block as the operation found it.
    c.params = copyBlock(detail::satBlock());
    c.status = runScripted(Op::PreviewSatProcess, [&] {
        if (!in || !out || in->empty() || out->empty()) {
            __android_log_print(ANDROID_LOG_ERROR, kTag, "preview_sat_process: no images");
            return STATE_FAIL;
        }
        return detail::satPreview(*in, *out, detail::satBlock()) == 0 ? STATE_OK : STATE_FAIL;
    });
    int s = c.status;
    record(std::move(c));
    return s;
}

int get_preview_zoom() {
    Call c = newCall(Op::GetPreviewZoom);
    // The zoom travels as the call's status. A scripted status therefore replaces the zoom, and an
    // idle call returns STATE_OK in its place.
    c.status = runScripted(Op::GetPreviewZoom,
                           [] { return keloStandinPreviewZoom(detail::satBlock()); });
    // Unlike in preview_sat_process, the block is copied after the work has run.
    c.params = copyBlock(detail::satBlock());
    int s = c.status;
    record(std::move(c));
    return s;
}

void algo_lib_close() { recordOnly(Op::AlgoLibClose); }
void sat_release() { recordOnly(Op::SatRelease); }

void set_log_level(int level) {
    // The level changes first, so the log level that newCall stores is read after the change.
    detail::setLogLevel(level);
    recordOnly(Op::SetLogLevel, -1, level);
}

CameraAlgoParams* get_algo_params(int index) {
    CameraAlgoParams* b = detail::block(index);
    // A bad index is logged and still recorded, and the caller gets null.
    if (!b) __android_log_print(ANDROID_LOG_ERROR, kTag, "get_algo_params: bad index %d", index);
    recordOnly(Op::GetAlgoParams, index);
    return b;
}

void register_callbacks(KeloAlgoCallbacks* table, int index) {
    Call c = newCall(Op::RegisterCallbacks, index);
    c.callbacksAddress = table;
    // Both the address and the contents are kept, so the record still shows the table as it was
    // registered if the caller changes it later. A null table leaves the contents at their
    // defaults.
    if (table) c.callbacks = *table;
    // An index outside 0..3 is not passed to setCallbacks, but the call is recorded all the same.
    if (index < 0 || index > 3)
        __android_log_print(ANDROID_LOG_ERROR, kTag, "register_callbacks: bad index %d", index);
    else
        detail::setCallbacks(index, table);
    record(std::move(c));
}

int shot_stream_process_v2(VImageInfo2List* in, VImageInfo2List* out, int algoType,
                           CameraAlgoParams* params, int index) {
    Call c = newCall(Op::ShotStreamProcessV2, index, algoType);
    c.inNull = !in;
    c.outNull = !out;
    if (in && detail::recording()) c.in2 = *in;
    if (out && detail::recording()) c.out2 = *out;
    // Holds the pointer exactly as passed, null included, even though the block copied next may be
    // the library's own.
    c.paramsAddress = params;
    // Without a block passed (depth, bokeh) the call works on the library's own.
    c.params = copyBlock(params ? params : detail::block(index));
    c.status = runScripted(Op::ShotStreamProcessV2, [&] {
        // These checks sit inside the work, so a call scripted idle or to fail returns without
        // reaching them, and bad arguments then go unlogged.
        if (!in || !out || in->empty() || out->empty() || index < 0 || index > 3) {
            __android_log_print(ANDROID_LOG_ERROR, kTag,
                                "shot_stream_process_v2: bad arguments (type %d index %d)",
                                algoType, index);
            return STATE_FAIL;
        }
        if (algoType == KELO_ALGO_DEPTH || algoType == KELO_ALGO_BOKEH) {
            // The order of the inputs counts: the main image comes first, then the second view for
            // depth or the depth map for bokeh. Only the first output is written.
            if (in->size() < 2) {
                __android_log_print(ANDROID_LOG_ERROR, kTag, "shot_stream_process_v2: type %d needs two inputs",
                                    algoType);
                return STATE_FAIL;
            }
            return algoType == KELO_ALGO_DEPTH ? detail::depthFromViews((*in)[0], (*in)[1], out->front())
                                               : detail::bokehByDepth((*in)[0], (*in)[1], out->front());
        }
        int st = STATE_OK;
        // Each output is processed on its own; a failure marks the whole call as failed but does
        // not stop the remaining outputs.
        for (const VImageInfo2& o : *out) {
            int r;
            // The two multiframe types receive the whole input list, the others just its first
            // record. Beauty and raw merging get params as the caller passed it, possibly null,
            // and not the library's block. A type without a case is copied through.
            switch (algoType) {
                case KELO_ALGO_REMOSAIC: r = detail::remosaicShot(in->front(), o); break;
                case KELO_ALGO_CAPTURE_FB: r = detail::captureBeauty(in->front(), o, params); break;
                case KELO_ALGO_MULTIFRAME_RAW: r = detail::mergeRawBurst(*in, o, params, index); break;
                case KELO_ALGO_MULTIFRAME_YUV: r = detail::fuseExposures(*in, o); break;
                default: r = detail::copyShot(in->front(), o); break;
            }
            if (r != 0) st = STATE_FAIL;
        }
        return st;
    });
    int s = c.status;
    record(std::move(c));
    return s;
}

int preview_stream_process(VImageInfoList* in, VImageInfoList* out, void* reserved, int index) {
    Call c = newCall(Op::PreviewStreamProcess, index);
    c.inNull = !in;
    c.outNull = !out;
    if (in && detail::recording()) c.in = *in;
    if (out && detail::recording()) c.out = *out;
    c.reservedArg = reserved;
    c.params = copyBlock(detail::block(index));
    c.status = runScripted(Op::PreviewStreamProcess, [&] {
        // A missing or empty input list is allowed here, unlike in the shot call, because the
        // output can serve as its own source.
        if (!out || out->empty() || index < 0 || index > 3) {
            __android_log_print(ANDROID_LOG_ERROR, kTag,
                                "preview_stream_process: bad arguments (index %d)", index);
            return STATE_FAIL;
        }
        // With pixel work off, bad arguments still fail, but good ones succeed with the images
        // untouched.
        if (!detail::pixelWorkOn()) return STATE_OK;
        int st = STATE_OK;
        for (size_t k = 0; k < out->size(); ++k) {
            // Outputs beyond the last input reuse that input: with 2 inputs and 3 outputs, the
            // third output takes input min(2, 1) = 1. Without inputs the output is smoothed in
            // place.
            const VImageInfo& o = (*out)[k];
            const VImageInfo& src =
                (!in || in->empty()) ? o : (*in)[std::min(k, in->size() - 1)];
            if (detail::smoothPreview(src, o) != 0) st = STATE_FAIL;
        }
        return st;
    });
    int s = c.status;
    record(std::move(c));
    return s;
}

void release_preview_instance(int index) { recordOnly(Op::ReleasePreviewInstance, index); }
void release_shot_instance(int index) { recordOnly(Op::ReleaseShotInstance, index); }

// Built at compile time, so the table is ready before any static constructor runs. The braces null
// every entry first; an operation added to the struct stays null until it is assigned here.
constexpr KeloAlgoOps kOps = [] {
    KeloAlgoOps o{};
    o.algo_lib_open = algo_lib_open;
    o.node_destroyed = node_destroyed;
    o.get_sat_params = get_sat_params;
    o.preview_sat_process = preview_sat_process;
    o.get_preview_zoom = get_preview_zoom;
    o.algo_lib_close = algo_lib_close;
    o.sat_release = sat_release;
    o.set_log_level = set_log_level;
    o.get_algo_params = get_algo_params;
    o.register_callbacks = register_callbacks;
    o.shot_stream_process_v2 = shot_stream_process_v2;
    o.preview_stream_process = preview_stream_process;
    o.release_preview_instance = release_preview_instance;
    o.release_shot_instance = release_shot_instance;
    return o;
}();

}  // namespace
}  // namespace kelostandin

// The static is constructed once, on the first call, even when threads race for it. Every caller
// gets the same object and must not delete it.
keloalgointerfacefuncs* keloalgointerfacefuncs::getInstance() {
    static keloalgointerfacefuncs instance{&kelostandin::kOps};
    return &instance;
}
