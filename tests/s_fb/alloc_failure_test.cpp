// Catches an exception (here: memory exhausted while the selection is
// filled in) that leaves negotiate() and reaches the HAL.
#include "preview_fixture.h"
#include "support/ReplacedNew.h"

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
        alloc_hooks::failAll(true);
        EXPECT_NO_THROW(ret = fb().negotiate(sel)) << "stage " << stage;
        alloc_hooks::failAll(false);
        if (stage == 0) {
            EXPECT_EQ(ret, -22) << "the accepted formats could not be listed";
        }
    }
    EXPECT_EQ(configure(kBack).mCfgRun, 1) << "the next configuration works again";
}

}  // namespace
}  // namespace fbtest
