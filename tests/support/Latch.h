#pragma once
// A one-shot gate between threads: one side opens it, the other waits for it
// (bounded, so a broken provider fails the test instead of hanging it). Tests
// use it to make two calls overlap by construction, for example an abort that
// starts while a frame is held inside the algorithm.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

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
