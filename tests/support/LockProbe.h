#pragma once
// Which lock a call holds, seen from outside: whether another thread finds a
// mutex taken at this moment (for probes inside an algorithm call or a
// callback), and whether a call waits for a mutex the test holds.
#include <pthread.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "support/Latch.h"
#include "support/SecondThread.h"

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

// True when a thread is queued for `m`, which the caller holds: the lock
// word of a normal or recursive mutex turns from 1 (taken) to 2 (taken, with
// waiters) before a thread goes to sleep on it, and no other state says it
// as surely (a thread may sleep briefly on anything on its way).
inline bool hasWaiters(pthread_mutex_t& m) { return __atomic_load_n(&m.__data.__lock, __ATOMIC_ACQUIRE) > 1; }
inline bool hasWaiters(std::mutex& m) { return hasWaiters(*m.native_handle()); }

// What happened to a call started while the test held a mutex.
struct WaitResult {
    bool returnedWhileHeld = false;  // the call ended before the mutex was let go
    bool returnedAfter = false;      // and it ended once the mutex was let go
};

// Takes `m`, starts `call` on a SecondThread, waits until the call has
// returned or is queued for `m`, lets `m` go and joins. A call that takes
// `m` cannot end while it is held, and one that does not take it is seen
// returned, however the threads are scheduled; `beforeRelease` runs while
// `m` is still held (to look at what the call has done so far). The wait is
// bounded for a call stuck on something else.
template <class Mutex>
WaitResult runWhileHeld(Mutex& m, const std::function<void()>& call,
                        const std::function<void()>& beforeRelease = nullptr) {
    WaitResult r;
    lockIt(m);
    SecondThread t(call);
    waitUntil([&] { return t.returned() || hasWaiters(m); }, std::chrono::seconds(20));
    r.returnedWhileHeld = t.returned();
    if (beforeRelease) beforeRelease();
    unlockIt(m);
    t.join();
    r.returnedAfter = t.returned();
    return r;
}

}  // namespace testsupport
