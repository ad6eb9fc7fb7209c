#pragma once
// Whether a process-wide mutex is held, seen from another thread (so the
// answer does not depend on whether the mutex is recursive or on who holds
// it on the calling thread).
#include <pthread.h>

#include <cerrno>
#include <thread>

namespace support {

inline bool heldElsewhere(pthread_mutex_t& m) {
    bool held = false;
    std::thread t([&] {
        const int r = pthread_mutex_trylock(&m);
        if (r == 0)
            pthread_mutex_unlock(&m);
        else
            held = r == EBUSY;
    });
    t.join();
    return held;
}

}  // namespace support
