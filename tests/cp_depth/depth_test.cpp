// The depth provider's HAL contract: its property record, the enable
// property, what negotiate asks for (the map's format and size from the
// stereo settings), which requests are refused, and how the map reaches the
// algorithm. Catches a record refilled by a later instance, a thumbnail
// advertised or required that nothing writes, a wrong map size, an
// incomplete request processed, an acquire failure reported as success, a
// handle kept, and record lists that grow from request to request.
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <camhal_testing/ProviderDriver.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "depth_fixture.h"
#include "support/Ledger.h"

namespace depthtest {
namespace {

// Returns 0 when the checks hold, otherwise a code that tells which one failed: 1 the name, 2 the
// feature mask, 10 + i byte i of the record (13 is mField19), 20 the second instance.
int propertyFromFirstInstance() {
    camhal::clearProperties();
    camhal::setProperty("vendor.debug.camera.tp.depth.initphase", "1");
    camhal::setProperty("vendor.debug.camera.tp.depth.thumbnail", "1");
    auto first = PluginRegistry<Depth>::getProviders().at(0)();
    const Depth::Property& p = first->property();
    if (std::string(p.mName) != "TP_DEPTH") return 1;
    if (p.mFeatures != (1ull << 37)) return 2;
    const MUINT8 bytes[8] = {p.mField16, p.mField17, p.mField18, p.mField19,
                             p.mField20, p.mField21, p.mField22, p.mField23};
    const MUINT8 want[8] = {0, 0, 1, 2, 0, 1, 0, 0};  // no thumbnail, init phase, current FD
    for (int i = 0; i < 8; ++i)
        if (bytes[i] != want[i]) return 10 + i;
    // The property changes between the two constructions, so the second instance has to show the
    // same record address and the old mField18 for the record to count as filled once.
    camhal::setProperty("vendor.debug.camera.tp.depth.initphase", "0");
    auto second = PluginRegistry<Depth>::getProviders().at(0)();
    if (&second->property() != &p || second->property().mField18 != 1) return 20;
    return 0;
}

// The record outlives the provider that filled it, so a provider built by an earlier test in this
// process would already have fixed its values.
TEST_F(DepthTest, PropertyIsFilledOnceFromTheFirstInstance) { DUAL_EXPECT_IN_FRESH_PROCESS(propertyFromFirstInstance); }

// The init phase is kept as a byte: "256" is 0, no init phase.
int initPhaseCutToAByte() {
    camhal::clearProperties();
    camhal::setProperty("vendor.debug.camera.tp.depth.initphase", "256");
    auto first = PluginRegistry<Depth>::getProviders().at(0)();
    return first->property().mField18 == 0 ? 0 : 1;
}

// Catches an init phase tested as a 32-bit value.
TEST_F(DepthTest, InitPhaseIsCutToAByte) { DUAL_EXPECT_IN_FRESH_PROCESS(initPhaseCutToAByte); }

// Mode 1 lacks the 0x20 bit and logs a force-off line, yet the status stays 0 and the provider
// takes part. Only the enable property set to 0 turns negotiation into BAD_VALUE and leaves the
// selection unfilled.
TEST_F(DepthTest, EnablePropertyUnsetTakesPartAndZeroDeclines) {
    {
        camhal::LogCapture log;
        IMetadata ctrl = depthApp(0x1);
        negotiated(&ctrl, 0);
        EXPECT_TRUE(log.contains("Force off TP Depth plugin, currentmode 1, engineerMode 0"));
    }
    // Lets go of the first provider before the property is set, so the second half does not run on
    // an instance built while it was unset.
    drv.reset();
    camhal::setProperty("vendor.debug.camera.tp.depth.enable", "0");
    camhal::LogCapture log;
    Depth::Selection sel = negotiated(nullptr, android::BAD_VALUE);
    EXPECT_TRUE(log.contains("force off tp depth"));
    EXPECT_FALSE(sel.mOBufferDepth.getRequired());
}

TEST_F(DepthTest, NegotiateAsksForBothViewsAndTheMapTheStereoSettingsGive) {
    camhal::setProperty("vendor.debug.camera.tp.depth.thumbnail", "1");
    // The map entry is stored under a ratio and a scenario, so the current ratio must match the
    // key used below. 320x180 differs from the 32x24 map of depthFrame, so a fixed size in the
    // provider would show.
    StereoSettingProvider::__imageRatio = StereoHAL::eRatio_16_9;
    StereoSettingProvider::setDepthmapInfo(StereoHAL::eRatio_16_9, StereoHAL::eSTEREO_SCENARIO_CAPTURE,
                                           StereoHAL::DepthmapInfo{eImgFmt_Y8, MSize(320, 180)});
    camhal::LogCapture log;
    IMetadata ctrl = depthApp(0x20);
    Depth::Selection sel = negotiated(&ctrl);
    EXPECT_TRUE(log.contains("TP Depth plugin ON currentmode = 32, engineerMode=0"));
    for (const BufferSelection* in : {&sel.mIBufferFull, &sel.mIBufferFull2}) {
        EXPECT_TRUE(in->getRequired());
        // Vector equality also checks the order of the formats, not just which ones are present.
        EXPECT_EQ(in->getFormats(), (std::vector<MINT>{17, 0x1000, 0x2008}));
        EXPECT_EQ(in->getSizes(), std::vector<MINT>{0});
    }
    EXPECT_TRUE(sel.mOBufferDepth.getRequired());
    EXPECT_EQ(sel.mOBufferDepth.getFormats(), std::vector<MINT>{eImgFmt_Y8});
    EXPECT_EQ(sel.mOBufferDepth.getSizes(), std::vector<MINT>{3});
    ASSERT_TRUE(sel.mOBufferDepth.hasSpecifiedSize());
    EXPECT_EQ(sel.mOBufferDepth.getSpecifiedSize().w, 320);
    EXPECT_EQ(sel.mOBufferDepth.getSpecifiedSize().h, 180);
    EXPECT_FALSE(sel.mOBufferThumbnail.getRequired()) << "left as the HAL set it";
    for (const MetadataSelection* m : {&sel.mIMetadataApp, &sel.mIMetadataHal, &sel.mIMetadataHal2,
                                       &sel.mIMetadataDynamic, &sel.mIMetadataDynamic2, &sel.mOMetadataApp,
                                       &sel.mOMetadataHal})
        EXPECT_TRUE(m->getRequired());
}

// Each row takes one handle out of an otherwise complete request, so the status can only come from
// that handle. A refused request must not reach the algorithm, while an accepted one reaches it
// exactly once.
TEST_F(DepthTest, IncompleteRequestsCompleteWithBadValueAndNothingRuns) {
    struct Row {
        const char* name;
        std::function<void(Depth::Request&)> drop;
        MERROR status;
    } rows[] = {
        {"inFullImg", [](Depth::Request& r) { r.mIBufferFull.reset(); }, android::BAD_VALUE},
        {"inFullImg2", [](Depth::Request& r) { r.mIBufferFull2.reset(); }, android::BAD_VALUE},
        {"inAppMetaPtr", [](Depth::Request& r) { r.mIMetadataApp.reset(); }, android::BAD_VALUE},
        {"inHalMeta", [](Depth::Request& r) { r.mIMetadataHal.reset(); }, android::BAD_VALUE},
        {"inHalMeta2", [](Depth::Request& r) { r.mIMetadataHal2.reset(); }, android::BAD_VALUE},
        {"outDepthImg", [](Depth::Request& r) { r.mOBufferDepth.reset(); }, android::BAD_VALUE},
        {"outAppMeta", [](Depth::Request& r) { r.mOMetadataApp.reset(); }, android::BAD_VALUE},
        {"outHalMeta", [](Depth::Request& r) { r.mOMetadataHal.reset(); }, android::BAD_VALUE},
        // Not part of the check: the 3A values default without them.
        {"dynamic", [](Depth::Request& r) { r.mIMetadataDynamic.reset(); }, android::OK},
        {"dynamic2", [](Depth::Request& r) { r.mIMetadataDynamic2.reset(); }, android::OK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the recorded calls, since the count below is per row and the two accepted rows
        // each add one.
        kelostandin::reset();
        DepthFrame f = depthFrame(depthApp());
        row.drop(*f.req);
        EXPECT_EQ(capture(f), row.status);
        EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), row.status == 0 ? 1u : 0u);
    }
}

// Both requests run the algorithm, but only the first is processed with a callback, hence two
// calls and one completion.
TEST_F(DepthTest, ThumbnailIsNeverRequiredAndANullCallbackIsSkipped) {
    camhal::setProperty("vendor.debug.camera.tp.depth.thumbnail", "1");
    DepthFrame f = depthFrame(depthApp());
    EXPECT_EQ(capture(f), 0) << "no thumbnail buffer, still valid";
    DepthFrame g = depthFrame(depthApp());
    EXPECT_EQ(depth().process(g.req, false), 0);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 2u);
    EXPECT_EQ(depth().callback()->completed().size(), 1u);
}

// Cases 0 to 3 fail a handle the depth cannot work without, and case 4 fails the dynamic metadata,
// whose values fall back to defaults. The body checks status and call count; the release of the
// remaining handles is left to the fixture's ledger.
TEST_F(DepthTest, FailedAcquireCompletesWithBadValueAndReleasesTheRest) {
    for (int which = 0; which < 5; ++which) {
        SCOPED_TRACE(which);
        kelostandin::reset();
        DepthFrame f = depthFrame(depthApp());
        if (which == 0) f.mainH->setFailAcquire(true);
        if (which == 1) f.secondH->setFailAcquire(true);
        if (which == 2) f.depthH->setFailAcquire(true);
        if (which == 3) f.app->setFailAcquire(true);
        if (which == 4) f.dyn->setFailAcquire(true);  // defaults, still processed
        EXPECT_EQ(capture(f), which == 4 ? android::OK : android::BAD_VALUE);
        EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), which == 4 ? 1u : 0u);
    }
}

// Two rounds are needed: with lists that are not cleared, the second call would carry four inputs
// and two outputs instead of two and one.
TEST_F(DepthTest, EachHandleIsAcquiredOnceAndTheRecordsAreClearedPerRequest) {
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        DepthFrame f = depthFrame(depthApp());
        EXPECT_EQ(capture(f), 0);
        for (auto* h : {f.mainH.get(), f.secondH.get(), f.depthH.get()}) {
            EXPECT_EQ(h->acquires(), 1);
            EXPECT_EQ(h->lastUsage(), 0x60003);
        }
        EXPECT_EQ(f.app->acquires(), 1);
        EXPECT_EQ(f.dyn->acquires(), 1);
        // The calls of both rounds stay recorded, so the last one belongs to this request.
        auto c = kelostandin::calls(Op::ShotStreamProcessV2).back();
        EXPECT_EQ(c.value, KELO_ALGO_DEPTH);
        EXPECT_EQ(c.paramsAddress, nullptr);
        ASSERT_EQ(c.in2.size(), 2u);
        ASSERT_EQ(c.out2.size(), 1u);
        // The file descriptors tie each record to its buffer and fix the order the algorithm sees:
        // main view first, second view next.
        EXPECT_EQ(c.in2[0].fd[0], f.main->getFD(0));
        EXPECT_EQ(c.in2[1].fd[0], f.second->getFD(0));
        for (const VImageInfo2& r : c.in2) {
            EXPECT_EQ(r.format, 1);
            EXPECT_GT(r.planeSize[1], 0);
        }
        // The map is a single-plane Y8 image, so its second plane has size 0, whereas the NV21
        // views above must have one.
        EXPECT_EQ(c.out2[0].format, 5);
        EXPECT_EQ(c.out2[0].planeSize[1], 0);
        EXPECT_EQ(c.out2[0].width, 32);
    }
}

// Unlike the bokeh, which copies the main image to its output on failure, the depth only logs and
// still completes with 0.
TEST_F(DepthTest, AlgorithmFailureIsLoggedAndTheRequestStillSucceeds) {
    kelostandin::scriptStatus(Op::ShotStreamProcessV2, STATE_FAIL, 1);
    DepthFrame f = depthFrame(depthApp());
    camhal::LogCapture log;
    EXPECT_EQ(capture(f), 0);
    EXPECT_TRUE(log.contains("processFrame: shot_stream_process_v2 STATE_FAIL!"));
    // 0x11 is the value depthFrame fills the map with, so finding it here means this pixel was not
    // written.
    EXPECT_EQ(f.depth->plane(0)[0], 0x11) << "no fallback: the map is left as it was";
}

// Catches a completion reported while the request still holds a buffer or
// metadata (a release moved after onCompleted, or the metadata pointers of
// the stage kept past it): inside onCompleted nothing of the request is
// acquired, for a processed request, failed acquires, a refused request and
// a failed algorithm.
TEST_F(DepthTest, EverythingIsReleasedBeforeTheCompletion) {
    struct Row {
        const char* name;
        std::function<void(DepthFrame&)> setup;
        MERROR status;
    } rows[] = {
        {"processed", [](DepthFrame&) {}, 0},
        {"second view acquire fails", [](DepthFrame& f) { f.secondH->setFailAcquire(true); }, android::BAD_VALUE},
        {"app acquire fails", [](DepthFrame& f) { f.app->setFailAcquire(true); }, android::BAD_VALUE},
        {"dynamic acquire fails", [](DepthFrame& f) { f.dyn->setFailAcquire(true); }, 0},
        {"no second HAL metadata", [](DepthFrame& f) { f.req->mIMetadataHal2.reset(); }, android::BAD_VALUE},
        {"algorithm fails", [](DepthFrame&) { kelostandin::scriptStatus(Op::ShotStreamProcessV2, STATE_FAIL, 1); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kelostandin::reset();
        DepthFrame f = depthFrame(depthApp());
        row.setup(f);
        auto held = [&f] {
            int n = 0;
            for (auto* h : {f.mainH.get(), f.secondH.get(), f.depthH.get()}) n += h->outstanding();
            for (auto* m : {f.app.get(), f.dyn.get(), f.dyn2.get(), f.hal.get(), f.hal2.get(), f.outApp.get(),
                            f.outHal.get()})
                n += m->outstanding();
            return n;
        };
        expectReleasedBeforeCompletion(f.req, held, row.name, row.status);
    }
}

// Catches an enable switch not cut to its byte: "256" and "-256" are 0 as a
// signed byte and switch the provider off; "255" is -1 and leaves it on.
TEST_F(DepthTest, EnableSwitchIsCutToAByte) {
    expectEnableSwitchCutToAByte("vendor.debug.camera.tp.depth.enable");
}

}  // namespace
}  // namespace depthtest
