// The bokeh provider's HAL contract: its property record, the enable
// property, what negotiate asks for, and which requests are refused. Catches
// a record refilled by a later instance, a thumbnail advertised that nothing
// writes, a selection missing a buffer or metadata, an incomplete request
// processed, an acquire failure reported as success, and a handle kept.
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <camhal_testing/ProviderDriver.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bokeh_fixture.h"
#include "support/Ledger.h"

namespace bokehtest {
namespace {

// The record is function-static, so its first filling needs a fresh process.
int propertyFromFirstInstance() {
    camhal::clearProperties();
    camhal::setProperty("vendor.debug.camera.tp.bokeh.initphase", "3");
    camhal::setProperty("vendor.debug.camera.tp.bokeh.currentfd", "0");
    camhal::setProperty("vendor.debug.camera.tp.bokeh.thumbnail", "1");
    auto first = PluginRegistry<Bokeh>::getProviders().at(0)();
    const Bokeh::Property& p = first->property();
    if (std::string(p.mName) != "TP_BOKEH") return 1;
    if (p.mFeatures != (1ull << 38)) return 2;
    const MUINT8 bytes[8] = {p.mField16, p.mField17, p.mField18, p.mField19,
                             p.mField20, p.mField21, p.mField22, p.mField23};
    const MUINT8 want[8] = {0, 0, 1, 1, 1, 0, 0, 0};  // no thumbnail, init phase, previous FD
    for (int i = 0; i < 8; ++i)
        if (bytes[i] != want[i]) return 10 + i;
    camhal::clearProperties();
    auto second = PluginRegistry<Bokeh>::getProviders().at(0)();
    if (&second->property() != &p || second->property().mField18 != 1 || second->property().mField19 != 1) return 20;
    return 0;
}

TEST_F(BokehTest, PropertyIsFilledOnceFromTheFirstInstance) { DUAL_EXPECT_IN_FRESH_PROCESS(propertyFromFirstInstance); }

// The init phase is kept as a byte: "256" is 0, no init phase.
int initPhaseCutToAByte() {
    camhal::clearProperties();
    camhal::setProperty("vendor.debug.camera.tp.bokeh.initphase", "256");
    auto first = PluginRegistry<Bokeh>::getProviders().at(0)();
    return first->property().mField18 == 0 ? 0 : 1;
}

// Catches an init phase tested as a 32-bit value.
TEST_F(BokehTest, InitPhaseIsCutToAByte) { DUAL_EXPECT_IN_FRESH_PROCESS(initPhaseCutToAByte); }

// Catches an enable switch read the wrong way round.
TEST_F(BokehTest, EnablePropertyUnsetTakesPartAndZeroDeclines) {
    {
        camhal::LogCapture log;
        negotiated(nullptr, 0);
        EXPECT_TRUE(log.contains("Force off TP Bokeh plugin, currentmode 0, engineerMode 0"));
    }
    drv.reset();
    camhal::setProperty("vendor.debug.camera.tp.bokeh.enable", "0");
    camhal::LogCapture log;
    Bokeh::Selection sel = negotiated(nullptr, android::BAD_VALUE);
    EXPECT_TRUE(log.contains("force off tp bokeh"));
    EXPECT_FALSE(sel.mIBufferFull.getRequired());
}

// Catches a wrong format, size or requirement in the selection.
TEST_F(BokehTest, NegotiateAsksForTheImagesAndMetadataItUses) {
    camhal::setProperty("vendor.debug.camera.tp.bokeh.thumbnail", "1");
    IMetadata ctrl = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x21).i32(KELO_CONTROL_ENGINEER_MODE, 8).build();
    camhal::LogCapture log;
    Bokeh::Selection sel = negotiated(&ctrl);
    EXPECT_TRUE(log.contains("TP Bokeh plugin ON currentmode = 33, engineerMode=8"));
    EXPECT_TRUE(sel.mIBufferFull.getRequired());
    EXPECT_EQ(sel.mIBufferFull.getFormats(), std::vector<MINT>{eImgFmt_NV21});
    EXPECT_EQ(sel.mIBufferFull.getSizes(), std::vector<MINT>{eImgSize_Full});
    EXPECT_TRUE(sel.mIBufferDepth.getRequired());
    EXPECT_EQ(sel.mIBufferDepth.getFormats(), std::vector<MINT>{0x20203859});
    EXPECT_EQ(sel.mIBufferDepth.getSizes(), std::vector<MINT>{3});
    EXPECT_TRUE(sel.mOBufferFull.getRequired());
    EXPECT_EQ(sel.mOBufferFull.getFormats(), std::vector<MINT>{eImgFmt_NV21});
    EXPECT_EQ(sel.mOBufferFull.getSizes(), std::vector<MINT>{eImgSize_Full});
    EXPECT_FALSE(sel.mOBufferThumbnail.getRequired()) << "nothing here writes a thumbnail";
    for (const MetadataSelection* m : {&sel.mIMetadataApp, &sel.mIMetadataHal, &sel.mIMetadataDynamic,
                                       &sel.mOMetadataApp, &sel.mOMetadataHal})
        EXPECT_TRUE(m->getRequired());
}

// Catches an incomplete request that is processed, or completed with success.
TEST_F(BokehTest, IncompleteRequestsCompleteWithBadValueAndNothingRuns) {
    struct Row {
        const char* name;
        std::function<void(Bokeh::Request&)> drop;
        const char* line;
    } rows[] = {
        {"inFullImg", [](Bokeh::Request& r) { r.mIBufferFull.reset(); }, "invalid request with input"},
        {"inDepthImg", [](Bokeh::Request& r) { r.mIBufferDepth.reset(); }, "invalid request with input"},
        {"inAppMeta", [](Bokeh::Request& r) { r.mIMetadataApp.reset(); }, "invalid request with input"},
        {"inHalMeta", [](Bokeh::Request& r) { r.mIMetadataHal.reset(); }, "invalid request with input"},
        {"inDynamicMeta", [](Bokeh::Request& r) { r.mIMetadataDynamic.reset(); }, "invalid request with input"},
        {"outFullImg", [](Bokeh::Request& r) { r.mOBufferFull.reset(); }, "invalid request with output"},
        {"outAppMeta", [](Bokeh::Request& r) { r.mOMetadataApp.reset(); }, "invalid request with output"},
        {"outHalMeta", [](Bokeh::Request& r) { r.mOMetadataHal.reset(); }, "invalid request with output"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BokehFrame f = bokehFrame(bokehApp());
        row.drop(*f.req);
        camhal::LogCapture log;
        EXPECT_EQ(capture(f), android::BAD_VALUE);
        EXPECT_TRUE(log.contains(row.line));
        EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
        EXPECT_EQ(f.mainH->acquires() + f.outH->acquires() + f.depthH->acquires(), 0);
    }
}

// Catches a thumbnail demanded though none is written, and a completion
// without a callback.
TEST_F(BokehTest, ThumbnailIsNeverRequiredAndANullCallbackIsSkipped) {
    camhal::setProperty("vendor.debug.camera.tp.bokeh.thumbnail", "1");
    BokehFrame f = bokehFrame(bokehApp());
    EXPECT_EQ(capture(f), 0) << "no thumbnail buffer, still valid";
    BokehFrame g = bokehFrame(bokehApp());
    EXPECT_EQ(bokeh().process(g.req, false), 0);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 2u);
    EXPECT_EQ(bokeh().callback()->completed().size(), 1u);
}

// Catches an acquire failure reported as success or a buffer kept after it.
TEST_F(BokehTest, FailedAcquireCompletesWithBadValueAndReleasesTheRest) {
    const char* which[] = {"main", "depth", "out", "app"};
    for (const char* w : which) {
        SCOPED_TRACE(w);
        BokehFrame f = bokehFrame(bokehApp());
        std::string n = w;
        if (n == "main") f.mainH->setFailAcquire(true);
        if (n == "depth") f.depthH->setFailAcquire(true);
        if (n == "out") f.outH->setFailAcquire(true);
        if (n == "app") f.app->setFailAcquire(true);
        camhal::LogCapture log;
        EXPECT_EQ(capture(f), android::BAD_VALUE);
        EXPECT_TRUE(log.contains("acquire failed"));
        EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
        EXPECT_EQ(f.mainH->outstanding() + f.depthH->outstanding() + f.outH->outstanding() + f.app->outstanding(), 0);
    }
}

// Catches images acquired twice per request, or with the wrong usage.
TEST_F(BokehTest, EachImageIsAcquiredOnceWithTheCameraUsage) {
    BokehFrame f = bokehFrame(bokehApp());
    EXPECT_EQ(capture(f), 0);
    for (auto* h : {f.mainH.get(), f.depthH.get(), f.outH.get()}) {
        EXPECT_EQ(h->acquires(), 1);
        EXPECT_EQ(h->releases(), 1);
        EXPECT_EQ(h->lastUsage(), 0x60003);
    }
    EXPECT_EQ(f.app->acquires(), 1);
    EXPECT_EQ(f.app->releases(), 1);
}

// Catches a completion reported while the request still holds a buffer or
// metadata (a release moved after onCompleted): inside onCompleted nothing of
// the request is acquired, for a processed request, a failed acquire, a
// refused request and a failed algorithm.
TEST_F(BokehTest, EverythingIsReleasedBeforeTheCompletion) {
    struct Row {
        const char* name;
        std::function<void(BokehFrame&)> setup;
        MERROR status;
    } rows[] = {
        {"processed", [](BokehFrame&) {}, 0},
        {"depth acquire fails", [](BokehFrame& f) { f.depthH->setFailAcquire(true); }, android::BAD_VALUE},
        {"app acquire fails", [](BokehFrame& f) { f.app->setFailAcquire(true); }, android::BAD_VALUE},
        {"no dynamic metadata", [](BokehFrame& f) { f.req->mIMetadataDynamic.reset(); }, android::BAD_VALUE},
        {"algorithm fails", [](BokehFrame&) { kelostandin::scriptStatus(Op::ShotStreamProcessV2, STATE_FAIL, 1); }, 0},
        {"calibration bypass", [](BokehFrame& f) {
             IMetadata::IEntry e(KELO_CONTROL_ENGINEER_MODE);
             e.push_back(static_cast<MINT32>(1));
             f.app->meta()->update(e);
         }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        drv.reset();  // the engineer mode is sticky
        BokehFrame f = bokehFrame(bokehApp());
        row.setup(f);
        auto held = [&f] {
            int n = 0;
            for (auto* h : {f.mainH.get(), f.depthH.get(), f.outH.get()}) n += h->outstanding();
            for (auto* m : {f.app.get(), f.hal.get(), f.dyn.get(), f.outApp.get(), f.outHal.get()}) n += m->outstanding();
            return n;
        };
        expectReleasedBeforeCompletion(f.req, held, row.name, row.status);
        if (row.status == 0) {
            EXPECT_EQ(f.mainH->acquires(), 1) << "the request was processed";
        }
    }
}

// Catches an enable switch not cut to its byte: "256" and "-256" are 0 as a
// signed byte and switch the provider off; "255" is -1 and leaves it on.
TEST_F(BokehTest, EnableSwitchIsCutToAByte) {
    expectEnableSwitchCutToAByte("vendor.debug.camera.tp.bokeh.enable");
}

// Catches an abort that completes or touches what it was given.
TEST_F(BokehTest, AbortOnlyLogs) {
    BokehFrame f = bokehFrame(bokehApp());
    camhal::LogCapture log;
    bokeh().abort({f.req});
    EXPECT_TRUE(log.contains("abort request, reqAddr:"));
    EXPECT_TRUE(bokeh().callback()->completed().empty());
    EXPECT_EQ(f.mainH->acquires(), 0);
}

}  // namespace
}  // namespace bokehtest
