// Catches an exception (here: memory exhausted while the selection is
// filled in) that leaves negotiate() and reaches the HAL.
#include <atomic>
#include <cstdlib>
#include <new>

#include "preview_fixture.h"

namespace {
std::atomic<bool> gFailAllocations{false};
}  // namespace

// The replacements pair malloc with free; the compiler cannot see that every
// pointer freed here came from them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (gFailAllocations.load(std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (gFailAllocations.load(std::memory_order_relaxed)) return nullptr;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace fbtest {
namespace {

TEST_F(PreviewTest, NegotiationWithoutMemoryDeclines) {
    fb();  // built before allocations fail
    for (int stage : {0, 2}) {
        Join::Selection sel;
        sel.mSelStage = stage;
        sel.mMaxOutputSize = MSize(1920, 1080);
        sel.mSensorIdList = {static_cast<MUINT32>(kBack)};
        MERROR ret = 0;
        gFailAllocations = true;
        EXPECT_NO_THROW(ret = fb().negotiate(sel)) << "stage " << stage;
        gFailAllocations = false;
        if (stage == 0) {
            EXPECT_EQ(ret, -22) << "the accepted formats could not be listed";
        }
    }
    EXPECT_EQ(configure(kBack).mCfgRun, 1) << "the next configuration works again";
}

}  // namespace
}  // namespace fbtest
