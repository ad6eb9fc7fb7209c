// The depth capture and the capture lock. Catches a depth whose stages do not
// run inside the node's ProcessRequest under g_shot_process_Lock (stages
// called directly, or a node id outside the capture set), which would let its
// writes into the library's block and its shared record lists race with
// another capture: the block lookup and the algorithm call find the lock
// held, and a depth capture started while the test holds the lock makes no
// algorithm call until the test lets go.
#include "depth_fixture.h"
#include "support/CaptureLock.h"

namespace depthtest {
namespace {

TEST_F(DepthTest, StagesRunUnderTheCaptureLock) {
    negotiated(nullptr);
    {
        support::CaptureLockProbe probe;
        DepthFrame f = depthFrame(depthApp());
        EXPECT_EQ(depth().process(f.req), 0);
        support::expectAllUnderTheLock(probe.seen(), 2);
    }
    DepthFrame held = depthFrame(depthApp());
    support::expectHeldOffByTheLock(support::holdCaptureLock(
        "NODE_INSTANCE_ID_RTB_SHOT_DEPTH", [&] { EXPECT_EQ(depth().process(held.req), 0); }));
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 2u);
    EXPECT_EQ(depth().callback()->completed().size(), 2u);
}

}  // namespace
}  // namespace depthtest
