#pragma once
// Which lock a call holds, seen from outside: whether another thread finds a
// mutex taken at this moment (for probes inside an algorithm call or a
// callback), and whether a call waits for a mutex the test holds.
#include <pthread.h>

#include <functional>
#include <mutex>
#include <thread>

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

// What happened to a call started while the test held a mutex.
struct WaitResult {
    bool returnedWhileHeld = false;  // the call ended before the mutex was let go
    bool returnedAfter = false;      // and it ended once the mutex was let go
};

// Takes `m`, starts `call` on a SecondThread, waits until the call has
// returned or sleeps (where a thread waiting for `m` is), lets `m` go and
// joins. A call that takes `m` cannot end while it is held, however the
// threads are scheduled; `beforeRelease` runs while `m` is still held (to
// look at what the call has done so far). A call that does not take `m` is
// caught unless it sleeps on something else before it returns.
template <class Mutex>
WaitResult runWhileHeld(Mutex& m, const std::function<void()>& call,
                        const std::function<void()>& beforeRelease = nullptr) {
    WaitResult r;
    lockIt(m);
    SecondThread t(call);
    r.returnedWhileHeld = t.returnedOrBlocked();
    if (beforeRelease) beforeRelease();
    unlockIt(m);
    t.join();
    r.returnedAfter = t.returned();
    return r;
}

}  // namespace testsupport
