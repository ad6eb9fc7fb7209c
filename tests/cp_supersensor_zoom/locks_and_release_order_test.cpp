// The super-resolution zoom provider's calls against zoomprocesslock, and
// what a request still holds at the moment it is reported.
#include <camhal_testing/ProviderDriver.h>

#include <map>

#include "srzoom_fixture.h"
#include "support/LockProbe.h"

namespace srztest {
namespace {

using kelostandin::Op;

enum class Call { Init, Uninit, Process };

struct LockCase {
    const char* name;
    Call call;
};

class FamilyLockTest : public SrZoomTest, public ::testing::WithParamInterface<LockCase> {};

// Catches init, uninit or process that do not wait for zoomprocesslock (a
// second instance's burst would then run through them): started while the
// test holds the lock, none of them ends, reports or reaches the library
// until it is let go; process runs the algorithm with the lock taken.
TEST_P(FamilyLockTest, WaitsForTheFamilyLock) {
    make(GetParam().call != Call::Init);
    runFrames(0, GetParam().call == Call::Process ? 4 : 2);
    bool heldInAlgorithm = false;
    kelostandin::setArrivalHook(Op::ShotStreamProcessV2,
                                [&] { heldInAlgorithm = testsupport::heldElsewhere(zoomprocesslock); });
    frames.push_back(frame(5));
    std::function<void()> call;
    switch (GetParam().call) {
        case Call::Init: call = [&] { drv.init(); }; break;
        case Call::Uninit: call = [&] { drv.uninit(); }; break;
        case Call::Process: call = [&] { drv.process(frames.back().req); }; break;
    }
    const size_t libraryBefore = kelostandin::callTotal();
    size_t libraryWhileHeld = 0, outcomesWhileHeld = 0;
    const auto r = testsupport::runWhileHeld(zoomprocesslock, call, [&] {
        libraryWhileHeld = kelostandin::callTotal() - libraryBefore;
        outcomesWhileHeld = completed().size() + aborted().size();
    });
    EXPECT_FALSE(r.returnedWhileHeld) << "ran while another held zoomprocesslock";
    EXPECT_EQ(libraryWhileHeld, 0u);
    EXPECT_EQ(outcomesWhileHeld, 0u);
    EXPECT_TRUE(r.returnedAfter);
    switch (GetParam().call) {
        case Call::Init: break;
        case Call::Uninit: EXPECT_EQ(aborted().size(), 3u); break;
        case Call::Process:
            EXPECT_TRUE(heldInAlgorithm) << "the fusion ran without zoomprocesslock";
            EXPECT_EQ(completed().size(), 6u);
            break;
    }
    if (GetParam().call == Call::Init) {
        drv.uninit();  // the three frames collected before go back
        EXPECT_EQ(aborted().size(), 3u);
    }
    EXPECT_FALSE(testsupport::heldElsewhere(zoomprocesslock));
}

INSTANTIATE_TEST_SUITE_P(Calls, FamilyLockTest,
                         ::testing::Values(LockCase{"Init", Call::Init}, LockCase{"Uninit", Call::Uninit},
                                           LockCase{"Process", Call::Process}),
                         [](const ::testing::TestParamInfo<LockCase>& i) { return std::string(i.param.name); });

enum class Ending { Completed, AbortCollected, Uninit, NextBurstFlushes };

struct ReleaseCase {
    const char* name;
    Ending ending;
    size_t reported;
};

class ReleaseOrderTest : public SrZoomTest, public ::testing::WithParamInterface<ReleaseCase> {};

// Catches a request reported (completed or aborted) while its input or
// output buffer is still held: the HAL may reuse a buffer it got back with
// the request, so at the moment of the report the provider must have let go
// of every buffer of that request.
TEST_P(ReleaseOrderTest, BuffersAreReleasedBeforeTheRequestIsReported) {
    const ReleaseCase& c = GetParam();
    make();
    std::map<const void*, Frame*> byRequest;
    std::vector<std::string> heldAtReport;
    size_t reports = 0;
    auto probe = std::make_shared<camhal::RecordingCallback<MultiFrame>>(
        [&](const RequestPtr& r, MERROR, bool aborted) {
            ++reports;
            auto it = byRequest.find(r.get());
            if (it == byRequest.end()) {
                heldAtReport.push_back("unknown request");
                return;
            }
            const Frame& f = *it->second;
            const std::string what = std::string(aborted ? "aborted" : "completed") + " frame " +
                                     std::to_string(r->mRequestIndex);
            if (f.inHandle->outstanding() != 0) heldAtReport.push_back(what + ": input held");
            if (f.outHandle && f.outHandle->outstanding() != 0) heldAtReport.push_back(what + ": output held");
        });
    IMetadata control = zoomApp().build();
    auto sel = selection(0, &control);
    ASSERT_EQ(drv.negotiate(sel), 0);
    const int collected = c.ending == Ending::Completed ? 6 : 3;
    frames.reserve(12);
    for (int i = 0; i < collected; ++i) {
        frames.push_back(frame(i));
        byRequest[frames.back().req.get()] = &frames.back();
        EXPECT_EQ(drv.provider()->process(frames.back().req, probe), 0);
    }
    switch (c.ending) {
        case Ending::Completed: break;
        case Ending::AbortCollected: drv.abort({frames[1].req}); break;
        case Ending::Uninit: drv.uninit(); break;
        case Ending::NextBurstFlushes:
            frames.push_back(frame(0));
            byRequest[frames.back().req.get()] = &frames.back();
            EXPECT_EQ(drv.provider()->process(frames.back().req, probe), 0);
            break;
    }
    EXPECT_EQ(reports, c.reported);
    EXPECT_TRUE(heldAtReport.empty()) << ::testing::PrintToString(heldAtReport);
    EXPECT_EQ(probe->completed().size() + probe->aborted().size(), c.reported);
    if (c.ending == Ending::NextBurstFlushes) drv.uninit();  // the new burst's frame goes back too
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ReleaseOrderTest,
    ::testing::Values(ReleaseCase{"Completed", Ending::Completed, 6},
                      ReleaseCase{"AbortOfACollectedFrame", Ending::AbortCollected, 3},
                      ReleaseCase{"UninitMidBurst", Ending::Uninit, 3},
                      ReleaseCase{"NextBurstFlushesTheUnfinished", Ending::NextBurstFlushes, 3}),
    [](const ::testing::TestParamInfo<ReleaseCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace srztest
