#pragma once
// The library's multi-camera zoom block (get_sat_params) is one per process,
// and both the sensor-control policy and the zoom preview provider write its
// zoom section from their own threads. Every access to that block, from
// filling it to reading back what the library computed, holds this lock, so
// that one writer never sees the other's half-written inputs.
#include <mutex>

namespace kelo {

inline std::mutex& satBlockMutex() {
    static std::mutex m;
    return m;
}

}  // namespace kelo
