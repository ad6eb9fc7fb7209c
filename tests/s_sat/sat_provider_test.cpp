// The zoom preview provider's own stages.
#include <NSCam/IGenericContainer.h>
#include <NSCam/StereoSizeProvider.h>
#include <camhal_testing/DumpRoot.h>
#include <camhal_testing/ProviderDriver.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "sat_fixture.h"

namespace sattest {
namespace {

using kelostandin::Op;

// Catches a provider that takes part without the multi-camera mode, or that
// configures the wrong formats, sizes or requirements.
TEST_F(SatTest, NegotiationByModeAndStage) {
    StereoSettingProvider::setStereoFeatureMode(0x1f);
    for (MINT32 stage : {0, 1, 2}) {
        Join::Selection sel;
        sel.mSelStage = stage;
        EXPECT_EQ(sat().negotiate(sel), -22) << "stage " << stage;
        EXPECT_FALSE(sel.mIBufferMain1.getRequired());
    }
    StereoSettingProvider::setStereoFeatureMode(0x20);
    Join::Selection p2;
    p2.mSelStage = 2;
    EXPECT_EQ(sat().negotiate(p2), 0);
    EXPECT_FALSE(p2.mIBufferMain1.getRequired()) << "only the configuration stage configures";

    Join::Selection sel = configure();
    EXPECT_EQ(sel.mCfgMode, 1);
    EXPECT_EQ(sel.mCfgModeReserved, 0);
    EXPECT_EQ(sel.mCfgFlag, 1);
    EXPECT_EQ(sel.mCfgRun, 1);
    for (const BufferSelection* b : {&sel.mIBufferMain1, &sel.mIBufferMain2, &sel.mOBufferFull}) {
        EXPECT_TRUE(b->getRequired());
        EXPECT_EQ(b->getFormats(), std::vector<MINT>{eImgFmt_NV21});
        EXPECT_EQ(b->getSizes(), std::vector<MINT>{eImgSize_Full});
    }
    for (const MetadataSelection* m : {&sel.mIMetadataApp, &sel.mIMetadataHal1, &sel.mIMetadataHal2,
                                       &sel.mIMetadataDynamic1, &sel.mIMetadataDynamic2, &sel.mOMetadataApp,
                                       &sel.mOMetadataHal})
        EXPECT_TRUE(m->getRequired());
    EXPECT_EQ(sat().mSensorIds, (std::vector<MUINT32>{kWide, kUltra}));
    ASSERT_TRUE(sat().mFovaWriter);
    EXPECT_EQ(sat().mFovaWriter->capacity(), 3u);
}

// Catches the YV12 switch or the stereo preview size not reaching the buffers.
TEST_F(SatTest, FormatAndSpecifiedSizeProperties) {
    camhal::setProperty("vendor.debug.tpi.s.fova.yv21", "1");
    camhal::setProperty("vendor.debug.vsdof.fova.specifysize", "1");
    StereoSizeProvider::getInstance()->setPreviewSize(MSize(1440, 1080));
    Join::Selection sel = configure();
    for (const BufferSelection* b : {&sel.mIBufferMain1, &sel.mIBufferMain2, &sel.mOBufferFull}) {
        EXPECT_EQ(b->getFormats(), std::vector<MINT>{eImgFmt_YV12});
        ASSERT_TRUE(b->hasSpecifiedSize());
        EXPECT_EQ(b->getSpecifiedSize(), MSize(1440, 1080));
    }
    StereoSizeProvider::getInstance()->setPreviewSize(MSize(1920, 1080));
}

// Catches a missing initial master record, a capacity that does not drop the
// oldest record, or per-frame records that do not carry the library's master.
TEST_F(SatTest, FovaRecordsInitAndDropOldest) {
    configure(1234);
    sat().init();
    auto reader = IGenericContainerManager::getReader("test", 1234, 1);
    auto recs = reader->query();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].satRecommendMasterCamera, kWide);
    EXPECT_EQ(recs[0].satCurrentMasterCameraId, kWide);
    for (int i = 0; i < 3; ++i) {
        Frame f = frame(FrameParts(), appBase(i == 2 ? 0.8f : 1.5f));
        ASSERT_EQ(process(f), 0);
    }
    recs = reader->query();
    ASSERT_EQ(recs.size(), 3u) << "the fourth record dropped the initial one";
    EXPECT_EQ(recs[0].satCurrentMasterCameraId, kWide);
    EXPECT_EQ(recs[2].satRecommendMasterCamera, kUltra) << "zoom 0.8 is below the wide camera";
    EXPECT_EQ(recs[2].satShiftX, 0);
}

struct StateCase {
    const char* name;
    FrameParts parts;
    bool masterSlave;  // MTK_STEREO_SYNC2A_MASTER_SLAVE in main1's HAL metadata
    MINT32 ms0, ms1;
    MERROR status;
    int copied;  // 1 main1, 2 main2, 0 output untouched
    const char* log;
};

FrameParts parts(bool m1, bool h1, bool m2, bool h2) {
    FrameParts s;
    s.main1 = m1;
    s.hal1 = h1;
    s.main2 = m2;
    s.hal2 = h2;
    return s;
}

class SatStateTest : public SatTest, public ::testing::WithParamInterface<StateCase> {};

// Catches a fallback that copies the wrong camera, succeeds without a usable
// input, or hides missing metadata.
TEST_P(SatStateTest, FailedAlgorithmFallsBackByState) {
    const StateCase& c = GetParam();
    configure();
    kelostandin::scriptStatus(Op::PreviewSatProcess, STATE_FAIL);
    IMetadata hal1 = halBase();
    if (c.masterSlave) {
        IMetadata::IEntry e(MTK_STEREO_SYNC2A_MASTER_SLAVE);
        e.push_back(c.ms0);
        e.push_back(c.ms1);
        hal1.update(MTK_STEREO_SYNC2A_MASTER_SLAVE, e);
    }
    Frame f = frame(c.parts, appBase(), hal1);
    camhal::LogCapture log;
    EXPECT_EQ(process(f), c.status);
    EXPECT_FALSE(sat().mLastProcessOk);
    uint8_t want = c.copied == 1 ? kFill1 : (c.copied == 2 ? kFill2 : kFillOut);
    EXPECT_TRUE(allBytes(*f.out, want)) << c.name;
    if (c.log) {
        EXPECT_TRUE(log.contains(c.log)) << c.log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, SatStateTest,
    ::testing::Values(StateCase{"main1 only", parts(true, true, false, false), false, 0, 0, 0, 1, nullptr},
                      StateCase{"main2 only", parts(false, false, true, true), false, 0, 0, 0, 2, nullptr},
                      StateCase{"both, main1 master", parts(true, true, true, true), true, 0, 1, 0, 1, nullptr},
                      StateCase{"both, main2 master", parts(true, true, true, true), true, 1, 0, 0, 2, nullptr},
                      StateCase{"both, no tag", parts(true, true, true, true), false, 0, 0, -22, 0,
                                "CAN NOT Get Reasonable MTK_STEREO_SYNC2A_MASTER_SLAVE tag"},
                      StateCase{"both, main2 meta missing", parts(true, true, true, false), false, 0, 0,
                                android::UNKNOWN_ERROR, 0, "(MISS_BOTH_META), Abnormal"},
                      StateCase{"main1 without meta", parts(true, false, false, false), false, 0, 0,
                                android::UNKNOWN_ERROR, 0, "(MISS_MAIN1_META)"},
                      StateCase{"main2 without meta", parts(false, false, true, false), false, 0, 0,
                                android::UNKNOWN_ERROR, 0, "(MISS_MAIN2_META)"},
                      StateCase{"no image", parts(false, true, false, true), false, 0, 0, -22, 0, "Exception Case"}),
    [](const ::testing::TestParamInfo<StateCase>& i) { return testName(i.param.name); });

// Catches an algorithm call on an empty input list (no dynamic metadata, so
// no camera takes part): the frame fails and the fallback copies main1.
TEST_F(SatTest, NoAlgorithmInputsCountsAsFailedFrame) {
    configure();
    FrameParts s;
    s.dyn1 = s.dyn2 = false;
    s.main2 = false;
    s.hal2 = false;
    Frame f = frame(s);
    EXPECT_EQ(process(f), 0);
    EXPECT_EQ(kelostandin::callCount(Op::PreviewSatProcess), 0u);
    EXPECT_FALSE(sat().mLastProcessOk);
    EXPECT_TRUE(allBytes(*f.out, kFill1));
}

// Catches the crop choice: the first successful frame carries the input's zoom
// region; every later one the algorithm's rectangle, for main2 alone too.
TEST_F(SatTest, FirstSuccessfulFrameSwitchesTheOutputCrop) {
    configure();
    Frame f1 = frame();
    ASSERT_EQ(process(f1), 0);
    const JoinImageInfo_t& o1 = f1.req->mOBufferFullInfo;
    EXPECT_EQ(o1.mOCropFromInput, 1);
    EXPECT_EQ(o1.mOMasterIndex, 1);
    EXPECT_FLOAT_EQ(o1.mOCropRegion[2], 30.0f);
    EXPECT_EQ(sat().mCoordinate, 1);

    Frame f2 = frame();
    ASSERT_EQ(process(f2), 0);
    const JoinImageInfo_t& o2 = f2.req->mOBufferFullInfo;
    const MINT32* r = satBlock().satOutputCropRect;
    EXPECT_EQ(o2.mOCropFromInput, 0);
    EXPECT_FLOAT_EQ(o2.mOCropRegion[0], static_cast<float>(r[0]));
    EXPECT_FLOAT_EQ(o2.mOCropRegion[2], static_cast<float>(r[2] - r[0] + 1));

    Frame f3 = frame(parts(false, false, true, true));
    ASSERT_EQ(process(f3), 0);
    EXPECT_EQ(f3.req->mOBufferFullInfo.mOMasterIndex, 2);
    EXPECT_EQ(f3.req->mOBufferFullInfo.mOCropFromInput, 0);
}

// Catches a fallback copy that ignores size or format: those take the MDP,
// whose failure is logged without changing the frame's status.
TEST_F(SatTest, FallbackCopyTakesTheMdpForOtherSizesAndFormats) {
    configure();
    kelostandin::scriptStatus(Op::PreviewSatProcess, STATE_FAIL);
    FrameParts s = parts(true, true, false, false);
    s.outSize = MSize(32, 16);
    Frame small = frame(s);
    EXPECT_EQ(process(small), 0);
    auto calls = camhal::mdpCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].streamType, 2);
    EXPECT_EQ(calls[0].dst, MSize(32, 16));
    EXPECT_TRUE(allBytes(*small.out, kFill1)) << "a real scaling copy";

    Frame yv = frame(parts(true, true, false, false));
    yv.out = camhal::allocImage(eImgFmt_YV12, MSize(64, 32));
    yv.req->mOBufferFull = camhal::bufferHandle(yv.out);
    camhal::scriptMdpFailure(1);
    camhal::LogCapture log;
    EXPECT_EQ(process(yv), 0);
    EXPECT_EQ(camhal::mdpCalls().size(), 2u);
    EXPECT_TRUE(log.contains("excuteMDP fail: Cannot perform MDP operation on target1."));
}

// Catches a fallback copy that runs past a plane when strides differ.
TEST_F(SatTest, FallbackCopyWithDifferentStrides) {
    configure();
    kelostandin::scriptStatus(Op::PreviewSatProcess, STATE_FAIL);
    Frame f = frame(parts(true, true, false, false));
    f.main1 = camhal::allocImage(eImgFmt_NV21, MSize(64, 32), 128);
    for (size_t p = 0; p < 2; ++p)
        for (size_t i = 0; i < f.main1->getBufSizeInBytes(p); ++i) f.main1->plane(p)[i] = static_cast<uint8_t>(i % 128);
    f.req->mIBufferMain1 = camhal::bufferHandle(f.main1);
    EXPECT_EQ(process(f), 0);
    EXPECT_TRUE(camhal::mdpCalls().empty());
    for (size_t row = 0; row < 32; ++row)
        EXPECT_EQ(std::memcmp(f.out->plane(0) + row * 64, f.main1->plane(0) + row * 128, 64), 0) << row;
}

// Catches output metadata without the physical ids of the images present.
TEST_F(SatTest, PhysicalIdsOfThePresentImages) {
    configure();
    Frame both = frame();
    ASSERT_EQ(process(both), 0);
    EXPECT_EQ(ints(both.outAppMeta(), MTK_MULTI_CAM_PHYSICAL_IDS), (std::vector<MINT32>{kWide, kUltra}));
    Frame two = frame(parts(false, false, true, true));
    ASSERT_EQ(process(two), 0);
    EXPECT_EQ(ints(two.outAppMeta(), MTK_MULTI_CAM_PHYSICAL_IDS), (std::vector<MINT32>{kUltra}));
}

// Catches face results written past ten faces or five detail groups,
// unclamped scores, wrong landmark pairs, and the crop suppression rule.
TEST_F(SatTest, FaceResultsIntoTheOutput) {
    configure();
    std::vector<camhal::FaceSpec> faces;
    for (int i = 0; i < 12; ++i) faces.push_back({10 * i, 20, 10 * i + 9, 29, i == 0 ? 180 : 50, 100 + i});
    camhal::publishFaces(kUltra, kTs - 1000, faces);
    IMetadata outHal = camhal::MetaBuilder().i32(MTK_HAL_REQUEST_SENSOR_ID, kUltra).build();

    Frame f = frame();
    f.outHal->meta()->update(MTK_HAL_REQUEST_SENSOR_ID, outHal.entryFor(MTK_HAL_REQUEST_SENSOR_ID));
    ASSERT_EQ(process(f), 0);
    IMetadata& out = f.outAppMeta();
    IMetadata::IEntry rects = out.entryFor(MTK_STATISTICS_FACE_RECTANGLES);
    ASSERT_EQ(rects.count(), 10u);
    EXPECT_EQ(rects.itemAt<MRect>(3).p.x, 30);
    EXPECT_EQ(rects.itemAt<MRect>(3).s.w, 39) << "the four numbers are left, top, right, bottom";
    EXPECT_EQ(ints(out, ANDROID_STATISTICS_FACE_IDS).size(), 10u);
    IMetadata::IEntry scores = out.entryFor(ANDROID_STATISTICS_FACE_SCORES);
    ASSERT_EQ(scores.count(), 10u);
    EXPECT_EQ(scores.itemAt<MUINT8>(0), 100);
    EXPECT_EQ(scores.itemAt<MUINT8>(1), 50);
    EXPECT_EQ(ints(out, MTK_FACE_FEATURE_DETAILS).size(), 125u);
    EXPECT_EQ(ints(out, ANDROID_STATISTICS_FACE_LANDMARKS).size(), 30u);

    // A crop starting at (8, 0) suppresses the faces at zoom 1.0 only.
    for (float zoom : {1.0f, 2.0f}) {
        IMetadata app = camhal::MetaBuilder()
                            .f(KELO_CONTROL_ZOOM_RATIO, zoom)
                            .rect(ANDROID_SCALER_CROP_REGION, MRect(8, 0, 100, 100))
                            .build();
        Frame g = frame(FrameParts(), app);
        g.outHal->meta()->update(MTK_HAL_REQUEST_SENSOR_ID, outHal.entryFor(MTK_HAL_REQUEST_SENSOR_ID));
        ASSERT_EQ(process(g), 0);
        EXPECT_EQ(g.outAppMeta().entryFor(ANDROID_STATISTICS_FACE_IDS).count(), zoom == 1.0f ? 0u : 10u) << zoom;
    }
    // Without the key nothing is asked for.
    Frame h = frame();
    ASSERT_EQ(process(h), 0);
    EXPECT_TRUE(h.outAppMeta().entryFor(ANDROID_STATISTICS_FACE_IDS).isEmpty());
}

// Catches landmarks not formed from the eye and mouth corner arrays.
TEST_F(SatTest, LandmarksAreHalfSumsOfCornerArrays) {
    configure();
    MTKFDContainerInfo info;
    std::memset(&info, 0, sizeof(info));
    info.number_of_faces = 1;
    info.sensorId = kWide;
    for (int k = 0; k < MTKFD_FACE_ARRAYS; ++k) info.faceArrays[k][0] = 10 * k + 1;
    auto writer = IFDContainer::createInstance("test", IFDContainer::eFDContainer_Opt_Write);
    writer->add(kTs, info);
    Frame f = frame();
    f.outHal->meta()->update(MTK_HAL_REQUEST_SENSOR_ID,
                             camhal::MetaBuilder().i32(MTK_HAL_REQUEST_SENSOR_ID, kWide).build().entryFor(
                                 MTK_HAL_REQUEST_SENSOR_ID));
    ASSERT_EQ(process(f), 0);
    auto lm = ints(f.outAppMeta(), ANDROID_STATISTICS_FACE_LANDMARKS);
    ASSERT_EQ(lm.size(), 6u);
    EXPECT_EQ(lm[0], (1 + 21) >> 1);
    EXPECT_EQ(lm[4], (101 + 121) >> 1);
    auto det = ints(f.outAppMeta(), MTK_FACE_FEATURE_DETAILS);
    ASSERT_EQ(det.size(), 25u);
    EXPECT_EQ(det[0], 241);
    EXPECT_EQ(det[1], 231);
    EXPECT_EQ(det[10], 101);
}

// Catches an uninit that leaves zoom inputs behind or clears past them.
TEST_F(SatTest, UninitReleasesAndClearsTheZoomInputs) {
    satBlock().zoomMainSensorId = 5;
    satBlock().zoomParamA = 7;
    satBlock().previewZoomRatio = 2.5f;
    sat().uninit();
    EXPECT_EQ(kelostandin::callCount(Op::SatRelease), 1u);
    EXPECT_EQ(satBlock().zoomMainSensorId, 0);
    EXPECT_EQ(satBlock().zoomParamA, 0);
    EXPECT_EQ(satBlock().satCamParams[1].cameraID, 0);
    EXPECT_FLOAT_EQ(satBlock().previewZoomRatio, 2.5f);
}

// Catches dumps missing their files, or a dump switch that changes a frame's
// status.
TEST_F(SatTest, DumpsNameTheirFilesAndKeepTheStatus) {
    char tmpl[] = "/tmp/satdumpXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    camhal::setDumpRoot(tmpl);
    camhal::setProperty("vendor.debug.vsdof.fova.dumpbuffer", "1");
    configure();
    Frame f = frame();
    EXPECT_EQ(process(f), 0);
    std::vector<std::string> names;
    DIR* d = opendir(tmpl);
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    EXPECT_EQ(names.size(), 3u);
    for (const char* n : {"Ori_Main1", "Ori_Main2", "Output"}) {
        bool found = false;
        for (const auto& s : names) found = found || s.find(n) != std::string::npos;
        EXPECT_TRUE(found) << n;
    }
    Frame bad = frame(parts(true, false, false, false));
    camhal::LogCapture log;
    kelostandin::scriptStatus(Op::PreviewSatProcess, STATE_OK);
    EXPECT_EQ(process(bad), 0) << "dumping does not turn a frame into a failure";
    EXPECT_TRUE(log.contains("DumpBuffer Exception Case (4)"));
    for (const auto& s : names) unlink((std::string(tmpl) + "/" + s).c_str());
    rmdir(tmpl);
    camhal::setDumpRoot("");
}

// Catches a refused request touching anything: no output means -22 at once.
TEST_F(SatTest, RequestWithoutOutputIsRefused) {
    configure();
    Frame f = frame();
    f.req->mOMetadataHal = nullptr;
    size_t before = kelostandin::callCount(Op::GetSatParams);
    EXPECT_EQ(process(f), -22);
    EXPECT_EQ(kelostandin::callCount(Op::GetSatParams), before);
    EXPECT_TRUE(allBytes(*f.out, kFillOut));
    Frame g = frame();
    std::static_pointer_cast<camhal::TestBufferHandle>(g.req->mOBufferFull)->setFailAcquire(true);
    EXPECT_EQ(process(g), -22);
}

// Catches a provider registered under another name, kind position or bit.
TEST_F(SatTest, RegisteredThirdAmongJoinProviders) {
    const auto& providers = PluginRegistry<Join>::getProviders();
    ASSERT_GE(providers.size(), 3u);
    auto p = providers[2]();
    EXPECT_STREQ(p->property().mName, "KELO_SAT_PREVIEW");
    EXPECT_EQ(p->property().mFeatures, 1ull << 52);
    EXPECT_STREQ(providers[1]()->property().mName, "KeloDualS_Plugin");
    camhal::ProviderDriver<Join> drv(p);
    Join::Selection sel;
    EXPECT_EQ(drv.negotiate(sel), 0);
    drv.init();
    Frame f = frame();
    EXPECT_EQ(drv.process(f.req), 0);
    drv.uninit();
}

}  // namespace
}  // namespace sattest

namespace sattest {
namespace {

// Catches a reference merge that does not follow the zoom: below the wide
// camera's ratio the ultra-wide is the master and its picture is the output;
// above it the wide one, with the crop of its role slot.
TEST_F(SatTest, ReferenceMergeFollowsTheMasterCamera) {
    configure();
    satBlock().previewZoomRects[1] = __tagKeloRect{1000, 750, 2999, 2249};  // the wide's central half
    Frame wide = frame(FrameParts(), appBase(1.5f));
    ASSERT_EQ(process(wide), 0);
    EXPECT_EQ(satBlock().satCurrentMasterCameraId, kWide);
    EXPECT_TRUE(allBytes(*wide.out, kFill1));
    const MINT32* r = satBlock().satOutputCropRect;
    EXPECT_EQ(r[0], 16);
    EXPECT_EQ(r[1], 8);
    EXPECT_EQ(r[2], 47);
    EXPECT_EQ(r[3], 23);

    Frame ultra = frame(FrameParts(), appBase(0.8f));
    ASSERT_EQ(process(ultra), 0);
    EXPECT_EQ(satBlock().satRecommendMasterCamera, kUltra);
    EXPECT_TRUE(allBytes(*ultra.out, kFill2));
}

}  // namespace
}  // namespace sattest

namespace sattest {
namespace {

// Catches a specified size that does not become the selection's maximum
// output size (which the configuration's last line reports).
TEST_F(SatTest, SpecifiedSizeIsTheSelectionsMaximumOutput) {
    camhal::setProperty("vendor.debug.vsdof.fova.specifysize", "1");
    StereoSizeProvider::getInstance()->setPreviewSize(MSize(1440, 1080));
    camhal::LogCapture log;
    Join::Selection sel = configure();
    EXPECT_EQ(sel.mMaxOutputSize, MSize(1440, 1080));
    EXPECT_TRUE(log.contains("S_SAT max out size(1440x1080)"));
    StereoSizeProvider::getInstance()->setPreviewSize(MSize(1920, 1080));

    camhal::setProperty("vendor.debug.vsdof.fova.specifysize", "0");
    provider.reset();
    Join::Selection full = configure();
    EXPECT_EQ(full.mMaxOutputSize, MSize(1920, 1080)) << "without the switch the HAL's size stays";
}

}  // namespace
}  // namespace sattest

namespace sattest {
namespace {

// Catches lines named after the helper that writes them rather than the
// operation they belong to (the frame's fallback and crop choice, the faces
// of the translation).
TEST_F(SatTest, HelperLinesNameTheirOperation) {
    configure();
    camhal::publishFaces(kUltra, kTs - 1000, {{1, 2, 3, 4, 90, 7}});
    camhal::LogCapture log;
    Frame ok1 = frame();
    ASSERT_EQ(process(ok1), 0);
    Frame ok2 = frame();
    ASSERT_EQ(process(ok2), 0);
    EXPECT_TRUE(log.contains("[process] mCoordinate :1", "MtkCam/Plugin_S_SAT"));
    EXPECT_TRUE(log.contains("[updateParameters] fdChunk FD num:1, MAX_FACES: 10", "MtkCam/Plugin_S_SAT"));

    kelostandin::scriptStatus(Op::PreviewSatProcess, STATE_FAIL);
    Frame miss = frame(parts(true, true, true, false));
    EXPECT_EQ(process(miss), android::UNKNOWN_ERROR);
    EXPECT_TRUE(log.contains("[process] Missing  Metadata of corresponding input (MISS_BOTH_META), Abnormal",
                             "MtkCam/Plugin_S_SAT"));
}

}  // namespace
}  // namespace sattest
