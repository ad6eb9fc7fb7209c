#pragma once
// A one-shot gate between two test threads: wait() blocks until open() has
// been called (before or after). Concurrency tests use it with the algorithm
// stand-in's arrival hook to hold a call inside the library until another
// thread has done its part, so an overlap happens by construction.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace support {

class Latch {
public:
    void open() {
        std::lock_guard<std::mutex> g(mLock);
        mOpen = true;
        mCond.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> g(mLock);
        mCond.wait(g, [this] { return mOpen; });
    }
    // Waits at most `ms` milliseconds; true when the latch is open.
    bool waitFor(int ms) {
        std::unique_lock<std::mutex> g(mLock);
        return mCond.wait_for(g, std::chrono::milliseconds(ms), [this] { return mOpen; });
    }
    bool isOpen() const {
        std::lock_guard<std::mutex> g(mLock);
        return mOpen;
    }

private:
    mutable std::mutex mLock;
    std::condition_variable mCond;
    bool mOpen = false;
};

}  // namespace support
