// The trace the drivers feed. Catches a call missing from a provider's trace,
// a block field the algorithm saw not marked as changed, the algorithm's own
// time counted as the provider's, result tags not recorded, and a request
// completed twice or a handle kept without the verdict saying so.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Ledger.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <memory>

#include "kelo3rd/keloalgointerfacefuncs.h"
#include "support/Ledger.h"
#include "trace/Trace.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using nlohmann::json;

// The property of the test's one provider of a kind.
template <class Kind>
const typename Kind::Property& namedProperty(const char* name) {
    // The static exists once per Kind, and the name is read only when it is first built: a second
    // call for the same Kind with another name still returns the first property. It has to be
    // static because property() hands out a reference.
    static typename Kind::Property p = [name] {
        typename Kind::Property q;
        q.mName = name;
        return q;
    }();
    return p;
}

// A streaming provider that hands the beauty level to the algorithm's block
// and writes a result tag from it.
class LevelProvider : public PipelinePlugin<Join>::IProvider {
public:
    const Property& property() override { return namedProperty<Join>("TEST_LEVEL"); }
    MERROR negotiate(Selection& sel) override {
        sel.mP2Run = 1;
        // Declining the P1 stage gives the trace one refused negotiation to count. Other stages
        // are accepted.
        return sel.mSelStage == eSelStage_P1 ? -22 : 0;
    }
    void init() override {}
    MERROR process(RequestPtr req, RequestCallbackPtr) override {
        IMetadata* app = req->mIMetadataApp->acquire();
        IMetadata* out = req->mOMetadataApp->acquire();
        MINT32 level = 0;
        IMetadata::IEntry e = app->entryFor(KELO_CONTROL_BEAUTY_LEVEL);
        // A request without the tag runs with level 0.
        if (e.count() > 0) level = e.itemAt<MINT32>(0);
        const KeloAlgoOps* ops = keloalgointerfacefuncs::getInstance()->ops;
        // The block is fetched through the ops table for each request, so this call appears in the
        // trace as an algorithm call of its own. The writes below come before
        // preview_stream_process, so that the algorithm sees them in the block.
        CameraAlgoParams* b = ops->get_algo_params(0);
        b->beautyParams[1] = level;
        b->framenumber = 7;
        VImageInfoList none;
        ops->preview_stream_process(&none, &none, nullptr, 0);
        IMetadata::IEntry r(KELO_RESULT_SCENE_TYPE);
        // The result follows the level, 40 giving 4 and 80 giving 8, so a changed input shows as a
        // changed output and a repeated one does not.
        r.push_back(level / 10);
        out->update(KELO_RESULT_SCENE_TYPE, r);
        req->mOMetadataApp->release();
        // The output handle is released on either path, so a kept input leaves exactly one handle
        // acquired.
        if (!keepHandle) req->mIMetadataApp->release();
        return 0;
    }
    void abort(std::vector<RequestPtr>&) override {}
    void uninit() override {}
    // Set by the verdict test to make process() return with the input metadata still acquired.
    bool keepHandle = false;
};

// A capture provider that completes each request twice.
class TwiceProvider : public PipelinePlugin<Yuv>::IProvider {
public:
    const Property& property() override { return namedProperty<Yuv>("TEST_TWICE"); }
    MERROR negotiate(Selection&) override { return 0; }
    void init() override {}
    MERROR process(RequestPtr req, RequestCallbackPtr cb) override {
        cb->onCompleted(req, 0);
        cb->onCompleted(req, 0);
        return 0;
    }
    void abort(std::vector<RequestPtr>&) override {}
    void uninit() override {}
};

// The recorder, the blocks and the trace are state shared by the whole process, so each test
// starts by resetting all three and only then installs the trace.
class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelostandin::reset();
        kelostandin::resetBlocks();
        camsim::trace::reset();
        camsim::trace::install(::testing::TempDir() + "trace_test");
    }
    void TearDown() override {
        // Both observer slots are emptied before the trace is reset, so a driver used by a later
        // test does not report to the observers of this one.
        camhal::DriverObserver<Join>::current() = nullptr;
        camhal::DriverObserver<Yuv>::current() = nullptr;
        camsim::trace::reset();
    }

    // The input holds nothing but the level, and the output starts empty, so the one tag that
    // appears in it was written by the provider.
    static std::shared_ptr<Join::Request> request(int level) {
        auto r = std::make_shared<Join::Request>();
        r->mIMetadataApp = camhal::metadataHandle(camhal::MetaBuilder().i32(KELO_CONTROL_BEAUTY_LEVEL, level).build());
        r->mOMetadataApp = camhal::metadataHandle();
        return r;
    }

    static json traceOf(const char* name) {
        for (const json& t : camsim::trace::providerTraces())
            if (t["provider"] == name) return t;
        // A provider that was not traced gives a null value, which the caller can assert on before
        // reading into it.
        return json();
    }
};

TEST_F(TraceTest, EveryCallWithBlockChangesResultsAndOwnTime) {
    auto provider = std::make_shared<LevelProvider>();
    camhal::ProviderDriver<Join> drv(provider);
    // cfg keeps its default stage and is accepted, while p1 is refused: two negotiate calls, one
    // decline.
    Join::Selection cfg, p1;
    p1.mSelStage = eSelStage_P1;
    drv.negotiate(cfg);
    drv.negotiate(p1);
    drv.init();
    // The levels 40, 40, 80 cover the three cases of change tracking: first values, an identical
    // repeat, and a single field that differs.
    ASSERT_EQ(drv.process(request(40)), 0);
    ASSERT_EQ(drv.process(request(40)), 0);
    ASSERT_EQ(drv.process(request(80)), 0);
    drv.uninit();

    json t = traceOf("TEST_LEVEL");
    ASSERT_FALSE(t.is_null());
    EXPECT_EQ(t["kind"], "Join");
    EXPECT_EQ(t["summary"]["calls"], json({{"negotiate", 2}, {"init", 1}, {"process", 3}, {"uninit", 1}}));
    EXPECT_EQ(t["summary"]["declines"], 1);
    EXPECT_TRUE(t["verdict"]["balanced"].get<bool>()) << t["verdict"].dump();

    std::vector<json> procs;
    for (const json& e : t["events"])
        if (e["op"] == "process") procs.push_back(e);
    ASSERT_EQ(procs.size(), 3u);
    EXPECT_EQ(procs[0]["inputs"]["mIMetadataApp"]["KELO_CONTROL_BEAUTY_LEVEL"], 40);
    EXPECT_EQ(procs[0]["block"]["beautyParams"][1], 40);
    EXPECT_EQ(procs[0]["block"]["framenumber"], 7);
    // The first request has no earlier one to compare with, so both written fields count as
    // changed. The repeat then changes nothing, and the third request changes only beautyParams
    // because framenumber is 7 again.
    EXPECT_EQ(procs[0]["blockChanged"], json({"beautyParams", "framenumber"}));
    EXPECT_EQ(procs[1]["blockChanged"], json::array());
    EXPECT_EQ(procs[2]["blockChanged"], json({"beautyParams"}));
    EXPECT_EQ(procs[2]["outputs"]["mOMetadataApp"]["KELO_RESULT_SCENE_TYPE"], 8);
    // The provider did write the tag for the second request, but with the same value 4, so it is
    // not listed as changed.
    EXPECT_EQ(procs[1]["outputsChanged"]["mOMetadataApp"], json::array());
    EXPECT_EQ(procs[2]["outputsChanged"]["mOMetadataApp"], json({"KELO_RESULT_SCENE_TYPE"}));
    for (const json& p : procs) {
        ASSERT_EQ(p["algorithm"].size(), 2u);  // get_algo_params, preview_stream_process
        const json& time = p["time"];
        int64_t algo = 0;
        for (const json& a : p["algorithm"]) algo += a["time"]["wallNs"].get<int64_t>();
        // The provider's own time is the wall time of process() less the sum of its algorithm
        // calls. The comparison is exact because all the figures come from the trace itself, not
        // from a second clock reading.
        EXPECT_EQ(time["algorithmNs"].get<int64_t>(), algo);
        EXPECT_EQ(time["ownNs"].get<int64_t>(), time["wallNs"].get<int64_t>() - algo);
        EXPECT_GE(time["ownNs"].get<int64_t>(), 0);
    }
}

// Two providers of different kinds each show one fault. Each trace numbers its requests
// separately, so both problems name request 1.
TEST_F(TraceTest, VerdictNamesAKeptHandleAndASecondCompletion) {
    auto keeper = std::make_shared<LevelProvider>();
    keeper->keepHandle = true;
    camhal::ProviderDriver<Join> join(keeper);
    // The request is held in a variable so that its kept handle can still be released at the end
    // of the test.
    auto r = request(10);
    join.process(r);
    camhal::ProviderDriver<Yuv> yuv(std::make_shared<TwiceProvider>());
    yuv.process(std::make_shared<Yuv::Request>());

    json kept = traceOf("TEST_LEVEL")["verdict"];
    EXPECT_FALSE(kept["balanced"].get<bool>());
    ASSERT_EQ(kept["problems"].size(), 1u);
    EXPECT_EQ(kept["problems"][0], "request 1: 1 handle(s) still acquired");
    json twice = traceOf("TEST_TWICE")["verdict"];
    EXPECT_FALSE(twice["balanced"].get<bool>());
    EXPECT_EQ(twice["problems"], json({"request 1: completed 2 times, expected once"}));

    // The host's ledger sees both faults too; they are this test's subject.
    EXPECT_EQ(camhal::ledgerProblems().size(), 2u) << camhal::ledgerReport();
    // The kept handle is given back and the ledger emptied only after the checks, so that these
    // two intended faults are not counted against a later test.
    r->mIMetadataApp->release();
    camhal::ledgerReset();
}

}  // namespace
