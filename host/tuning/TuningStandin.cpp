// The maker's tuning library stand-in: getLowlightMergeNumSAT answers how many
// raw frames to merge for the current exposure. Without a script the count
// grows with the ISO (kelo_tuning_default_count); scripts and the call record
// are reached by the host controls (camhal_testing/TuningLibrary.h).
#include <camhal_testing/TuningLibrary.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

struct State {
    std::mutex lock;
    std::deque<int32_t> once;  // answers for the next calls, in order
    bool standing = false;
    int32_t standingCount = 0;
    std::vector<KeloTuningCall> calls;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t getLowlightMergeNumSAT(
    int32_t sensorId, int32_t front, const char* cameraType, int32_t a4, int32_t a5, int32_t iso, int32_t maxFrames,
    int32_t a8, int32_t a9, int32_t a10) {
    KeloTuningCall c;
    std::memset(&c, 0, sizeof(c));
    c.sensorId = sensorId;
    c.front = front;
    c.typeNull = cameraType ? 0 : 1;
    // Never more than the 16 bytes the caller hands over.
    for (size_t i = 0; cameraType && i < 16; ++i) {
        if (cameraType[i] == '\0') {
            c.typeTerminated = 1;
            break;
        }
        c.cameraType[i] = cameraType[i];
    }
    const int32_t args[7] = {a4, a5, iso, maxFrames, a8, a9, a10};
    std::memcpy(c.args, args, sizeof(args));
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.once.empty()) {
        c.answer = s.once.front();
        s.once.pop_front();
    } else if (s.standing) {
        c.answer = s.standingCount;
    } else {
        c.answer = kelo_tuning_default_count(iso, front, maxFrames);
    }
    s.calls.push_back(c);
    return c.answer;
}

extern "C" __attribute__((visibility("default"))) void kelo_tuning_script(int32_t count, int32_t times) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (times < 0) {
        s.standing = true;
        s.standingCount = count;
        return;
    }
    for (int32_t i = 0; i < times; ++i) s.once.push_back(count);
}

extern "C" __attribute__((visibility("default"))) void kelo_tuning_reset(void) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.once.clear();
    s.standing = false;
    s.calls.clear();
}

extern "C" __attribute__((visibility("default"))) size_t kelo_tuning_call_count(void) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.calls.size();
}

extern "C" __attribute__((visibility("default"))) int kelo_tuning_call_at(size_t index, KeloTuningCall* out) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!out || index >= s.calls.size()) return 0;
    *out = s.calls[index];
    return 1;
}
