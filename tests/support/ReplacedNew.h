#pragma once
// Replaces the program's global allocation functions with malloc and free plus
// three controls: count allocations, fail the n-th allocation of this thread,
// or fail every allocation. Include it in exactly one source file of a test or
// benchmark program (it defines the replacements).
#include <atomic>
#include <cstdlib>
#include <new>

namespace alloc_hooks {

inline std::atomic<bool> gCounting{false};
inline std::atomic<long> gAllocations{0};
inline std::atomic<bool> gFailAll{false};
inline thread_local long tFailAt = 0;  // counted from 1; 0: never
inline thread_local long tCount = 0;
inline thread_local bool tFired = false;

// Allocation number `n` of this thread (from now on) throws; 0 disarms.
inline void failNth(long n) {
    tCount = 0;
    tFired = false;
    tFailAt = n;
}
// Whether the armed failure happened.
inline bool fired() { return tFired; }
inline void failAll(bool on) { gFailAll.store(on); }
inline void startCounting() { gCounting.store(true); }
inline void stopCounting() { gCounting.store(false); }
inline long allocations() { return gAllocations.load(); }

inline void* allocate(std::size_t n, bool nothrow) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    bool fail = gFailAll.load(std::memory_order_relaxed);
    if (!nothrow && tFailAt > 0 && ++tCount == tFailAt) {
        tFired = true;
        fail = true;
    }
    void* p = fail ? nullptr : std::malloc(n ? n : 1);
    if (!p && !nothrow) throw std::bad_alloc();
    return p;
}

}  // namespace alloc_hooks

// The replacements pair malloc with free; the compiler cannot see that every
// pointer freed here came from them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) { return alloc_hooks::allocate(n, false); }
void* operator new[](std::size_t n) { return alloc_hooks::allocate(n, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return alloc_hooks::allocate(n, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return alloc_hooks::allocate(n, true); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
