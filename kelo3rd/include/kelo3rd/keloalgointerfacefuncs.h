#pragma once
// The algorithm library's interface object. getInstance() lives in the
// library; its first member points to the operation table below, whose slot
// order is the library's ABI. Slots nobody here calls are kept as reserved
// pointers so that every operation stays at its index.
//
// A status of 1 (STATE_FAIL) is the only failure callers test.
#include <cstddef>
#include <vector>

#include "kelo3rd/CameraAlgoParams.h"
#include "kelo3rd/KeloAlgoCallbacks.h"
#include "kelo3rd/KeloAlgoRecords.h"

constexpr int STATE_OK = 0;
constexpr int STATE_FAIL = 1;

typedef std::vector<VImageInfo> VImageInfoList;
typedef std::vector<VImageInfo2> VImageInfo2List;

// Shot algorithm types.
enum KeloShotAlgoType : int {
    KELO_ALGO_REMOSAIC = 4,
    KELO_ALGO_MULTIFRAME_RAW = 101,  // night shot, low-light HDR, raw noise reduction
    KELO_ALGO_MULTIFRAME_YUV = 103,  // HDR, super-resolution zoom
    KELO_ALGO_DEPTH = 104,
    KELO_ALGO_BOKEH = 105,
    KELO_ALGO_CAPTURE_FB = 106,
};

struct KeloAlgoOps {
    int (*algo_lib_open)(int mode);                                   // 0: mode is always 2
    void (*node_destroyed)();                                         // 1
    CameraAlgoParams* (*get_sat_params)();                            // 2: the zoom block
    void* reserved_3[14];                                             // 3..16
    int (*preview_sat_process)(VImageInfoList* in, VImageInfoList* out);  // 17
    void* reserved_18[2];                                             // 18, 19
    int (*get_preview_zoom)();                                        // 20: reads/writes the zoom block
    void* reserved_21;                                                // 21
    void (*algo_lib_close)();                                         // 22
    void (*sat_release)();                                            // 23
    void (*set_log_level)(int level);                                 // 24: 0, 2 or 3
    CameraAlgoParams* (*get_algo_params)(int index);                  // 25: same block per index 0..3
    void (*register_callbacks)(KeloAlgoCallbacks* table, int index);  // 26
    int (*shot_stream_process_v2)(VImageInfo2List* in, VImageInfo2List* out, int algoType,
                                  CameraAlgoParams* params, int index);  // 27
    void* reserved_28;                                                // 28
    int (*preview_stream_process)(VImageInfoList* in, VImageInfoList* out, void* reserved,
                                  int index);                         // 29: reserved is null
    void* reserved_30[3];                                             // 30..32
    void (*release_preview_instance)(int index);                      // 33
    void (*release_shot_instance)(int index);                         // 34
};
static_assert(sizeof(KeloAlgoOps) == 35 * sizeof(void*), "35 slots");
static_assert(offsetof(KeloAlgoOps, get_sat_params) == 2 * sizeof(void*), "slot 2");
static_assert(offsetof(KeloAlgoOps, preview_sat_process) == 17 * sizeof(void*), "slot 17");
static_assert(offsetof(KeloAlgoOps, get_preview_zoom) == 20 * sizeof(void*), "slot 20");
static_assert(offsetof(KeloAlgoOps, algo_lib_close) == 22 * sizeof(void*), "slot 22");
static_assert(offsetof(KeloAlgoOps, sat_release) == 23 * sizeof(void*), "slot 23");
static_assert(offsetof(KeloAlgoOps, set_log_level) == 24 * sizeof(void*), "slot 24");
static_assert(offsetof(KeloAlgoOps, get_algo_params) == 25 * sizeof(void*), "slot 25");
static_assert(offsetof(KeloAlgoOps, register_callbacks) == 26 * sizeof(void*), "slot 26");
static_assert(offsetof(KeloAlgoOps, shot_stream_process_v2) == 27 * sizeof(void*), "slot 27");
static_assert(offsetof(KeloAlgoOps, preview_stream_process) == 29 * sizeof(void*), "slot 29");
static_assert(offsetof(KeloAlgoOps, release_preview_instance) == 33 * sizeof(void*), "slot 33");
static_assert(offsetof(KeloAlgoOps, release_shot_instance) == 34 * sizeof(void*), "slot 34");

class keloalgointerfacefuncs {
public:
    // The process-wide object, never null. Fetch it before each call.
    static keloalgointerfacefuncs* getInstance();

    const KeloAlgoOps* ops;
};
static_assert(offsetof(keloalgointerfacefuncs, ops) == 0, "the table is the first member");
