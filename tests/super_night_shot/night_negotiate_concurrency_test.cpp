// A new burst negotiated on a second HAL thread while the night burst's last
// batch is inside the algorithm. Catches a negotiate that does not wait for
// the running process(): its plan (3A queries, the block refreshed from the
// library) would then be built under the algorithm's feet.
//
// The overlap is made, not hoped for: the batch's algorithm call starts the
// negotiation and waits until it has returned or sleeps. A negotiate that
// waits for the burst has not asked for its plan by then; one that does not
// wait has (support::negotiateDuringBatch).
#include <camhal_testing/Hal3A.h>

#include "sns_fixture.h"
#include "support/BurstContracts.h"

namespace snstest {
namespace {

TEST_F(SnsTest, ANewBurstsNegotiationWaitsForTheRunningBatch) {
    auto plan = camhal::reply::customEV(7, nightEVs());
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, plan);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    ASSERT_EQ(d.count(), 7);
    auto next = driver();
    const support::NegotiationDuringBatch n = support::negotiateDuringBatch(d, next, plan);
    EXPECT_TRUE(n.reachedAlgorithm);
    EXPECT_FALSE(n.askedWhileInside) << "the new burst was planned while the batch ran";
    EXPECT_TRUE(n.askedAfter) << "the new burst was planned once the batch was done";
    EXPECT_EQ(n.result, 0);
    EXPECT_EQ(next.count(), 7);
    ASSERT_EQ(d.completed().size(), 7u);
    for (const auto& c : d.completed()) EXPECT_EQ(c.second, 0);
}

}  // namespace
}  // namespace snstest
