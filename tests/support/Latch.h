#pragma once
// Waiting between threads, always bounded so a broken provider fails the test
// instead of hanging it.
//
// Latch      a one-shot gate: one side opens it, the other waits for it. Tests
//            use it to make two calls overlap by construction, for example an
//            abort that starts while a frame is held inside the algorithm.
// waitUntil  polls a condition that must come true (the bound is a limit for
//            a broken product, not a pacing: a correct one never reaches it).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace testsupport {

inline bool waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class Latch {
public:
    void open() {
        std::lock_guard<std::mutex> g(mLock);
        mOpen = true;
        mCv.notify_all();
    }
    // True when the gate was opened within `limit`.
    bool wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> g(mLock);
        return mCv.wait_for(g, limit, [&] { return mOpen; });
    }
    bool isOpen() const {
        std::lock_guard<std::mutex> g(mLock);
        return mOpen;
    }

private:
    mutable std::mutex mLock;
    std::condition_variable mCv;
    bool mOpen = false;
};

}  // namespace testsupport
