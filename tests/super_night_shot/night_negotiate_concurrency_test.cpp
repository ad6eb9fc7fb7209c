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

#include <memory>
#include <thread>

#include "sns_fixture.h"
#include "support/Latch.h"
#include "support/SecondThread.h"

namespace snstest {
namespace {

TEST_F(SnsTest, ANewBurstsNegotiationWaitsForTheRunningBatch) {
    testsupport::Latch inside, asked;
    auto plan = camhal::reply::customEV(7, nightEVs());
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, [plan, &inside, &asked](const camhal::CtrlCall& c) {
        const MINT32 r = plan(c);
        if (inside.isOpen()) asked.open();
        return r;
    });
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    ASSERT_EQ(d.count(), 7);
    auto next = driver();
    MERROR nextResult = -1;
    bool askedWhileInside = false;
    // The new burst's negotiation starts while the batch is inside the
    // algorithm; it is looked at once it has returned or sleeps (waiting).
    std::unique_ptr<testsupport::SecondThread> negotiator;
    kelostandin::setArrivalHook(Op::ShotStreamProcessV2, [&] {
        inside.open();
        if (!negotiator) negotiator.reset(new testsupport::SecondThread([&] { nextResult = next.negotiate(); }));
        negotiator->returnedOrBlocked();
        askedWhileInside = asked.isOpen();
    });
    d.run();
    ASSERT_TRUE(negotiator) << "the batch reached the algorithm";
    negotiator->join();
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
