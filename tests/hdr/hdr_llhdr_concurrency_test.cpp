// HDR and low-light HDR bursts on several HAL threads at once: two HDR
// providers share hdrprocesslock, the low-light HDR one has its own, and all
// meet at the capture lock; each provider's own state (plan, gains, records)
// must not race (ThreadSanitizer reports it) and no burst may lose a
// completion or a buffer. The free-running test asserts nothing that needs an
// overlap; the others make their overlap by construction.
#include <NS3Av3/IHal3A.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <atomic>
#include <cstring>
#include <ostream>
#include <string>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "hdr/KeloHDRImpl.h"
#include "llhdr/KeloLLHDRImp.h"
#include "support/BurstContracts.h"
#include "support/Latch.h"
#include "support/Ledger.h"
#include "support/SecondThread.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

namespace {

void runBursts(const char* name, MINT32 controlTag, MINT32 controlValue, size_t frames, std::atomic<int>* failures) {
    auto provider = camhal::ProviderDriver<MultiFrame>::fromRegistry(name).provider();
    if (!provider) {
        failures->fetch_add(1);
        return;
    }
    for (int burst = 0; burst < 15; ++burst) {
        camhal::BurstDriver d(provider);
        d.appControl = camhal::MetaBuilder().i32(controlTag, controlValue).build();
        d.dynamicBase = camhal::MetaBuilder().i32(MTK_SENSOR_SENSITIVITY, 800).build();
        if (d.negotiate() != 0 || static_cast<size_t>(d.count()) != frames) {
            failures->fetch_add(1);
            continue;
        }
        d.run();
        if (d.completed().size() != frames || d.outstandingBuffers() != 0) failures->fetch_add(1);
    }
}

}  // namespace

TEST(HdrLlhdrConcurrency, BurstsOfBothMembersOnSeveralThreads) {
    kelostandin::setRecording(false);
    camhal::resetHal3A();
    camhal::registerStaticMetadata(0, camhal::MetaBuilder()
                                          .u8(MTK_SENSOR_INFO_FACING, 1)
                                          .rational(MTK_CONTROL_AE_COMPENSATION_STEP, MRational(1, 3))
                                          .build());
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting,
                         camhal::reply::customEV(7, {0, -1, 1, -2, 2, -3, 3}));
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetDelayedFrameCount, camhal::reply::delayedFrames(1));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    threads.emplace_back(runBursts, "THIRD_PARTY_HDR", KELO_CONTROL_HDR_STATE, 1, 6u, &failures);
    threads.emplace_back(runBursts, "THIRD_PARTY_HDR", KELO_CONTROL_CURRENTMODE, 2, 6u, &failures);
    threads.emplace_back(runBursts, "THIRD_PARTY_LLHDR", KELO_CONTROL_CURRENTMODE, 0x40000, 7u, &failures);
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(camhal::liveHal3AObjects(), 0);
    camhal::resetHal3A();
    camhal::clearStaticMetadata();
    kelostandin::setRecording(true);
}

// One member's burst negotiated and run while another member's batch is held
// inside the algorithm (the call waits on a latch the other thread opens once
// it is done negotiating): the negotiation takes neither the capture lock nor
// the other family's mutex, so it must not wait, and the two members share no
// state that ThreadSanitizer would see raced. Catches a negotiate that blocks
// on a lock another member holds, and state shared between the members' plans
// and frames.
TEST(HdrLlhdrConcurrency, OneMemberNegotiatesWhileAnothersBatchIsInsideTheAlgorithm) {
    camhal::resetHal3A();
    camhal::registerStaticMetadata(0, camhal::MetaBuilder()
                                          .u8(MTK_SENSOR_INFO_FACING, 1)
                                          .rational(MTK_CONTROL_AE_COMPENSATION_STEP, MRational(1, 3))
                                          .build());
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting,
                         camhal::reply::customEV(7, {0, -1, 1, -2, 2, -3, 3}));
    auto llhdr = camhal::ProviderDriver<MultiFrame>::fromRegistry("THIRD_PARTY_LLHDR").provider();
    auto hdr = camhal::ProviderDriver<MultiFrame>::fromRegistry("THIRD_PARTY_HDR").provider();
    ASSERT_TRUE(llhdr && hdr);
    testsupport::Latch inside, negotiated;
    auto held = std::make_shared<std::atomic<bool>>(false);
    kelostandin::setArrivalHook(kelostandin::Op::ShotStreamProcessV2, [&inside, &negotiated, held] {
        if (held->exchange(true)) return;  // only the first call, the low-light HDR batch
        inside.open();
        negotiated.wait();
    });
    camhal::BurstDriver low(llhdr);
    low.appControl = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x40000).build();
    ASSERT_EQ(low.negotiate(), 0);
    ASSERT_EQ(low.count(), 7);
    std::thread lowThread([&] { low.run(); });
    inside.wait();
    camhal::BurstDriver high(hdr);
    high.appControl = camhal::MetaBuilder().i32(KELO_CONTROL_HDR_STATE, 1).build();
    MERROR result = -1;
    testsupport::SecondThread negotiator([&] { result = high.negotiate(); });
    // Only a failure waits this long: a negotiation that blocks is let go.
    const bool inTime = negotiator.returnedWithin(std::chrono::seconds(10));
    negotiated.open();
    negotiator.join();
    lowThread.join();
    kelostandin::setArrivalHook(kelostandin::Op::ShotStreamProcessV2, {});
    EXPECT_TRUE(inTime) << "the negotiation waited for the other member's batch";
    ASSERT_EQ(result, 0);
    ASSERT_EQ(high.count(), 6);
    high.run();
    EXPECT_EQ(low.completed().size(), 7u);
    for (const auto& c : low.completed()) EXPECT_EQ(c.second, 0);
    EXPECT_EQ(high.completed().size(), 6u);
    for (const auto& c : high.completed()) EXPECT_EQ(c.second, 0);
    EXPECT_EQ(low.outstandingBuffers() + high.outstandingBuffers(), 0);
    EXPECT_EQ(camhal::liveHal3AObjects(), 0);
    camhal::resetHal3A();
    camhal::clearStaticMetadata();
}

struct MemberCase {
    const char* name;
    MUINT32 controlTag;
    MINT32 controlValue;
    int frames;
};

void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.name; }

class MemberNegotiation : public ::testing::TestWithParam<MemberCase> {};

// A new burst negotiated on a second HAL thread while the member's batch is
// inside the algorithm. Catches a negotiate that does not wait for the
// running process(): its plan (3A queries, the block refreshed from the
// library) would be built under the algorithm's feet. The batch's call
// starts the negotiation and waits until it has returned or sleeps: a
// negotiate that waits has not asked for its plan by then, one that does not
// wait has (support::negotiateDuringBatch).
TEST_P(MemberNegotiation, ANewBurstsNegotiationWaitsForTheRunningBatch) {
    const MemberCase& c = GetParam();
    camhal::resetHal3A();
    camhal::registerStaticMetadata(0, camhal::MetaBuilder()
                                          .u8(MTK_SENSOR_INFO_FACING, 1)
                                          .rational(MTK_CONTROL_AE_COMPENSATION_STEP, MRational(1, 3))
                                          .build());
    auto provider = camhal::ProviderDriver<MultiFrame>::fromRegistry(c.name).provider();
    ASSERT_TRUE(provider);
    auto burst = [&] {
        camhal::BurstDriver d(provider);
        d.appControl = camhal::MetaBuilder().i32(c.controlTag, c.controlValue).build();
        return d;
    };
    auto plan = camhal::reply::customEV(7, {0, -1, 1, -2, 2, -3, 3});
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, plan);
    camhal::BurstDriver d = burst();
    ASSERT_EQ(d.negotiate(), 0);
    ASSERT_EQ(d.count(), c.frames);
    camhal::BurstDriver next = burst();
    const support::NegotiationDuringBatch n = support::negotiateDuringBatch(d, next, plan);
    EXPECT_TRUE(n.reachedAlgorithm);
    EXPECT_FALSE(n.askedWhileInside) << "the new burst was planned while the batch ran";
    EXPECT_TRUE(n.askedAfter) << "the new burst was planned once the batch was done";
    EXPECT_EQ(n.result, 0);
    EXPECT_EQ(next.count(), c.frames);
    ASSERT_EQ(d.completed().size(), static_cast<size_t>(c.frames));
    for (const auto& done : d.completed()) EXPECT_EQ(done.second, 0);
    camhal::resetHal3A();
    camhal::clearStaticMetadata();
}

INSTANTIATE_TEST_SUITE_P(Members, MemberNegotiation,
                         ::testing::Values(MemberCase{"THIRD_PARTY_HDR", KELO_CONTROL_HDR_STATE, 1, 6},
                                           MemberCase{"THIRD_PARTY_LLHDR", KELO_CONTROL_CURRENTMODE, 0x40000, 7}),
                         [](const ::testing::TestParamInfo<MemberCase>& i) {
                             return std::string(i.param.name + std::strlen("THIRD_PARTY_"));
                         });
