#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

#include "StandinState.h"

namespace kelostandin {
namespace {

struct Script {
    int status = 0;
    int remaining = -1;  // < 0: every call
};

struct State {
    std::mutex lock;
    std::vector<Call> calls;
    std::map<Op, Script> scripts;
    std::map<Op, int> idle;  // remaining idle calls, < 0: every call
    std::map<Op, std::function<void()>> hooks;
    bool recording = true;
    bool recordBlocks = true;
    int logLevel = 0;
    const KeloAlgoCallbacks* callbacks[4] = {};
};

State& state() {
    static State* s = new State();  // outlives every static destructor
    return *s;
}

struct Blocks {
    std::once_flag once;
    CameraAlgoParams* perIndex[4] = {};
    CameraAlgoParams* sat = nullptr;
    // Set once a block has been handed out (to the product or to an
    // operation): only those can differ from the defaults, so only those are
    // reset (each is 324 KB, and fuzz runs reset them for every input).
    std::atomic<bool> handedOut[5] = {};
};

Blocks& blocks() {
    static Blocks* b = new Blocks();
    std::call_once(b->once, [] {
        for (auto& p : b->perIndex) p = new CameraAlgoParams();
        b->sat = new CameraAlgoParams();
    });
    return *b;
}

}  // namespace

namespace detail {

CameraAlgoParams* block(int index) {
    if (index < 0 || index > 3) return nullptr;
    Blocks& b = blocks();
    b.handedOut[index].store(true, std::memory_order_relaxed);
    return b.perIndex[index];
}

CameraAlgoParams* satBlock() {
    Blocks& b = blocks();
    b.handedOut[4].store(true, std::memory_order_relaxed);
    return b.sat;
}

// Leaves *status untouched when nothing is scripted, so the caller must look at the return value.
bool takeScripted(Op op, int* status) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.scripts.find(op);
    if (it == s.scripts.end()) return false;
    *status = it->second.status;
    // Counts down only from positive values: a script with 2 remaining serves two calls and is
    // erased on the second, while a negative count is never used up.
    if (it->second.remaining > 0 && --it->second.remaining == 0) s.scripts.erase(it);
    return true;
}

bool takeIdle(Op op) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.idle.find(op);
    if (it == s.idle.end()) return false;
    if (it->second > 0 && --it->second == 0) s.idle.erase(it);
    return true;
}

void arrive(Op op) {
    std::function<void()> hook;
    {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        auto it = s.hooks.find(op);
        if (it == s.hooks.end()) return;
        hook = it->second;
    }
    hook();
}

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes over the record. The duration is computed before locking, so waiting for the mutex is not
// counted; a beganNs of 0 means no start time and leaves wallNs alone.
void record(Call&& call) {
    if (call.beganNs != 0) call.wallNs = nowNs() - call.beganNs;
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // The flag is checked here as well, since recording may have been switched off after the
    // operation asked recording().
    if (s.recording) s.calls.push_back(std::move(call));
}

bool recording() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.recording;
}

// True only when both switches are on, as a block copy is useless if the call itself is dropped.
// The public recordBlocks() reports its own switch alone.
bool recordBlocks() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.recording && s.recordBlocks;
}

int currentLogLevel() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.logLevel;
}

void setLogLevel(int level) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.logLevel = level;
}

void setCallbacks(int index, const KeloAlgoCallbacks* table) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (index >= 0 && index <= 3) s.callbacks[index] = table;
}

}  // namespace detail

const char* opName(Op op) {
    switch (op) {
        case Op::AlgoLibOpen: return "algo_lib_open";
        case Op::NodeDestroyed: return "node_destroyed";
        case Op::GetSatParams: return "get_sat_params";
        case Op::PreviewSatProcess: return "preview_sat_process";
        case Op::GetPreviewZoom: return "get_preview_zoom";
        case Op::AlgoLibClose: return "algo_lib_close";
        case Op::SatRelease: return "sat_release";
        case Op::SetLogLevel: return "set_log_level";
        case Op::GetAlgoParams: return "get_algo_params";
        case Op::RegisterCallbacks: return "register_callbacks";
        case Op::ShotStreamProcessV2: return "shot_stream_process_v2";
        case Op::PreviewStreamProcess: return "preview_stream_process";
        case Op::ReleasePreviewInstance: return "release_preview_instance";
        case Op::ReleaseShotInstance: return "release_shot_instance";
    }
    // Reached only for a value outside the listed operations.
    return "unknown";
}

std::vector<Call> calls() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // The copy is made while the lock is held, so the caller can walk it while other threads go on
    // recording.
    return s.calls;
}

std::vector<Call> calls(Op op) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    std::vector<Call> out;
    for (const Call& c : s.calls)
        if (c.op == op) out.push_back(c);
    return out;
}

size_t callTotal() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.calls.size();
}

// Pairs with callTotal(): note the total, run something, then ask from that position. With 5 noted
// and 8 recorded now, the last 3 come back.
std::vector<Call> callsFrom(size_t first) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // After a reset the positions start again: everything recorded is new.
    if (first > s.calls.size()) first = 0;
    return std::vector<Call>(s.calls.begin() + static_cast<std::ptrdiff_t>(first), s.calls.end());
}

size_t callCount(Op op) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const Call& c : s.calls) n += c.op == op;
    return n;
}

std::vector<Op> callOrder() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    std::vector<Op> out;
    out.reserve(s.calls.size());
    for (const Call& c : s.calls) out.push_back(c.op);
    return out;
}

void reset() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.calls.clear();
    s.scripts.clear();
    s.idle.clear();
    s.hooks.clear();
    s.logLevel = 0;
    for (auto& c : s.callbacks) c = nullptr;
}

void resetBlocks() {
    Blocks& b = blocks();
    for (int k = 0; k < 4; ++k)
        if (b.handedOut[k].load(std::memory_order_relaxed)) b.perIndex[k]->resetToDefaults();
    if (b.handedOut[4].load(std::memory_order_relaxed)) b.sat->resetToDefaults();
}

// Replaces an earlier script for the operation; 0 times removes it and a negative count applies it
// to every call.
void scriptStatus(Op op, int status, int times) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (times == 0) {
        s.scripts.erase(op);
        return;
    }
    s.scripts[op] = Script{status, times};
}

void scriptIdle(Op op, int times) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (times == 0)
        s.idle.erase(op);
    else
        s.idle[op] = times;
}

void setArrivalHook(Op op, std::function<void()> hook) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (hook)
        s.hooks[op] = std::move(hook);
    else
        s.hooks.erase(op);
}

void setRecordBlocks(bool on) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.recordBlocks = on;
}

bool recordBlocks() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.recordBlocks;
}

void setRecording(bool on) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.recording = on;
}

int logLevel() { return detail::currentLogLevel(); }

const KeloAlgoCallbacks* registeredCallbacks(int index) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // Returns the registered table itself, not a copy; null for a bad index or an empty slot.
    return index >= 0 && index <= 3 ? s.callbacks[index] : nullptr;
}

}  // namespace kelostandin
