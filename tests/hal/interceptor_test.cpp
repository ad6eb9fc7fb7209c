// The wrapper the HAL holds: init/uninit counting, the destruction rule and the
// defaults of the provider interface. A wrong count initialises a provider
// twice or tears it down under a node that still uses it.
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace NSCam::NSPipelinePlugin;

namespace {

// Points at the running test's event list. The provider uses it without a null check, even in its
// destructor, so a wrapper must be gone before TearDown clears it.
std::vector<std::string>* gEvents = nullptr;

class FakeProvider : public PipelinePlugin<Join>::IProvider {
public:
    FakeProvider() { gEvents->push_back("ctor"); }
    ~FakeProvider() override { gEvents->push_back("dtor"); }
    const Property& property() override {
        static const Property p = [] {
            Property r;
            r.mName = "FAKE";
            r.mFeatures = 1ULL << 35;
            return r;
        }();
        return p;
    }
    // Logs the call and returns 7 through the comma operator. A value other than 0 shows that the
    // wrapper passes the provider's result on.
    MERROR negotiate(Selection&) override { return gEvents->push_back("negotiate"), 7; }
    void init() override { gEvents->push_back("init"); }
    void config(const ConfigParam&) override { gEvents->push_back("config"); }
    MERROR process(RequestPtr r, RequestCallbackPtr) override {
        // Logs how many owners the request has at this moment, so that the test can see the copies
        // held along the call chain.
        gEvents->push_back("process:" + std::to_string(r.use_count()));
        return 0;
    }
    void abort(std::vector<RequestPtr>&) override { gEvents->push_back("abort"); }
    void uninit() override { gEvents->push_back("uninit"); }
};

using Wrapper = Interceptor<Join, FakeProvider>;

class InterceptorTest : public ::testing::Test {
protected:
    void SetUp() override { gEvents = &events; }
    void TearDown() override { gEvents = nullptr; }
    std::vector<std::string> events;
    // Returns the events in order with two names left out, so a test can compare init and uninit
    // calls alone.
    std::vector<std::string> without(const char* a, const char* b) {
        std::vector<std::string> v;
        for (auto& e : events)
            if (e != a && e != b) v.push_back(e);
        return v;
    }
};

}  // namespace

TEST_F(InterceptorTest, NestedInitAndUninitReachTheProviderOnce) {
    {
        Wrapper w("FakeProvider");
        EXPECT_EQ(w.getInitCount(), 0);
        w.init();
        w.init();
        EXPECT_EQ(w.getInitCount(), 2);
        w.uninit();
        EXPECT_EQ(without("ctor", "dtor"), std::vector<std::string>({"init"}));
        w.uninit();
        EXPECT_EQ(without("ctor", "dtor"), std::vector<std::string>({"init", "uninit"}));
    }
    EXPECT_EQ(events.back(), "dtor");
}

TEST_F(InterceptorTest, DestroyingAnInitialisedWrapperUninitialisesOnceFirst) {
    { Wrapper w("FakeProvider"); w.init(); w.init(); }
    // The count is 2 when the wrapper is destroyed, yet the provider gets a single uninit, and
    // gets it before its own destructor.
    EXPECT_EQ(events, std::vector<std::string>({"ctor", "init", "uninit", "dtor"}));
}

TEST_F(InterceptorTest, NeverInitialisedWrapperOnlyDestroysTheProvider) {
    { Wrapper w("FakeProvider"); }
    EXPECT_EQ(events, std::vector<std::string>({"ctor", "dtor"}));
}

// The provider is reached only when the count goes from 0 to 1 or back from 1 to 0. Here it runs
// 0, -1, 0, 1, so the stray uninit and the first init are not passed on, and the second init is.
// Destruction at 1 then adds the uninit.
TEST_F(InterceptorTest, UninitWithoutInitGoesNegativeAndBlocksTheNextInit) {
    {
        Wrapper w("FakeProvider");
        w.uninit();
        EXPECT_EQ(w.getInitCount(), -1);
        w.init();
        EXPECT_EQ(w.getInitCount(), 0);
        w.init();
        EXPECT_EQ(w.getInitCount(), 1);
    }
    EXPECT_EQ(events, std::vector<std::string>({"ctor", "init", "uninit", "dtor"}));
}

TEST_F(InterceptorTest, ForwardsAndKeepsTheHalDefaults) {
    auto w = std::make_shared<Wrapper>("FakeProvider");
    PipelinePlugin<Join>::IProvider& p = *w;
    // Kept to check at the end that property() still returns the same object after a full init and
    // uninit cycle, not merely an equal one.
    const auto* before = &p.property();
    Join::Selection sel;
    EXPECT_EQ(p.negotiate(sel), 7);
    // FakeProvider overrides neither this call nor queryRecommendedFrameSetting, so 0 and -22 are
    // the defaults of the interface.
    EXPECT_EQ(p.negotiateUpdate(sel), 0);
    Join::RecommendedParam rp;
    EXPECT_EQ(p.queryRecommendedFrameSetting(rp), -22);
    p.init();
    p.config(Join::ConfigParam());
    auto req = std::make_shared<Join::Request>();
    // Three owners are expected inside the provider: req here, the wrapper's parameter and the
    // provider's parameter. Passing the request on by move or by reference would change the logged
    // number.
    EXPECT_EQ(p.process(req, nullptr), 0);
    std::vector<PipelinePlugin<Join>::RequestPtr> reqs{req};
    p.abort(reqs);
    p.uninit();
    EXPECT_EQ(&p.property(), before);
    EXPECT_STREQ(p.property().mName, "FAKE");
    EXPECT_STREQ(w->getName(), "FakeProvider");
    // The wrapper holds its own copy of the request during process.
    EXPECT_NE(std::find(events.begin(), events.end(), "process:3"), events.end());
}
