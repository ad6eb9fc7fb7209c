// Parameter blocks kept across inputs. Every capture and burst provider makes
// its own 324 KB block when it is created; under the address sanitizer each
// one is a fresh mapping whose pages fault on first touch, which costs a
// capture input a fifth of its time. The targets link with operator new and
// delete wrapped (fuzz/CMakeLists.txt): a request of exactly a block's size is
// served from blocks made once, poisoned while nobody holds them, so a use
// after delete is still reported (as a use after poison; and a report on a
// pooled block names the stack that first made it); every other size is the
// sanitizer's.
#include "support/BlockPool.h"

#include <kelo3rd/CameraAlgoParams.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" void* __real__Znwm(size_t n);
extern "C" void __real__ZdlPv(void* p);
extern "C" void __real__ZdlPvm(void* p, size_t n);

namespace kfuzz {
namespace {

constexpr size_t kBlock = sizeof(CameraAlgoParams);

// Lent blocks are kept as complements, so that a block nobody deletes is not
// reachable from here and still reads as a leak at exit.
uintptr_t hidden(const void* p) { return ~reinterpret_cast<uintptr_t>(p); }

struct Pool {
    std::mutex lock;
    std::vector<void*> idle;
    std::vector<uintptr_t> lent;
};

Pool& pool() {
    static Pool* p = [] {
        auto* made = new Pool;  // never destroyed: deletes may come after static destructors
        made->idle.reserve(16);
        made->lent.reserve(16);
        return made;
    }();
    return *p;
}

void* lend() {
    Pool& p = pool();
    void* block = nullptr;
    {
        // An idle block is taken and recorded as lent in one step.
        std::lock_guard<std::mutex> g(p.lock);
        if (!p.idle.empty()) {
            block = p.idle.back();
            p.idle.pop_back();
            p.lent.push_back(hidden(block));
        }
    }
    if (block) {
        ASAN_UNPOISON_MEMORY_REGION(block, kBlock);
        // As the sanitizer fills what it hands out: a field read before it is
        // written is garbage, not the last owner's value.
        std::memset(block, 0xbe, std::min<size_t>(kBlock, 4096));
        return block;
    }
    block = __real__Znwm(kBlock);
    std::lock_guard<std::mutex> g(p.lock);
    p.lent.push_back(hidden(block));
    return block;
}

// True when `block` was lent (it is then idle again). Every delete asks, under
// the lock: a block deleted twice must be caught here, as the sanitizer would
// otherwise free the chunk the pool still holds.
bool giveBack(void* block) {
    Pool& p = pool();
    std::lock_guard<std::mutex> g(p.lock);
    auto it = std::find(p.lent.begin(), p.lent.end(), hidden(block));
    if (it == p.lent.end()) {
        if (std::find(p.idle.begin(), p.idle.end(), block) != p.idle.end()) {
            std::fprintf(stderr, "==ERROR: parameter block %p deleted twice\n", block);
            std::abort();
        }
        return false;
    }
    p.lent.erase(it);
    ASAN_POISON_MEMORY_REGION(block, kBlock);
    p.idle.push_back(block);
    return true;
}

}  // namespace

long lentParameterBlocks() {
    Pool& p = pool();
    std::lock_guard<std::mutex> g(p.lock);
    return static_cast<long>(p.lent.size());
}

}  // namespace kfuzz

extern "C" void* __wrap__Znwm(size_t n) { return n == kfuzz::kBlock ? kfuzz::lend() : __real__Znwm(n); }

extern "C" void __wrap__ZdlPv(void* p) {
    if (p && kfuzz::giveBack(p)) return;
    __real__ZdlPv(p);
}

extern "C" void __wrap__ZdlPvm(void* p, size_t n) {
    if (p && n == kfuzz::kBlock && kfuzz::giveBack(p)) return;
    __real__ZdlPvm(p, n);
}
