// Raw NR providers built and destroyed on several threads while another
// instance runs bursts and declines frames of other captures. Catches a tuning
// library handle or function pointer shared between instances (a close by one
// instance pulling the library from under another), a race in the frame's
// low-light members between negotiate and process, and lost completions.
#include <atomic>
#include <thread>
#include <vector>

#include "rawnr/RawNrFixture.h"

using namespace NSCam;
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
    EXPECT_GT(built.load(), 0);
    EXPECT_EQ(withFunction.load(), built.load()) << "every instance finds the function";
    EXPECT_EQ(camhal::liveHal3AObjects(), 0);
}

}  // namespace
