#pragma once
// Which lock a call holds, seen from outside: whether another thread finds a
// mutex taken at this moment (for probes inside an algorithm call or a
// callback), and whether a call waits for a mutex the test holds.
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace testsupport {

inline bool tryLockOnce(pthread_mutex_t& m) {
    if (pthread_mutex_trylock(&m) != 0) return false;
    pthread_mutex_unlock(&m);
    return true;
}
inline bool tryLockOnce(std::mutex& m) {
    if (!m.try_lock()) return false;
    m.unlock();
    return true;
}
inline void lockIt(pthread_mutex_t& m) { pthread_mutex_lock(&m); }
inline void unlockIt(pthread_mutex_t& m) { pthread_mutex_unlock(&m); }
inline void lockIt(std::mutex& m) { m.lock(); }
inline void unlockIt(std::mutex& m) { m.unlock(); }

// True when a thread other than the caller cannot take `m` now (a mutex the
// caller holds, recursive or not, counts as held).
template <class Mutex>
bool heldElsewhere(Mutex& m) {
    bool free = false;
    std::thread t([&] { free = tryLockOnce(m); });
    t.join();
    return !free;
}

// What happened to a call started while the test held a mutex.
struct WaitResult {
    bool returnedWhileHeld = false;  // the call ended before the mutex was let go
    bool returnedAfter = false;      // and it ended once the mutex was let go
};

// Takes `m`, starts `call` on another thread, gives it `grace` to run, lets
// `m` go and joins. A call that takes `m` cannot end while it is held,
// however the threads are scheduled; `beforeRelease` runs while `m` is
// still held (to look at what the call has done so far). A call that does
// not take `m` is caught unless it was not scheduled during the whole grace.
template <class Mutex>
WaitResult runWhileHeld(Mutex& m, const std::function<void()>& call,
                        const std::function<void()>& beforeRelease = nullptr,
                        std::chrono::milliseconds grace = std::chrono::milliseconds(100)) {
    WaitResult r;
    std::atomic<bool> ended{false};
    lockIt(m);
    std::thread t([&] {
        call();
        ended = true;
    });
    const auto until = std::chrono::steady_clock::now() + grace;
    while (!ended && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    r.returnedWhileHeld = ended;
    if (beforeRelease) beforeRelease();
    unlockIt(m);
    t.join();
    r.returnedAfter = ended;
    return r;
}

}  // namespace testsupport
