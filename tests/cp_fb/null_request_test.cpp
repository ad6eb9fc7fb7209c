// The HAL may hand the capture beauty provider no request at all.
#include "cp_fb/capture_fixture.h"

namespace cptest {
namespace {

// Catches a null request reported to the callback as completed: a completion
// of a request the HAL never made, and a second one the next time.
TEST_F(CaptureTest, NullRequestIsRefusedAndCompletesNothing) {
    auto cb = std::make_shared<camhal::RecordingCallback<Yuv>>();
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(driver->provider()->process(nullptr, cb), -22);
        EXPECT_TRUE(cb->completed().empty());
        EXPECT_TRUE(cb->aborted().empty());
        EXPECT_EQ(camhal::ledgerOutcomes(nullptr), 0);
    }
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
}

}  // namespace
}  // namespace cptest
