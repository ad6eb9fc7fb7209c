// Racing init() and uninit() calls from several pipeline nodes reach the
// provider exactly once each; the count is the only synchronisation.
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace NSCam::NSPipelinePlugin;

namespace {
// Atomic because provider calls may arrive on different threads. Both are reset at the start of
// each round, while no worker thread is running.
std::atomic<int> gInits{0}, gUninits{0};

class CountingProvider : public PipelinePlugin<Yuv>::IProvider {
public:
    const Property& property() override {
        static const Property p = [] {
            Property r;
            r.mName = "COUNTING";
            return r;
        }();
        return p;
    }
    MERROR negotiate(Selection&) override { return 0; }
    void init() override { ++gInits; }
    MERROR process(RequestPtr, RequestCallbackPtr) override { return 0; }
    void abort(std::vector<RequestPtr>&) override {}
    void uninit() override { ++gUninits; }
};
}  // namespace

TEST(InterceptorConcurrency, RacingInitsInitialiseOnce) {
    // A single round may happen to run the threads one after another, so repeating gives a race
    // more chances to show.
    for (int round = 0; round < 20; ++round) {
        gInits = 0;
        gUninits = 0;
        {
            Interceptor<Yuv, CountingProvider> w("CountingProvider");
            std::vector<std::thread> t;
            // Each thread reads property() right after its own init() returns, possibly while
            // other threads are still inside init().
            for (int i = 0; i < 4; ++i) t.emplace_back([&] { w.init(); (void)w.property(); });
            for (auto& th : t) th.join();
            EXPECT_EQ(gInits.load(), 1);
            EXPECT_EQ(w.getInitCount(), 4);
            // The joined threads must go before the vector is reused. Otherwise the second loop
            // would join them again, and join() on a finished handle throws.
            t.clear();
            for (int i = 0; i < 4; ++i) t.emplace_back([&] { w.uninit(); });
            for (auto& th : t) th.join();
            EXPECT_EQ(gUninits.load(), 1);
        }
        EXPECT_EQ(gUninits.load(), 1) << "destroying a balanced wrapper does not uninit again";
    }
}
