// Registration at load: each unit's factory reaches its kind's registry once,
// in the units' order, and every factory call gives a new wrapper.
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "keloalgo/KeloRegistration.h"

using namespace NSCam::NSPipelinePlugin;

namespace {

// Declared without an initialiser. Its address is handed to KELO_REGISTER_PROVIDER below and
// process() locks it, so the process() call in the test needs the mutex to be ready by then.
pthread_mutex_t gFakeFamilyLock;
// Raised by the constructor and lowered by the destructor. The test expects exactly 2 and then 0,
// so no other FakeDepthProvider may be alive while it runs.
int gLive = 0;

class FakeDepthProvider : public PipelinePlugin<Depth>::IProvider {
public:
    FakeDepthProvider() { ++gLive; }
    ~FakeDepthProvider() override { --gLive; }
    const Property& property() override {
        static const Property p = [] {
            Property r;
            r.mName = "FAKE_DEPTH";
            return r;
        }();
        return p;
    }
    MERROR negotiate(Selection&) override { return 0; }
    void init() override {}
    MERROR process(RequestPtr, RequestCallbackPtr) override {
        kelo::MutexLock lock(gFakeFamilyLock);
        return 0;
    }
    void abort(std::vector<RequestPtr>&) override {}
    void uninit() override {}
};

}  // namespace

KELO_REGISTER_PROVIDER(Depth, FakeDepthProvider, &gFakeFamilyLock);

TEST(Registration, FactoryIsRegisteredOnceAndBuildsNewWrappers) {
    int found = 0;
    // Compares factory addresses and counts matches instead of stopping at the first, so a factory
    // entered twice gives 2 and fails.
    for (auto c : PluginRegistry<Depth>::getProviders())
        if (c == &_CreatePluginProvider_FakeDepthProvider) ++found;
    EXPECT_EQ(found, 1);
    auto a = _CreatePluginProvider_FakeDepthProvider();
    auto b = _CreatePluginProvider_FakeDepthProvider();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(gLive, 2);
    // The cast succeeds only if the factory built this exact wrapper type. The wrapper's name is
    // the class name, not the FAKE_DEPTH that property() reports.
    auto* w = dynamic_cast<Interceptor<Depth, FakeDepthProvider>*>(a.get());
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->getName(), "FakeDepthProvider");
    EXPECT_EQ(w->getInitCount(), 0);
    // The family mutex was initialised before registration.
    EXPECT_EQ(a->process(nullptr, nullptr), 0);
    a.reset();
    b.reset();
    EXPECT_EQ(gLive, 0);
}

namespace {
// Names that the library registers, per kind, in the required order.
const std::vector<std::vector<const char*>> kOrder = {
    {"THIRD_PARTY_PREVIEW", "KeloDualS_Plugin", "KELO_SAT_PREVIEW"},
    {"THIRD_PARTY_HDR", "TP_SRZOOM", "THIRD_PARTY_SUPER_NIGHT_SHOT", "THIRD_PARTY_LLHDR", "THIRD_PARTY_RAWNR"},
};

template <class Kind>
std::vector<std::string> registeredNames() {
    // Names are copied into std::string because the provider made for each factory is dropped at
    // the end of its loop pass.
    std::vector<std::string> names;
    for (auto c : PluginRegistry<Kind>::getProviders()) {
        auto p = c();
        if (p && p->property().mName) names.push_back(p->property().mName);
    }
    return names;
}

void expectInOrder(const std::vector<std::string>& names, const std::vector<const char*>& order) {
    // next is the lowest index still allowed. After a name at index 2 it is 3, so a later name at
    // index 1 fails, and so does a repeat of index 2. Names not in the list are ignored, and a
    // listed name that is absent is not reported.
    size_t next = 0;
    for (const std::string& n : names) {
        for (size_t i = 0; i < order.size(); ++i) {
            if (n == order[i]) {
                EXPECT_GE(i, next) << n << " registered out of order";
                next = i + 1;
            }
        }
    }
}
}  // namespace

TEST(Registration, ProvidersOfAKindArriveInTheUnitsOrder) {
    expectInOrder(registeredNames<Join>(), kOrder[0]);
    expectInOrder(registeredNames<MultiFrame>(), kOrder[1]);
}
