#pragma once
// Host-only view into the algorithm library stand-in: every call it received,
// with deep copies of its arguments, scripted statuses, and the library-owned
// blocks. Tests and the simulator use it; the product never does.
//
// What each operation does (all deterministic):
//   algo_lib_open, algo_lib_close, sat_release, node_destroyed,
//   release_preview_instance, release_shot_instance: record only.
//   set_log_level: records and keeps the level (logLevel()).
//   get_algo_params(i): the block of index 0..3, one per index for the life of
//     the process; null for any other index.
//   get_sat_params: the multi-camera zoom block.
//   register_callbacks(table, i): keeps the table pointer for index i
//     (registeredCallbacks), so a test can fire callbacks as the library would.
//   preview_stream_process(in, out, null, i): for each output record, a mild
//     3-tap [1 2 1]/4 horizontal smoothing of plane 0 (luma) read from the
//     matching input (the last input when there are fewer; the output itself
//     when there is none), written into the output; plane 1 is copied when the
//     input is another buffer. Pixels are reached by mapping the records'
//     descriptors; plane 1 follows plane 0 in the same descriptor.
//   preview_sat_process(in, out): the master camera's input, cropped by the
//     zoom block's preview rectangle of its role and scaled (bilinear) into
//     every output; writes the master, shift 0 and the crop used into the zoom
//     block (SatPreview.cpp says how the master is chosen).
//   shot_stream_process_v2(in, out, type, params, i): type 101 merges the
//     burst's raw frames into every output record (their average, plane 0,
//     kept across the batches of one burst; RawMerge.h); other types copy the
//     first input into every output record, plane by plane, row by row (min
//     of the strides and of the rows). Planes that share a descriptor follow
//     each other in it.
//     Type 103 (KELO_ALGO_MULTIFRAME_YUV) instead fuses all the inputs into
//     every output record: exposure-weighted luma, chroma of the middle frame;
//     equal exposures give their exact average (ExposureFusion.h).
//     Type 104 (depth; inputs main and second view, output a Y8 map) writes a
//     block-matching depth map, near bright and far dark; type 105 (bokeh;
//     inputs main image and that map, output NV21) blurs the main image by
//     the map, the nearest subject sharp and the background blurred. Both
//     need two inputs (else STATE_FAIL); DepthBokeh.h has the details.
//     Type 106 (capture beauty) then smooths the output's luma: a radius-2 box
//     blur inside each capture face rectangle of `params` (faceInfo, inclusive
//     corners in image pixels, cut to the image), or, when the block has no
//     faces, a [1 2 1]/4 smoothing along every row.
//     Type 4 (remosaic) instead rearranges plane 0 of the first input from
//     4-cell into standard Bayer order (Remosaic.h) into every output record.
//   get_preview_zoom: runs the reference zoom geometry on the zoom block
//     (ZoomGeometry.h) and returns its status.
// Status rules: operations that return a status give 0, or 1 (STATE_FAIL) for
// a bad argument (null or empty list, index outside 0..3, a record whose
// geometry does not fit its descriptor). A scripted status of 1 skips the
// processing and is returned; any other scripted status is returned after the
// processing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kelo3rd/keloalgointerfacefuncs.h"

namespace kelostandin {

enum class Op : int {
    AlgoLibOpen = 0,
    NodeDestroyed = 1,
    GetSatParams = 2,
    PreviewSatProcess = 17,
    GetPreviewZoom = 20,
    AlgoLibClose = 22,
    SatRelease = 23,
    SetLogLevel = 24,
    GetAlgoParams = 25,
    RegisterCallbacks = 26,
    ShotStreamProcessV2 = 27,
    PreviewStreamProcess = 29,
    ReleasePreviewInstance = 33,
    ReleaseShotInstance = 34,
};
const char* opName(Op op);

struct Call {
    Op op = Op::AlgoLibOpen;
    int index = -1;     // instance index, where the operation takes one
    int value = 0;      // open: mode; set_log_level: level; shot: algorithm type
    int status = 0;     // what the operation returned (0 for those without a status)
    int logLevel = 0;   // the library's log level when the call arrived
    bool inNull = false, outNull = false;
    std::vector<VImageInfo> in, out;       // preview operations
    std::vector<VImageInfo2> in2, out2;    // shot operation
    const CameraAlgoParams* paramsAddress = nullptr;  // block pointer passed (shot)
    // Copy of the block passed (shot), or of the library's block of the index
    // at call time (shot without a block, preview_stream_process;
    // preview_sat_process: the zoom block). Null when nothing was passed or block copies are off.
    std::shared_ptr<const CameraAlgoParams> params;
    const void* reservedArg = nullptr;     // preview_stream_process's third argument
    const KeloAlgoCallbacks* callbacksAddress = nullptr;
    KeloAlgoCallbacks callbacks{};         // copy of the table registered
    // Steady-clock time of the call's arrival and how long the stand-in took
    // (its copies included), so a caller's own time is its call minus these.
    int64_t beganNs = 0;
    int64_t wallNs = 0;
};

std::vector<Call> calls();
std::vector<Call> calls(Op op);
// Calls recorded so far, and those from position `first` on (a caller marks
// callTotal() before a step and takes what arrived during it).
size_t callTotal();
std::vector<Call> callsFrom(size_t first);
size_t callCount(Op op);
// Operations in arrival order (quick order checks).
std::vector<Op> callOrder();

// Forgets the calls and scripts and puts the log level and registered tables
// back to none. The library's blocks keep their contents (resetBlocks).
void reset();
// Every library-owned block back to a fresh block's defaults (same addresses).
void resetBlocks();

// The next `times` calls of `op` (every later call when times < 0) return
// `status` (see the status rules above).
void scriptStatus(Op op, int status, int times = -1);

// The next `times` calls of `op` (every later call when times < 0) return 0
// without any work, before any scripted status (benchmarks of a provider's
// own work).
void scriptIdle(Op op, int times = -1);

// Runs `hook` on the caller's thread when a call of `op` arrives, before any
// script or work (operations with a status only: the process, zoom and
// preview operations). Tests use it to hold a call inside the library (a
// latch another thread opens) so an overlap happens by construction, or to
// look at what the caller holds at that moment. An empty hook removes it;
// reset() removes every hook.
void setArrivalHook(Op op, std::function<void()> hook);

// Block copies cost 324 KB each; benchmarks and long runs turn them off.
void setRecordBlocks(bool on);
bool recordBlocks();
// Stops recording calls altogether (statuses still apply).
void setRecording(bool on);
// On: a small image file (up to 1 MB) the library mapped before is reached
// through the same mapping, kept for later calls (at most 64 files, 16 MB);
// off (the default) maps every record for the call and drops what is kept.
// Long runs over small images turn it on.
void setMappingReuse(bool on);
// Off: preview_sat_process decides the master and crop and
// preview_stream_process checks its arguments, but neither moves pixels
// (benchmarks of the providers' own work).
void setPixelWork(bool on);

int logLevel();
const KeloAlgoCallbacks* registeredCallbacks(int index);

}  // namespace kelostandin
