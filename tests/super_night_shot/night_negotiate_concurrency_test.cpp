// A new burst negotiated on a second HAL thread while the night burst's last
// batch is inside the algorithm. Catches a negotiate that does not wait for
// the running process(): its plan (3A queries, the block refreshed from the
// library) would then be built under the algorithm's feet.
//
// The overlap is made, not hoped for: the batch's algorithm call waits until
// the other thread has begun negotiating, and then for a short while for the
// negotiation's 3A query. A negotiate that waits for the burst never asks
// within that while; one that does not wait asks at once (on a slow machine it
// may ask later, and the fault then goes unseen in that run; a correct
// negotiate never fails).
#include <camhal_testing/Hal3A.h>

#include <thread>

#include "sns_fixture.h"
#include "support/Latch.h"

namespace snstest {
namespace {

TEST_F(SnsTest, ANewBurstsNegotiationWaitsForTheRunningBatch) {
    testsupport::Latch inside, starting, asked;
    auto plan = camhal::reply::customEV(7, nightEVs());
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, [plan, &inside, &asked](const camhal::CtrlCall& c) {
        const MINT32 r = plan(c);
        if (inside.isOpen()) asked.open();
        return r;
    });
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    ASSERT_EQ(d.count(), 7);
    bool askedWhileInside = false;
    kelostandin::setArrivalHook(Op::ShotStreamProcessV2, [&] {
        inside.open();
        starting.wait();
        askedWhileInside = asked.wait(std::chrono::milliseconds(100));
    });
    auto next = driver();
    MERROR nextResult = -1;
    std::thread negotiator([&] {
        inside.wait();
        starting.open();
        nextResult = next.negotiate();
    });
    d.run();
    negotiator.join();
    kelostandin::setArrivalHook(Op::ShotStreamProcessV2, {});
    EXPECT_FALSE(askedWhileInside) << "the new burst was planned while the batch ran";
    EXPECT_TRUE(asked.isOpen()) << "the new burst was planned once the batch was done";
    EXPECT_EQ(nextResult, 0);
    EXPECT_EQ(next.count(), 7);
    ASSERT_EQ(d.completed().size(), 7u);
    for (const auto& c : d.completed()) EXPECT_EQ(c.second, 0);
}

}  // namespace
}  // namespace snstest
