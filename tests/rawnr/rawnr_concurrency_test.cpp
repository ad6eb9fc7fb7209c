// Raw NR under threads. Catches a tuning library handle or function pointer
// shared between instances (a close by one instance pulling the library from
// under another), a negotiate that rewrites the burst's plan or low-light
// members while process() runs (it must wait for it), and lost completions.
// The overlaps are made by construction: the other threads' work happens
// while a frame of the burst is held inside the algorithm.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "rawnr/RawNrFixture.h"
#include "support/SecondThread.h"

using namespace NSCam;
using kelostandin::Op;
using rawnrtest::MultiFrame;

namespace {

class RawNrConcurrencyTest : public rawnrtest::RawNrTest {};

TEST_F(RawNrConcurrencyTest, InstancesComeAndGoWhileABurstRuns) {
    ASSERT_TRUE(camhal::scriptTuningCount(4));
    scriptLowLight(3, {0.f, -1.f, 1.f});
    makeProvider();
    std::atomic<bool> stop{false};
    std::atomic<long> built{0}, withFunction{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            while (!stop.load()) {
                auto p = camhal::ProviderDriver<MultiFrame>::fromRegistry("THIRD_PARTY_RAWNR").provider();
                if (!p) continue;
                using Wrapper = NSCam::NSPipelinePlugin::Interceptor<MultiFrame, KeloRAWNRProviderImp>;
                ++built;
                if (static_cast<Wrapper&>(*p).impl().tuningFunctionFound()) ++withFunction;
            }
        });
    // Frames of another capture, declined, on the burst's own instance.
    threads.emplace_back([&] {
        IMetadata other = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x80000).build();
        while (!stop.load()) {
            MultiFrame::Selection sel;
            sel.mSensorId = 0;
            sel.mRequestIndex = 1;
            sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(other));
            EXPECT_EQ(provider->negotiate(sel), android::BAD_VALUE);
        }
    });
    // Each burst's pass waits, inside the algorithm, until two more instances
    // have come and gone.
    std::atomic<int> passes{0}, starved{0};
    kelostandin::setArrivalHook(Op::ShotStreamProcessV2, [&] {
        ++passes;
        const long target = built.load() + 2;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (built.load() < target && std::chrono::steady_clock::now() < end) std::this_thread::yield();
        if (built.load() < target) ++starved;
    });
    for (int b = 0; b < 20; ++b) {
        auto d = driver(1, b % 2);
        ASSERT_EQ(d.negotiate(), 0);
        d.run();
        ASSERT_EQ(d.completed().size(), static_cast<size_t>(d.count()));
        for (auto& c : d.completed()) EXPECT_EQ(c.second, 0);
        EXPECT_EQ(d.outstandingBuffers(), 0);
    }
    stop = true;
    for (auto& t : threads) t.join();
    kelostandin::setArrivalHook(Op::ShotStreamProcessV2, nullptr);
    EXPECT_EQ(passes.load(), 20);
    EXPECT_EQ(starved.load(), 0) << "no instance was built while a pass ran";
    EXPECT_GE(built.load(), 40);
    EXPECT_EQ(withFunction.load(), built.load()) << "every instance finds the function";
    EXPECT_EQ(camhal::liveHal3AObjects(), 0);
}

struct ArrivingNegotiate {
    const char* name;
    int index;
    MINT32 lls;
};

// Catches a negotiate that does not wait for a running process() of the same
// instance: it arrives on another thread while the burst's last frame is
// inside the algorithm, and must not return before that process() does. A
// frame 0 rebuilds the plan (start time, sensor, black levels, shading,
// count); a low-light frame rewrites the count and the EVs.
TEST_F(RawNrConcurrencyTest, ANegotiateWaitsForARunningProcess) {
    const ArrivingNegotiate table[] = {{"frame 0 of the next burst", 0, 0}, {"a low-light frame", 1, 1}};
    ASSERT_TRUE(camhal::scriptTuningCount(4));
    scriptLowLight(3, {0.f, -1.f, 1.f});
    makeProvider();
    for (const ArrivingNegotiate& c : table) {
        SCOPED_TRACE(c.name);
        kelostandin::reset();
        auto d = driver(1, 0);
        ASSERT_EQ(d.negotiate(), 0);
        ASSERT_EQ(d.count(), 4);
        IMetadata control =
            camhal::MetaBuilder().i32(KELO_CONTROL_RAWNR_CAPTURE, 1).i32(KELO_CONTROL_LLS_MODE, c.lls).build();
        MultiFrame::Selection sel;
        MERROR result = -1;
        bool returnedEarly = false;
        int held = 0;
        std::unique_ptr<testsupport::SecondThread> other;
        kelostandin::setArrivalHook(Op::ShotStreamProcessV2, [&] {
            ++held;
            other.reset(new testsupport::SecondThread([&] { result = negotiateFrame(sel, c.index, control); }));
            returnedEarly = other->returnedOrBlocked();
        });
        d.run();
        kelostandin::setArrivalHook(Op::ShotStreamProcessV2, nullptr);
        ASSERT_EQ(held, 1);
        other->join();
        EXPECT_FALSE(returnedEarly) << "negotiate did not wait for the running process()";
        EXPECT_EQ(result, 0);
        ASSERT_EQ(d.completed().size(), 4u);
        for (auto& r : d.completed()) EXPECT_EQ(r.second, 0);
        EXPECT_EQ(d.outstandingBuffers(), 0);
        EXPECT_EQ(camhal::liveHal3AObjects(), 0);
    }
}

}  // namespace
