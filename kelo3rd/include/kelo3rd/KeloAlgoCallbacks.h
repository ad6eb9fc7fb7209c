#pragma once
// The callback table a node hands to the algorithm library. The library reads
// it as eleven pointer-sized slots; the last one is passed back as the first
// argument of every callback.
#include <cstddef>
#include <vector>

struct KeloAlgoCallbacks {
    void (*onTofCommandUpdate)(void* userData, int commandType, int value);
    void (*onTofEngineResultCallback)(void* userData, int mode, int result,
                                      const std::vector<double>* values);
    void (*onTofDirtyStatus)(void* userData, int status);
    void (*onRebuildStateCallback)(void* userData, int state);
    void (*onRebuildProgressCallback)(void* userData, int value);
    void (*onDualEasyCalibCallback)(void* userData, int result);
    void (*onDualEasyCalibRectUpdate)(void* userData, const std::vector<int>* values);
    void (*onTofDiffuserDetect)(void* userData, int value);
    void (*onDualDepthCallback)(void* userData, int fd, int size);
    void* reserved;  // always null
    void* userData;
};
static_assert(sizeof(KeloAlgoCallbacks) == 11 * sizeof(void*), "eleven slots");
static_assert(offsetof(KeloAlgoCallbacks, onDualDepthCallback) == 8 * sizeof(void*), "slot 8");
static_assert(offsetof(KeloAlgoCallbacks, userData) == 10 * sizeof(void*), "slot 10");
