#pragma once
// Host controls of the maker's tuning library "libkelo.vaf.tunning.so", which
// the raw noise-reduction provider loads at run time by its bare name.
//
// The stand-in (host/tuning) answers getLowlightMergeNumSAT with a frame count
// that grows with the ISO (kelo_tuning_default_count below) unless a count is
// scripted, and records every call. The build puts it beside the product, where
// the bare-name load finds it, as the device's library path would.
//
// What a test can make the product's load find, while a TuningPresenceScope
// lives (the process's loads of that name go through the host's loader hook):
//   Present          the stand-in (the default);
//   WithoutFunction  a build of the stand-in that lacks getLowlightMergeNumSAT;
//   Absent           nothing: the load fails with the loader's own error text.
//
//   camhal::TuningPresenceScope absent(camhal::TuningPresence::Absent);
//   camhal::scriptTuningCount(10);          // every later call answers 10
//   camhal::tuningCalls().at(0).iso
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One call of getLowlightMergeNumSAT as the stand-in received it. The camera
// type is copied up to its terminator, at most 16 bytes are read.
struct KeloTuningCall {
    int32_t sensorId;
    int32_t front;
    char cameraType[17];   // the bytes read, always terminated here
    int32_t typeTerminated;  // 1 when a terminator was found within 16 bytes
    int32_t typeNull;        // 1 when the pointer was null
    int32_t args[7];         // the 4th to 10th arguments in order (ISO is args[2])
    int32_t answer;
};

// The stand-in's own entry points (found by the controls through the loader).
void kelo_tuning_script(int32_t count, int32_t times);  // times < 0: every later call
void kelo_tuning_reset(void);
size_t kelo_tuning_call_count(void);
int kelo_tuning_call_at(size_t index, struct KeloTuningCall* out);

// The count the stand-in answers without a script: 3 frames up to ISO 100,
// two more for each doubling of the ISO, at most `maxFrames` (the 7th
// argument; 20 when not positive) and at least 1; a front sensor gets at most 6.
static inline int32_t kelo_tuning_default_count(int32_t iso, int32_t front, int32_t maxFrames) {
    int32_t n = 3;
    for (int64_t level = 100; level < (int64_t)iso && n < 64; level *= 2) n += 2;
    const int32_t cap = maxFrames > 0 ? maxFrames : 20;
    if (n > cap) n = cap;
    if (front && n > 6) n = 6;
    return n < 1 ? 1 : n;
}

#ifdef __cplusplus
}  // extern "C"

#include <string>
#include <vector>

namespace camhal {

constexpr const char* kTuningLibraryName = "libkelo.vaf.tunning.so";

enum class TuningPresence { Present, WithoutFunction, Absent };

// What the product's load of the tuning library finds while the scope lives
// (scopes nest; the previous state comes back at the end).
class TuningPresenceScope {
public:
    explicit TuningPresenceScope(TuningPresence p);
    ~TuningPresenceScope();
    TuningPresenceScope(const TuningPresenceScope&) = delete;
    TuningPresenceScope& operator=(const TuningPresenceScope&) = delete;

private:
    TuningPresence mSaved;
};
TuningPresence tuningPresence();

// The next `times` calls (every later call when times < 0) answer `count`.
// The controls keep the stand-in loaded for the rest of the process, so a
// script outlives the providers that load and close it. False (with a line on
// stderr) when the stand-in cannot be reached.
bool scriptTuningCount(int32_t count, int times = -1);
// Forgets scripts and calls.
bool resetTuning();
std::vector<KeloTuningCall> tuningCalls();
// Loads of the tuning library's name the hook saw, and how many it failed on purpose.
long tuningLoads();
// The mode flags of the last load of the tuning library's name (-1 before any).
int tuningLastLoadMode();
// Closes of a handle that a load of the tuning library's name returned.
long tuningCloses();

}  // namespace camhal
#endif
