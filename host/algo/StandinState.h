#pragma once
// Shared state of the stand-in library (internal): the recorder, the scripts
// and the library-owned blocks.
#include "kelo_standin/AlgoRecorder.h"

namespace kelostandin {
namespace detail {

// The block of index 0..3, or null for another index. Stable addresses.
CameraAlgoParams* block(int index);
CameraAlgoParams* satBlock();

// Status a scripted call should return; false when nothing is scripted.
bool takeScripted(Op op, int* status);
// True when the call should return 0 without doing any work (scriptIdle).
bool takeIdle(Op op);
// Runs the arrival hook of `op`, if one is set (outside the recorder's lock).
void arrive(Op op);
// Steady-clock nanoseconds (call timing).
int64_t nowNs();
// Appends a finished call (its wallNs measured from beganNs) (no-op when recording is off).
void record(Call&& call);
bool recordBlocks();
// Whether calls are recorded at all (the image lists are copied only then).
bool recording();
int currentLogLevel();
void setLogLevel(int level);
void setCallbacks(int index, const KeloAlgoCallbacks* table);

}  // namespace detail
}  // namespace kelostandin
