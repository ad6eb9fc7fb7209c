// The low-light HDR provider through whole bursts as the HAL drives them,
// under the ledger. Catches a burst length past 7, a batch on any frame but 6
// (or a short burst delivered as merged), a frame's exposure record that is
// not its own EV's or is lost between negotiate and the translation, a short
// read-back trusted, raw formats or records of the wrong kind, frame 0's
// fields from the wrong sources, 3A or ISP objects left alive or misnamed,
// and abort / uninit mid-burst leaking buffers or requests.
#include <NS3Av3/IHal3A.h>
#include <NS3Av3/IHalISP.h>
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

#include "llhdr/KeloLLHDRImp.h"
#include "llhdr/LLHdrTestSupport.h"
#include "support/Ledger.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using kelostandin::Op;
using NS3Av3::CaptureParam_T;

namespace {

const std::vector<float> kEvs = {0.f, -1.5f, 1.f, -2.f, 2.f, -3.f, 0.0005f, 3.f, 4.f};

class LLHdrBurstTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelostandin::reset();
        kelostandin::setRecordBlocks(true);
        camhal::resetHal3A();
        camhal::clearProperties();
        camhal::registerStaticMetadata(0, camhal::MetaBuilder()
                                              .u8(MTK_SENSOR_INFO_FACING, 1)
                                              .u8(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, 2)
                                              .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "wide")
                                              .text(KELO_CAMERA_COMPOSITION, "back_main")
                                              .build());
        scriptPlan(7);
        provider = camhal::ProviderDriver<MultiFrame>::fromRegistry("THIRD_PARTY_LLHDR").provider();
        ASSERT_TRUE(provider);
    }
    void TearDown() override {
        provider.reset();
        camhal::resetHal3A();
        camhal::clearStaticMetadata();
        camhal::clearProperties();
        kelostandin::reset();
    }

    static void scriptPlan(MINT32 evCount) { llhdrtest::scriptPlan(evCount, kEvs, &sMode); }

    camhal::BurstDriver driver(MINT32 mode = 0x40000) {
        camhal::BurstDriver d(provider);
        d.appControl = camhal::MetaBuilder()
                           .i32(KELO_CONTROL_CURRENTMODE, mode)
                           .i32(ANDROID_JPEG_ORIENTATION, 90)
                           .build();
        d.fillInput = [](int i, camhal::HostImageBuffer& img) {
            auto* p = reinterpret_cast<uint16_t*>(img.plane(0));
            for (size_t k = 0; k < img.getBufSizeInBytes(0) / 2; ++k) p[k] = static_cast<uint16_t>(100 * (i + 1));
        };
        d.halBase = camhal::MetaBuilder()
                        .i32(KELO_AWB_R_GAIN, 2048)
                        .i32(KELO_AWB_G_GAIN, 1024)
                        .i32(KELO_AWB_B_GAIN, 1536)
                        .rect(MTK_FEATURE_FACE_RECTANGLES, MRect(10, 20, 110, 120))
                        .build();
        d.dynamicBase = camhal::MetaBuilder()
                            .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 4096)
                            .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 8192)
                            .i32(MTK_3A_FEATURE_ADRC_GAIN, 1500)
                            .i64(ANDROID_SENSOR_EXPOSURE_TIME, 66666666)
                            .build();
        return d;
    }

    static CaptureParam_T sentRecord(const camhal::BurstDriver::Frame& f) {
        CaptureParam_T r{};
        auto add = f.sel.mIMetadataHal.getAddtional();
        if (!add) return r;
        IMetadata::IEntry e = add->entryFor(KELO_CAPTURE_PARAM);
        if (e.isEmpty()) return r;
        IMetadata::Memory m = e.itemAt<IMetadata::Memory>(0);
        EXPECT_EQ(m.size(), 36u);
        std::memcpy(&r, m.array(), std::min<size_t>(m.size(), sizeof(r)));
        return r;
    }

    std::shared_ptr<PipelinePlugin<MultiFrame>::IProvider> provider;
    camhal::LogCapture log;
    static MINT32 sMode;
};
MINT32 LLHdrBurstTest::sMode = 0;

TEST_F(LLHdrBurstTest, PropertyRecord) {
    const MultiFrame::Property& p = provider->property();
    EXPECT_STREQ(p.mName, "THIRD_PARTY_LLHDR");
    EXPECT_EQ(p.mFeatures, 0x8000000000000ull);
    EXPECT_EQ(p.mField16, 7);
    EXPECT_EQ(p.mField28, 7);
    EXPECT_EQ(p.mField29, 1);
    EXPECT_EQ(p.mField30, 255);
}

// Seven frames (a reply of 9 is cut): one batch over frames 0 to 6 on frame
// 6, every request completes once with 0.
TEST_F(LLHdrBurstTest, SevenFramesOneBatchOnFrameSix) {
    for (MINT32 reply : {7, 9}) {
        SCOPED_TRACE(reply);
        camhal::resetHal3A();
        kelostandin::reset();
        scriptPlan(reply);
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        EXPECT_EQ(sMode, 2) << "low-light HDR asks for EV mode 2";
        ASSERT_EQ(d.count(), 7);
        d.init();
        for (int i = 0; i < 7; ++i) {
            d.process(i);
            EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), i == 6 ? 1u : 0u) << i;
        }
        d.uninit();
        auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
        ASSERT_EQ(shot.size(), 1u);
        EXPECT_EQ(shot[0].value, 101);
        ASSERT_EQ(shot[0].in2.size(), 7u);
        for (const auto& r : shot[0].in2) {
            EXPECT_EQ(r.format, 9);
            EXPECT_EQ(r.fd[1], 0) << "raw records carry plane 0 only";
        }
        EXPECT_EQ(shot[0].out2.at(0).format, 9);
        ASSERT_EQ(d.completed().size(), 7u);
        for (auto& c : d.completed()) EXPECT_EQ(c.second, 0);
        EXPECT_EQ(d.outstandingBuffers(), 0);
        // The output carries the sensor's colour order.
        auto out = d.frame(0).output->image();
        EXPECT_NE(out->getColorArrange(), 0);
    }
}

// A plan of 5 frames never reaches the batch: no merge, the first input in
// the output, and every request still completes (not as a success).
TEST_F(LLHdrBurstTest, FewerThanSevenFramesAreNotMergedAndNotReportedAsSuccess) {
    scriptPlan(5);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    ASSERT_EQ(d.count(), 5);
    d.run();
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
    ASSERT_EQ(d.completed().size(), 5u);
    for (auto& c : d.completed()) EXPECT_EQ(c.second, android::BAD_VALUE);
    auto out = std::static_pointer_cast<camhal::HostImageBuffer>(d.frame(0).output->image());
    EXPECT_EQ(reinterpret_cast<uint16_t*>(out->plane(0))[0], 100) << "the first input";
    EXPECT_EQ(d.outstandingBuffers(), 0);
}

// Each frame's record is the current exposure with its own EV's capture
// values; the HAL carries it into the frame's input HAL metadata, and frame 6's
// comes back as the block's short exposure.
TEST_F(LLHdrBurstTest, EachFramesRecordIsAttachedMergedAndReadBack) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    std::vector<MINT64> args;
    for (const auto& c : camhal::hal3ACalls())
        if (c.cmd == NS3Av3::E3ACtrl_GetEvCapture) args.push_back(static_cast<MINT64>(c.arg1));
    EXPECT_EQ(args, (std::vector<MINT64>{0, -1500, 1000, -2000, 2000, -3000, 0}));
    for (int i = 0; i < 7; ++i) {
        CaptureParam_T r = sentRecord(d.frame(i));
        EXPECT_EQ(r.u4Eposuretime, static_cast<MUINT32>(40000 + args[size_t(i)])) << i;
        EXPECT_EQ(r.u4AfeGain, 2048u);
        EXPECT_EQ(r.u4IspGain, 6144u);
        EXPECT_EQ(r.u4RealISO, 400u) << "the current exposure's other fields";
        EXPECT_EQ(r.i4LightValue_x10, 55);
        // The HAL's merge: the frame's own record in its input HAL metadata.
        IMetadata::Memory back = d.frame(i).hal->meta()->entryFor(KELO_CAPTURE_PARAM).itemAt<IMetadata::Memory>(0);
        ASSERT_EQ(back.size(), 36u);
        EXPECT_EQ(std::memcmp(back.array(), &r, 36), 0) << i;
    }
    d.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    ASSERT_TRUE(shot[0].params);
    EXPECT_FLOAT_EQ(shot[0].params->expoTimeShort, 40.0f) << "frame 6: EV 0.0005 sent as 0";
    EXPECT_FLOAT_EQ(shot[0].params->sensorGainShort, 2.0f);
    EXPECT_FLOAT_EQ(shot[0].params->ispGainShort, 1.5f);
}

// A read-back entry shorter than the record is not trusted: zeros and a line.
TEST_F(LLHdrBurstTest, AShortReadBackGivesZeros) {
    auto d = driver();
    d.editHal = [](int i, IMetadata& hal) {
        if (i != 6) return;
        unsigned char shortRecord[20] = {1, 2, 3};
        hal.update(KELO_CAPTURE_PARAM, camhal::MetaBuilder().memory(KELO_CAPTURE_PARAM, shortRecord, 20)
                                           .get()
                                           .entryFor(KELO_CAPTURE_PARAM));
    };
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_FLOAT_EQ(shot[0].params->expoTimeShort, 0.0f);
    EXPECT_FLOAT_EQ(shot[0].params->sensorGainShort, 0.0f);
    EXPECT_TRUE(log.contains("KELO_CAPTURE_PARAM holds 20 bytes, 36 needed"));
}

// The raw formats and the member's HAL instructions.
TEST_F(LLHdrBurstTest, RawFormatsAndInstructions) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    EXPECT_EQ(d.frame(0).sel.mIBufferFull.getFormats(), std::vector<MINT>{0x2213});
    EXPECT_EQ(d.frame(0).sel.mOBufferFull.getFormats(), std::vector<MINT>{0x2213});
    EXPECT_FALSE(d.frame(1).sel.mOBufferFull.getRequired());
    for (int i = 0; i < 7; ++i) {
        const auto& f = d.frame(i);
        auto hal = f.sel.mIMetadataHal.getAddtional();
        auto app = f.sel.mIMetadataApp.getAddtional();
        ASSERT_TRUE(hal && app);
        EXPECT_EQ(f.sel.mField372, 1);
        EXPECT_EQ(hal->entryFor(HAL_PRIVATE_IMAGE_FORMAT).itemAt<MINT32>(0), 0x2213);
        EXPECT_EQ(hal->entryFor(MTK_KELO_RAW_CAPTURE_TYPE).itemAt<MINT32>(0), 2);
        EXPECT_EQ(hal->entryFor(KELO_NOT_LAST_FRAME).itemAt<MUINT8>(0), i < 6 ? 1 : 0);
        EXPECT_EQ(app->entryFor(ANDROID_CONTROL_SCENE_MODE).itemAt<MUINT8>(0), 18);
        EXPECT_TRUE(app->entryFor(ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION).isEmpty());
        EXPECT_TRUE(hal->entryFor(MTK_KELO_SUPER_NIGHT_ON).isEmpty());
    }
    d.run();
}

// processFrame speaks with the low-light HDR texts; the batch keeps the
// frame's lines with the member's word.
TEST_F(LLHdrBurstTest, ProcessFrameLinesCarryTheLowLightHdrTexts) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    const char* tag = "KeloLLHDRProvider";
    EXPECT_TRUE(log.contains("[processFrame] LLHDR  mRequestIndex 6, mRequestCount 7", tag));
    EXPECT_TRUE(log.contains("LLHDR [IN] index: 3 Full image VA: ", tag));
    EXPECT_TRUE(log.contains("LLHDR [IN] index: 3, inputImage (64 x 48), stride=128, scanline=48, planeSize[0]=6144", tag));
    EXPECT_TRUE(log.contains("LLHDR [OUT] ouputImage (64 x 48), stride=128", tag));
    EXPECT_TRUE(log.contains("LLHDR process collected frame(7/7) shotRawProcess", tag));
    EXPECT_TRUE(log.contains("LLHDR shot_stream_process_v2 end! frame(7/7)", tag));
    EXPECT_EQ(log.count("LLHDR shotRawProcess index:", tag), 7u);
    EXPECT_TRUE(log.contains("LLHDR process end!", tag));
}

// Frame 0's fields: shot mode, the sensor's facts, the plan's black level and
// shading, the HAL's faces and AWB, the dynamic metadata's gains (and the
// defaults without dynamic metadata).
TEST_F(LLHdrBurstTest, FrameZeroFieldsFromTheirSources) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    const CameraAlgoParams& p = *shot[0].params;
    EXPECT_EQ(p.shotMode, 0x40000);
    EXPECT_EQ(p.multiFrameCount, 7);
    EXPECT_EQ(p.bayerFilter, 2);
    EXPECT_EQ(p.blackLevel[0], 64);
    EXPECT_EQ(p.blackLevel[3], 67);
    EXPECT_EQ(p.cameraId, 0);
    EXPECT_EQ(p.cameraFacingShot, 1);
    EXPECT_EQ(std::memcmp(p.cameraTypeShot, "wide\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
    EXPECT_STREQ(p.cameraCompositionShot, "back_main");
    EXPECT_EQ(p.jpegOrientation, 90);
    EXPECT_EQ(p.faceInfo.faceNum, 1);
    EXPECT_EQ(p.faceInfo.rect[0].right, 110);
    EXPECT_FLOAT_EQ(p.awbRGainNorm, 2.0f);
    EXPECT_FLOAT_EQ(p.awbBGainNorm, 1.5f);
    EXPECT_FLOAT_EQ(p.awbGGainNorm, 1.0f);
    EXPECT_FLOAT_EQ(p.sensorGain, 4.0f);
    EXPECT_FLOAT_EQ(p.ispGain, 2.0f);
    EXPECT_FLOAT_EQ(p.adrcGain, 1.5f);
    EXPECT_NEAR(p.exposureTime, 66.67f, 0.01f);
    EXPECT_EQ(p.exposureTimeMs, 66);
    EXPECT_FLOAT_EQ(p.luxIndex, 0.0f) << "a missing entry of present dynamic metadata reads 0, as for night shot";
    EXPECT_EQ(p.remosaicShot, 1);
    float gain;
    std::memcpy(&gain, p.shadingGainTable + 4 * (4 * (2 * 17 + 3) + 1), 4);  // [2][3][1]
    EXPECT_FLOAT_EQ(gain, 1.0f + 0.01f * float(2 * 17 + 3));
}

TEST_F(LLHdrBurstTest, FrameZeroDefaultsWithoutDynamicMetadata) {
    auto d = driver();
    d.dynamicBase = IMetadata();
    d.editDynamic = nullptr;
    d.withMetadataHandles = true;
    ASSERT_EQ(d.negotiate(), 0);
    // No dynamic handle at all for frame 0.
    d.frame(0).request->mIMetadataDynamic = nullptr;
    d.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    const CameraAlgoParams& p = *shot[0].params;
    EXPECT_FLOAT_EQ(p.sensorGain, 1.0f);
    EXPECT_FLOAT_EQ(p.ispGain, 1.0f);
    EXPECT_FLOAT_EQ(p.adrcGain, 1.0f);
    EXPECT_FLOAT_EQ(p.luxIndex, 100.0f);
    EXPECT_FLOAT_EQ(p.expIndex, 0.0f);
    EXPECT_FLOAT_EQ(p.exposureTime, 33.0f);
    EXPECT_EQ(p.exposureTimeMs, 33);
}

TEST_F(LLHdrBurstTest, AZeroGreenGainGivesZeroAwbNotADivision) {
    auto d = driver();
    d.halBase = camhal::MetaBuilder().i32(KELO_AWB_R_GAIN, 2048).i32(KELO_AWB_G_GAIN, 0).build();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_FLOAT_EQ(shot[0].params->awbRGainNorm, 0.0f);
    EXPECT_FLOAT_EQ(shot[0].params->awbGGainNorm, 0.0f);
    EXPECT_TRUE(log.contains("LLHDR AWB green gain is 0"));
}

// Selection and the plan's objects: the night-shot bits do not select it; a
// missing ISP or 3A declines the capture; every object goes with its name.
TEST_F(LLHdrBurstTest, SelectionAndPlanFailures) {
    EXPECT_EQ(driver(0x8080000).negotiate(), -22);
    EXPECT_TRUE(log.contains("LLHDR No need to execute LLHDR"));

    auto ok = driver();
    ASSERT_EQ(ok.negotiate(), 0);
    EXPECT_EQ(camhal::halISPCounts("SNS provider").created, 1);
    EXPECT_EQ(camhal::halISPCounts("SNS provider").destroyed, 1);
    EXPECT_EQ(camhal::hal3ACounts("LLHDR provider").created, 1);
    EXPECT_EQ(camhal::hal3ACounts("LLHDR provider").destroyed, 1);
    ok.run();

    camhal::setHalISPAvailable(-1, false);
    EXPECT_EQ(driver().negotiate(), -22);
    EXPECT_TRUE(log.contains("LLHDR create pHalISP instance failed"));
    EXPECT_TRUE(log.contains("LLHDR get capture param fail."));
    camhal::setHalISPAvailable(-1, true);
    camhal::setHal3AAvailable(-1, false);
    EXPECT_EQ(driver().negotiate(), -22);
    EXPECT_TRUE(log.contains("LLHDR create IHal3A instance failed"));
    EXPECT_EQ(camhal::liveHal3AObjects(), 0);
    EXPECT_EQ(camhal::liveHalISPObjects(), 0);
    EXPECT_EQ(camhal::misnamedDestroys(), 0);
}

// Without control metadata the frames run without the extra settings.
TEST_F(LLHdrBurstTest, NoControlMetadataRunsWithoutTheSettings) {
    camhal::setProperty("vendor.debug.camera.llhdr.enable", "1");
    auto forced = camhal::ProviderDriver<MultiFrame>::fromRegistry("THIRD_PARTY_LLHDR").provider();
    camhal::BurstDriver d(forced);
    d.controlMissing = true;
    ASSERT_EQ(d.negotiate(), 0) << "the 33-byte switch name is read whole";
    ASSERT_EQ(d.count(), 7);
    EXPECT_FALSE(d.frame(0).sel.mIMetadataHal.getAddtional());
    EXPECT_TRUE(log.contains("LLHDR sel.mIMetadataApp.getControl() == NULL!"));
    d.run();
    EXPECT_EQ(d.completed().size(), 7u);
}

// Abort or uninit in the middle: every collected request reported, every
// buffer released, no batch, and the next burst starts clean.
TEST_F(LLHdrBurstTest, AbortAndUninitMidBurstThenACleanBurst) {
    {
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        camhal::BurstDriver::RunOptions o;
        o.abortAfter = 3;
        o.abortFrames = {0};
        d.run(o);
        EXPECT_EQ(d.aborted().size(), 4u);
        EXPECT_EQ(d.outstandingBuffers(), 0);
    }
    {
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        camhal::BurstDriver::RunOptions o;
        o.uninitAfter = 5;
        d.run(o);
        EXPECT_EQ(d.aborted().size(), 6u);
        EXPECT_EQ(d.outstandingBuffers(), 0);
    }
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
    auto next = driver();
    ASSERT_EQ(next.negotiate(), 0);
    next.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_EQ(shot[0].in2.size(), 7u);
    ASSERT_EQ(next.completed().size(), 7u);
    for (auto& c : next.completed()) EXPECT_EQ(c.second, 0);
}

}  // namespace
