// The fuzz targets' pool of parameter blocks (support/BlockPool.cpp): what it
// keeps of the sanitizer's checks while it saves the fresh mapping per block.
// Linked with operator new and delete wrapped, as the targets are.
#include <gtest/gtest.h>
#include <kelo3rd/CameraAlgoParams.h>
#include <sanitizer/asan_interface.h>

#include <memory>
#include <vector>

#include "support/BlockPool.h"
#include "support/Ledger.h"

namespace {

// A block nobody holds is poisoned, so a use after delete is reported; a
// block lent again is addressable and does not carry its last owner's fields.
TEST(BlockPool, ReusedBlocksArePoisonedWhileIdleAndRefilledWhenLent) {
    const long lent0 = kfuzz::lentParameterBlocks();
    auto* a = new CameraAlgoParams();
    EXPECT_EQ(kfuzz::lentParameterBlocks(), lent0 + 1);
    a->MaleValue = 7;
    void* const at = a;
    delete a;
    EXPECT_EQ(kfuzz::lentParameterBlocks(), lent0);
    EXPECT_TRUE(__asan_address_is_poisoned(at));
    EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(at) + sizeof(CameraAlgoParams) - 1));

    void* raw = ::operator new(sizeof(CameraAlgoParams));
    EXPECT_EQ(raw, at) << "an idle block is lent again";
    EXPECT_FALSE(__asan_address_is_poisoned(raw));
    EXPECT_EQ(*static_cast<unsigned char*>(raw), 0xbe) << "filled as the sanitizer fills a new chunk";
    auto* b = new (raw) CameraAlgoParams();
    EXPECT_EQ(b->MaleValue, 1);
    b->~CameraAlgoParams();
    ::operator delete(raw);
}

// Blocks held at once are distinct, and the right redzone of each is still
// the sanitizer's.
TEST(BlockPool, BlocksHeldTogetherAreDistinctAndBounded) {
    std::vector<std::unique_ptr<CameraAlgoParams>> held;
    for (int k = 0; k < 3; ++k) held.push_back(CameraAlgoParams::create());
    EXPECT_NE(held[0].get(), held[1].get());
    EXPECT_NE(held[1].get(), held[2].get());
    for (const auto& p : held)
        EXPECT_TRUE(__asan_address_is_poisoned(reinterpret_cast<const char*>(p.get()) + sizeof(CameraAlgoParams)));
}

// Only the block's size is pooled: any other allocation is the sanitizer's.
TEST(BlockPool, OtherSizesAreNotPooled) {
    const long lent0 = kfuzz::lentParameterBlocks();
    std::vector<unsigned char> near(sizeof(CameraAlgoParams) - 8);
    void* other = ::operator new(sizeof(CameraAlgoParams) + 8);
    EXPECT_EQ(kfuzz::lentParameterBlocks(), lent0);
    ::operator delete(other);
}

TEST(BlockPoolDeathTest, ABlockDeletedTwiceStopsTheRun) {
    EXPECT_DEATH(
        {
            auto* a = new CameraAlgoParams();
            delete a;
            delete a;
        },
        "parameter block .* deleted twice");
}

// The sanitizer's leak check never sees a pooled block: the ledger counts them.
TEST(BlockPoolDeathTest, TheLedgerStopsAnInputThatKeepsABlock) {
    EXPECT_DEATH(
        {
            kfuzz::Ledger ledger;
            new CameraAlgoParams();
            ledger.check();
        },
        "1 parameter blocks made and not deleted");
}

}  // namespace
