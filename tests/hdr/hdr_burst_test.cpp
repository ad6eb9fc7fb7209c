// The HDR provider through whole bursts as the HAL drives them, under the
// ledger. Catches a burst length that ignores the 3A's count or the cap of 6,
// dummy frames announced on the wrong frame, compensation sent in the wrong
// steps, the algorithm run before the last frame or on a subset of the
// frames, gains of an earlier longer burst reaching a shorter one, the end
// command missing or its 3A left alive, and abort / uninit mid-burst leaking
// buffers or requests.
#include <NS3Av3/IHal3A.h>
#include <NSCam/ImageFormat.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstring>
#include <vector>

#include "hdr/KeloHDRImpl.h"
#include "support/Ledger.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using kelostandin::Op;

namespace {

const std::vector<float> kEvs = {0.f, -2.f, 2.f, -1.f, 1.f, -3.f, 3.f, 0.5f, -0.5f};

class HdrBurstTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelostandin::reset();
        kelostandin::setRecordBlocks(true);
        camhal::resetHal3A();
        camhal::clearProperties();
        camhal::clearFaces();
        camhal::registerStaticMetadata(0, camhal::MetaBuilder()
                                              .u8(MTK_SENSOR_INFO_FACING, 1)
                                              .rational(MTK_CONTROL_AE_COMPENSATION_STEP, MRational(1, 3))
                                              .add<MINT32>(MTK_CONTROL_AE_COMPENSATION_RANGE, {-12, 12})
                                              .build());
        camhal::registerStaticMetadata(1, camhal::MetaBuilder().u8(MTK_SENSOR_INFO_FACING, 0).build());
        scriptPlan(6, 2);
        provider = camhal::ProviderDriver<MultiFrame>::fromRegistry("THIRD_PARTY_HDR").provider();
        ASSERT_TRUE(provider);
    }
    void TearDown() override {
        provider.reset();
        camhal::resetHal3A();
        camhal::clearStaticMetadata();
        camhal::clearProperties();
        camhal::clearFaces();
        kelostandin::reset();
    }

    static void scriptPlan(MINT32 evCount, MUINT32 delayed) {
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, camhal::reply::customEV(evCount, kEvs, &sMode));
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetDelayedFrameCount, camhal::reply::delayedFrames(delayed));
    }

    camhal::BurstDriver driver(MINT32 hdrState = 1, MINT32 mode = 0) {
        camhal::BurstDriver d(provider);
        d.appControl = camhal::MetaBuilder()
                           .i32(KELO_CONTROL_HDR_STATE, hdrState)
                           .i32(KELO_CONTROL_CURRENTMODE, mode)
                           .build();
        d.fillInput = [](int i, camhal::HostImageBuffer& img) {
            std::memset(img.plane(0), 40 + 35 * i, img.getBufSizeInBytes(0));
            std::memset(img.plane(1), 100 + i, img.getBufSizeInBytes(1));
        };
        d.editDynamic = [](int i, IMetadata& dyn) {
            IMetadata::IEntry iso(MTK_SENSOR_SENSITIVITY);
            iso.push_back<MINT32>(100 * (i + 1));
            dyn.update(iso.tag(), iso);
            IMetadata::IEntry exp(ANDROID_SENSOR_EXPOSURE_TIME);
            exp.push_back<MINT64>(10000000LL * (i + 1));
            dyn.update(exp.tag(), exp);
        };
        return d;
    }

    static MINT32 halI32(const camhal::BurstDriver::Frame& f, MUINT32 tag) {
        auto add = f.sel.mIMetadataHal.getAddtional();
        if (!add || add->entryFor(tag).isEmpty()) return -12345;
        return add->entryFor(tag).itemAt<MINT32>(0);
    }
    static MINT32 appI32(const camhal::BurstDriver::Frame& f, MUINT32 tag) {
        auto add = f.sel.mIMetadataApp.getAddtional();
        if (!add || add->entryFor(tag).isEmpty()) return -12345;
        return add->entryFor(tag).itemAt<MINT32>(0);
    }
    static size_t count3A(MUINT32 cmd) {
        size_t n = 0;
        for (const auto& c : camhal::hal3ACalls()) n += c.cmd == cmd;
        return n;
    }

    std::shared_ptr<PipelinePlugin<MultiFrame>::IProvider> provider;
    camhal::LogCapture log;
    static MINT32 sMode;
};
MINT32 HdrBurstTest::sMode = 0;

TEST_F(HdrBurstTest, PropertyRecord) {
    const MultiFrame::Property& p = provider->property();
    EXPECT_STREQ(p.mName, "THIRD_PARTY_HDR");
    EXPECT_EQ(p.mFeatures, 0x100000000ull);
    EXPECT_EQ(p.mField16, 6);
    EXPECT_EQ(p.mField20, 1);
    EXPECT_EQ(p.mField28, 0);
    EXPECT_EQ(p.mField29, 2);
    EXPECT_EQ(p.mField30, 255);
    EXPECT_EQ(p.mField31, 1);
}

// The 3A's count (capped at 6) is the burst; only the last frame runs the
// algorithm, over every frame, and every request completes once with 0.
TEST_F(HdrBurstTest, BurstLengthFromTheThreeACappedAtSixOneMergeOnTheLastFrame) {
    const struct {
        MINT32 reply;
        int frames;
    } cases[] = {{1, 1}, {3, 3}, {6, 6}, {9, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        camhal::resetHal3A();
        kelostandin::reset();
        scriptPlan(c.reply, 2);
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        EXPECT_EQ(sMode, 1) << "HDR asks for EV mode 1";
        ASSERT_EQ(d.count(), c.frames);
        EXPECT_TRUE(d.frame(0).sel.mOBufferFull.getRequired());
        EXPECT_EQ(d.frame(0).sel.mIBufferFull.getFormats(), std::vector<MINT>{eImgFmt_NV21});
        EXPECT_EQ(d.frame(0).sel.mOBufferFull.getFormats(), std::vector<MINT>{eImgFmt_NV21});
        if (c.frames > 1) {
            EXPECT_FALSE(d.frame(1).sel.mOBufferFull.getRequired());
        }
        d.init();
        for (int i = 0; i < d.count(); ++i) {
            d.process(i);
            EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), i + 1 == d.count() ? 1u : 0u) << i;
        }
        d.uninit();
        auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
        ASSERT_EQ(shot.size(), 1u);
        EXPECT_EQ(shot[0].value, 103);
        EXPECT_EQ(shot[0].index, 0) << "back sensor: instance 0";
        ASSERT_EQ(shot[0].in2.size(), static_cast<size_t>(c.frames));
        for (const VImageInfo2& r : shot[0].in2) {
            EXPECT_EQ(r.format, 1);
            EXPECT_GT(r.stride[1], 0) << "NV21 records carry the chroma plane";
            EXPECT_GT(r.fd[1], 0);
        }
        ASSERT_EQ(shot[0].out2.size(), 1u);
        EXPECT_EQ(shot[0].out2[0].format, 1);
        ASSERT_TRUE(shot[0].params);
        EXPECT_EQ(shot[0].params->hdrFrameMode, c.frames == 3 ? 4 : 0);
        EXPECT_EQ(shot[0].params->shotMode, 2) << "also for a burst of one";
        auto done = d.completed();
        ASSERT_EQ(done.size(), static_cast<size_t>(c.frames));
        for (size_t k = 0; k < done.size(); ++k) {
            EXPECT_EQ(d.indexOf(done[k].first), static_cast<int>(k));
            EXPECT_EQ(done[k].second, 0);
        }
        EXPECT_EQ(d.outstandingBuffers(), 0);
    }
}

// Each frame asks for its EV in compensation steps (1/3 EV here), the HDR
// scene mode and raw capture type 3; the dummy frames come after the last.
TEST_F(HdrBurstTest, PerFrameSettingsAndDummyFramesOnTheLastFrame) {
    camhal::setProperty("vendor.debug.camera.bypasslce", "0");
    auto d = driver(0, 2);
    ASSERT_EQ(d.negotiate(), 0);
    ASSERT_EQ(d.count(), 6);
    const MINT32 steps[6] = {0, -6, 6, -3, 3, -9};
    for (int i = 0; i < 6; ++i) {
        const auto& f = d.frame(i);
        EXPECT_EQ(appI32(f, ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION), steps[i]) << i;
        EXPECT_EQ(f.sel.mIMetadataApp.getAddtional()->entryFor(ANDROID_CONTROL_SCENE_MODE).itemAt<MUINT8>(0), 18);
        EXPECT_EQ(halI32(f, MTK_KELO_RAW_CAPTURE_TYPE), 3);
        EXPECT_EQ(f.sel.mIMetadataHal.getAddtional()->entryFor(KELO_NOT_LAST_FRAME).itemAt<MUINT8>(0), i < 5 ? 1 : 0);
        EXPECT_EQ(f.sel.mIMetadataHal.getAddtional()->entryFor(HAL_PRIVATE_FLAG_0).itemAt<MUINT8>(0), 1);
        EXPECT_EQ(f.sel.mIMetadataHal.getAddtional()->entryFor(HAL_PRIVATE_FLAG_1).itemAt<MUINT8>(0), 1);
        EXPECT_EQ(halI32(f, MTK_3A_ISP_BYPASS_LCE), 0) << "from vendor.debug.camera.bypasslce";
        ASSERT_TRUE(f.sel.mIMetadataHal.getDummy());
        EXPECT_EQ(f.sel.mDummyFrameCount, i == 5 ? 2 : 0) << i;
        EXPECT_EQ(f.sel.mIMetadataHal.getDummy()->entryFor(KELO_HDR_DUMMY_FRAME).isEmpty(), i != 5) << i;
        EXPECT_TRUE(f.sel.mIMetadataApp.getDummy()->isEmpty());
    }
    // The merged input HAL metadata of the frames carries the settings back.
    EXPECT_EQ(d.frame(5).hal->meta()->entryFor(MTK_KELO_RAW_CAPTURE_TYPE).itemAt<MINT32>(0), 3);
    // The HAL's two dummy frames carry the burst's HAL settings and the mark.
    ASSERT_EQ(d.dummyFrames().size(), 2u);
    for (const auto& dummy : d.dummyFrames()) {
        EXPECT_EQ(dummy.hal.entryFor(KELO_HDR_DUMMY_FRAME).itemAt<MINT32>(0), 1);
        EXPECT_EQ(dummy.hal.entryFor(MTK_KELO_RAW_CAPTURE_TYPE).itemAt<MINT32>(0), 3);
        EXPECT_EQ(dummy.app.entryFor(KELO_CONTROL_CURRENTMODE).itemAt<MINT32>(0), 2);
    }
    d.run();
    EXPECT_EQ(d.completed().size(), 6u);
}

// A sensor without an AE compensation step: no compensation is sent (never
// a division by zero), the burst still runs.
TEST_F(HdrBurstTest, NoCompensationStepSendsNoCompensation) {
    camhal::registerStaticMetadata(2, camhal::MetaBuilder().u8(MTK_SENSOR_INFO_FACING, 1).build());
    auto d = driver();
    d.sensorId = 2;
    ASSERT_EQ(d.negotiate(), 0);
    for (int i = 0; i < d.count(); ++i)
        EXPECT_EQ(appI32(d.frame(i), ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION), -12345) << i;
    EXPECT_TRUE(log.contains("HDR !no static info: MTK_CONTROL_AE_COMPENSATION_STEP"));
    EXPECT_TRUE(log.contains("HDR no usable AE compensation step"));
    d.run();
    EXPECT_EQ(d.completed().size(), 6u);
}

TEST_F(HdrBurstTest, OneFrameAsksForNoDelayedFrames) {
    scriptPlan(1, 4);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    ASSERT_EQ(d.count(), 1);
    EXPECT_EQ(count3A(NS3Av3::E3ACtrl_GetDelayedFrameCount), 0u);
    EXPECT_EQ(d.frame(0).sel.mDummyFrameCount, 0);
    EXPECT_FALSE(d.frame(0).sel.mIMetadataHal.getDummy()->entryFor(KELO_HDR_DUMMY_FRAME).isEmpty());
    EXPECT_TRUE(d.dummyFrames().empty());
    d.run();
}

struct DeclineCase {
    const char* name;
    MINT32 hdrState, mode, evCount;
    bool threeA;
    const char* line;
};

class HdrDeclineTest : public HdrBurstTest, public ::testing::WithParamInterface<DeclineCase> {};

TEST_P(HdrDeclineTest, DeclinedWithItsLine) {
    const DeclineCase& c = GetParam();
    scriptPlan(c.evCount, 0);
    camhal::setHal3AAvailable(-1, c.threeA);
    auto d = driver(c.hdrState, c.mode);
    EXPECT_EQ(d.negotiate(), -22);
    EXPECT_TRUE(log.contains(c.line)) << c.line;
    EXPECT_EQ(camhal::liveHal3AObjects(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HdrDeclineTest,
    ::testing::Values(DeclineCase{"NotSelected", 0, 0x40000, 6, true, "HDR OFF, m_enable=-1, hdrstate=0"},
                      DeclineCase{"No3A", 1, 0, 6, false, "create IHal3A instance failed"},
                      DeclineCase{"ZeroFrames", 1, 0, 0, true, "HDR get capture param fail."},
                      DeclineCase{"NegativeCount", 0, 2, -3, true, "HDR get capture param fail."}),
    [](const ::testing::TestParamInfo<DeclineCase>& i) { return std::string(i.param.name); });

// A later frame without a first one: there is no plan to answer from.
TEST_F(HdrBurstTest, ALaterFrameWithoutAPlanIsDeclined) {
    MultiFrame::Selection sel;
    sel.mRequestIndex = 2;
    sel.mRequestCount = 6;
    sel.mIMetadataApp.setControl(camhal::MetaBuilder().i32(KELO_CONTROL_HDR_STATE, 1).shared());
    EXPECT_EQ(provider->negotiate(sel), -22);
    EXPECT_TRUE(log.contains("HDR request(2) without a plan"));
}

TEST_F(HdrBurstTest, TheEnableSwitchForcesHdr) {
    camhal::setProperty("vendor.debug.camera.hdr.enable", "1");
    auto forced = camhal::ProviderDriver<MultiFrame>::fromRegistry("THIRD_PARTY_HDR").provider();
    camhal::BurstDriver d(forced);
    EXPECT_EQ(d.negotiate(), 0);
    EXPECT_EQ(d.count(), 6);
    d.run();
}

// Gains and shutters reach the block per frame; a 3-frame burst after a
// 6-frame one hands the library zeros in the entries it does not reach.
TEST_F(HdrBurstTest, GainsAndShuttersOfAShorterBurstAfterALongerOne) {
    auto six = driver();
    ASSERT_EQ(six.negotiate(), 0);
    six.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(shot[0].params->hdrGains[i], float(i + 1)) << i;
        EXPECT_FLOAT_EQ(shot[0].params->hdrShutters[i], 10.0f * (i + 1)) << i;
    }
    EXPECT_EQ(shot[0].params->hdrFrameMode, 0);

    kelostandin::reset();
    scriptPlan(3, 1);
    auto three = driver();
    ASSERT_EQ(three.negotiate(), 0);
    ASSERT_EQ(three.count(), 3);
    three.run();
    shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_EQ(shot[0].in2.size(), 3u);
    EXPECT_FLOAT_EQ(shot[0].params->hdrGains[2], 3.0f);
    for (int i = 3; i < 6; ++i) {
        EXPECT_FLOAT_EQ(shot[0].params->hdrGains[i], 0.0f) << i;
        EXPECT_FLOAT_EQ(shot[0].params->hdrShutters[i], 0.0f) << i;
    }
    EXPECT_EQ(shot[0].params->hdrFrameMode, 4);
    EXPECT_EQ(three.completed().size(), 3u);
}

// Faces: the app's rectangles; without them the face window on the two
// devices that need it, nothing elsewhere.
TEST_F(HdrBurstTest, FacesFromTheAppOrTheWindow) {
    {
        auto d = driver();
        d.appControl.update(MTK_STATISTICS_FACE_RECTANGLES, [] {
            IMetadata::IEntry e(MTK_STATISTICS_FACE_RECTANGLES);
            e.push_back(MRect(10, 20, 110, 120));
            return e;
        }());
        ASSERT_EQ(d.negotiate(), 0);
        d.run();
        auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
        ASSERT_EQ(shot.size(), 1u);
        EXPECT_EQ(shot[0].params->faceInfo.faceNum, 1);
        EXPECT_EQ(shot[0].params->faceInfo.rect[0].right, 110);
    }
    camhal::publishFaces(0, 900, {{5, 6, 7, 8, 90, 1}});
    for (const char* model : {"unknown", "QM3503R_ZN"}) {
        kelostandin::reset();
        camhal::setProperty("ro.product.model.qzt", model);
        auto d = driver();
        d.halBase = camhal::MetaBuilder().i64(MTK_P1NODE_FRAME_TIMESTAMP, 1000).build();
        ASSERT_EQ(d.negotiate(), 0);
        d.run();
        auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
        ASSERT_EQ(shot.size(), 1u);
        EXPECT_EQ(shot[0].params->faceInfo.faceNum, std::string(model) == "unknown" ? 0 : 1) << model;
    }
    EXPECT_EQ(camhal::faceQueryCounts().held, 0);
}

// The merge is the library's: the output is the fusion of the frames, not a
// copy of one; with the library failing the first input is delivered.
TEST_F(HdrBurstTest, TheOutputIsTheMergeOrTheFirstInputOnFailure) {
    scriptPlan(3, 0);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    auto out = std::static_pointer_cast<camhal::HostImageBuffer>(d.frame(0).output->image());
    const int y = out->plane(0)[0];
    EXPECT_GT(y, 40);
    EXPECT_LT(y, 110);
    EXPECT_EQ(out->plane(1)[0], 101) << "chroma of the middle frame";

    kelostandin::scriptStatus(Op::ShotStreamProcessV2, STATE_FAIL, 1);
    auto f = driver();
    ASSERT_EQ(f.negotiate(), 0);
    f.run();
    auto out2 = std::static_pointer_cast<camhal::HostImageBuffer>(f.frame(0).output->image());
    EXPECT_EQ(out2->plane(0)[0], 40);
    for (auto& c : f.completed()) EXPECT_EQ(c.second, 0);
}

// The end of every burst tells the 3A once; its object goes with its name.
// Without a 3A then, the requests still complete.
TEST_F(HdrBurstTest, EndOfBurstCommandAndItsThreeA) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    EXPECT_EQ(count3A(0x200), 1u);
    EXPECT_EQ(camhal::hal3ACounts("HDR provider").created, camhal::hal3ACounts("HDR provider").destroyed);
    EXPECT_EQ(camhal::misnamedDestroys(), 0);

    auto e = driver();
    ASSERT_EQ(e.negotiate(), 0);
    camhal::setHal3AAvailable(-1, false);
    e.run();
    EXPECT_TRUE(log.contains("HDR create IHal3A instance failed"));
    EXPECT_EQ(e.completed().size(), 6u);
    EXPECT_EQ(camhal::liveHal3AObjects(), 0);
}

// Abort or uninit in the middle: every collected request is reported, every
// buffer released, no merge runs, and the next burst starts clean.
TEST_F(HdrBurstTest, AbortAndUninitMidBurstThenACleanBurst) {
    {
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        camhal::BurstDriver::RunOptions o;
        o.abortAfter = 2;
        o.abortFrames = {1};
        d.run(o);
        EXPECT_EQ(d.aborted().size(), 3u);
        EXPECT_EQ(d.outstandingBuffers(), 0);
        EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
    }
    {
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        camhal::BurstDriver::RunOptions o;
        o.uninitAfter = 3;
        d.run(o);
        EXPECT_EQ(d.aborted().size(), 4u);
        EXPECT_EQ(d.outstandingBuffers(), 0);
        EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
    }
    auto next = driver();
    ASSERT_EQ(next.negotiate(), 0);
    next.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_EQ(shot[0].in2.size(), 6u);
    for (auto& c : next.completed()) EXPECT_EQ(c.second, 0);
    EXPECT_EQ(next.completed().size(), 6u);
}

// A frame that never arrives: the merge cannot run over all frames, so the
// burst delivers the first input and completes with BAD_VALUE.
TEST_F(HdrBurstTest, AMissingFrameFailsTheBurst) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    camhal::BurstDriver::RunOptions o;
    o.drop = {2};
    d.run(o);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
    ASSERT_EQ(d.completed().size(), 5u);
    for (auto& c : d.completed()) EXPECT_EQ(c.second, android::BAD_VALUE);
    auto out = std::static_pointer_cast<camhal::HostImageBuffer>(d.frame(0).output->image());
    EXPECT_EQ(out->plane(0)[0], 40);
}

// processFrame speaks with the HDR texts: both planes of each record, the
// merge's begin, failure, end and time.
TEST_F(HdrBurstTest, ProcessFrameLinesCarryTheHdrTexts) {
    scriptPlan(3, 0);
    kelostandin::scriptStatus(Op::ShotStreamProcessV2, STATE_FAIL, 1);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    const char* tag = "KeloHDRProvider";
    EXPECT_TRUE(log.contains("[processFrame] HDR  mRequestIndex 2, mRequestCount 3", tag));
    EXPECT_TRUE(log.contains("[processFrame] HDR [IN] index: 1 Full image VA: 0x", tag));
    EXPECT_TRUE(log.contains("HDR [IN] index: 1, inputImage (64 x 48), stride[0]=64, scanline[0]=48, stride[1]=64, "
                             "scanline[1]=24, planeSize[0]=3072, planeSize[1]=1536",
                             tag));
    EXPECT_TRUE(log.contains("HDR [OUT] ouputImage (64 x 48), stride[0]=64", tag));
    EXPECT_EQ(log.count("HDR process algo begin!", tag), 1u);
    EXPECT_EQ(log.count("HDR process algo :shot_stream_process_v2 STATE_FAIL!", tag), 1u);
    EXPECT_EQ(log.count("HDR process algo end!", tag), 1u);
    EXPECT_EQ(log.count("HDR process algo time ", tag), 1u);
    EXPECT_EQ(log.count("shot_stream_process_v2 begin frame", tag), 0u) << "night shot's texts are not HDR's";
}

// The front sensor runs on instance 1.
TEST_F(HdrBurstTest, FrontSensorUsesInstanceOne) {
    auto d = driver();
    d.sensorId = 1;
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_EQ(shot[0].index, 1);
    auto get = kelostandin::calls(Op::GetAlgoParams);
    ASSERT_FALSE(get.empty());
    EXPECT_EQ(get.back().index, 1);
}

}  // namespace
