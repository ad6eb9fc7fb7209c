#pragma once
// A call made on a second thread while the test's own thread holds it off:
// holds a mutex the call needs (runWhileHeld, LockProbe.h), or is itself held
// inside the product (for example in an algorithm arrival hook, under the
// locks the product holds there), so the two overlap by construction.
//
//   testsupport::SecondThread other([&] { provider->abort(reqs); });
//   EXPECT_FALSE(other.returnedOrBlocked()) << "abort waits for process()";
//   ... let the held call go; other.join() ...
//
// returnedOrBlocked() waits until the call has either returned (true) or is
// asleep in the kernel (false), which is where a thread waiting for a lock
// is; it does not depend on how fast the scheduler runs the second thread. A
// call that waits as it should is never reported as returned; a call that
// does not wait is seen returned unless it happens to sleep on something
// else first. A call that must not wait is checked with returnedWithin(): a
// short sleep on the way (a page fault, a contended allocator) is no failure.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "support/Latch.h"

namespace testsupport {

class SecondThread {
public:
    explicit SecondThread(std::function<void()> call)
        : mThread([this, call = std::move(call)] {
              mTid.store(static_cast<long>(::syscall(SYS_gettid)));
              call();
              mReturned.store(true);
          }) {}
    ~SecondThread() { join(); }
    SecondThread(const SecondThread&) = delete;
    SecondThread& operator=(const SecondThread&) = delete;

    // True when the call returned; false as soon as it sleeps (blocked).
    // Gives up after `limit` (then reports whether it returned).
    bool returnedOrBlocked(std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
        waitUntil(
            [this] {
                const long tid = mTid.load();
                return mReturned.load() || (tid > 0 && sleeping(tid));
            },
            limit);
        return mReturned.load();
    }
    // True when the call returned within `limit` (a bound for a call stuck
    // for good, not a pacing).
    bool returnedWithin(std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
        return waitUntil([this] { return mReturned.load(); }, limit);
    }
    bool returned() const { return mReturned.load(); }
    void join() {
        if (mThread.joinable()) mThread.join();
    }

private:
    // The state letter of /proc/self/task/<tid>/stat, after the name's ')'.
    static bool sleeping(long tid) {
        const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
        std::FILE* f = std::fopen(path.c_str(), "r");
        if (!f) return false;
        char buf[512] = {};
        const size_t n = std::fread(buf, 1, sizeof(buf) - 1, f);
        std::fclose(f);
        const std::string s(buf, n);
        const size_t close = s.rfind(')');
        if (close == std::string::npos || close + 2 >= s.size()) return false;
        const char state = s[close + 2];
        return state == 'S' || state == 'D';
    }

    std::atomic<long> mTid{0};
    std::atomic<bool> mReturned{false};
    std::thread mThread;
};

}  // namespace testsupport
