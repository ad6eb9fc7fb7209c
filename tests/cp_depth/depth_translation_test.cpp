// What the depth writes into the library's block, as the algorithm saw it at
// the call: app controls, the logical device's static characteristics, faces
// and the AF region with the zoom correction, the AE region as corners, the
// gains with the tags' own scales, the exposure, DOF level, AF state and the
// mode type. Catches a misplaced or unwritten field, a correction applied at
// 1x or not at 2x, more than ten faces, an AF region from the wrong items, an
// AE region taken as origin and size, a gain in the wrong unit, a text run
// past its bytes, and an entry read past its items.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cp_depth/TPDepthParams.h"
#include "depth_fixture.h"
#include "support/BlockPattern.h"

namespace depthtest {
namespace {

// The rectangles go in as the tag holds them, with the right and bottom corners in the place of
// the size: MRect(MPoint(10, 20), MSize(30, 40)) means left 10, top 20, right 30, bottom 40. Mode
// 0x20 goes along with them.
IMetadata faces(std::initializer_list<MRect> rects) {
    return camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x20).add<MRect>(MTK_STATISTICS_FACE_RECTANGLES, rects).build();
}

// The correction pulls each coordinate towards the centre of the active array, here 4000 / 2 =
// 2000 and 3000 / 2 = 1500. At 2x, left 1000 becomes 2000 + (1000 - 2000) / 2 = 1500 and top 1000
// becomes 1500 + (1000 - 1500) / 2 = 1250. Right and bottom go the same way, 1400 to 1700 and
// 1450. The 1x row has to come out as it went in.
TEST_F(DepthTest, FacesAndAfRegionTakeTheZoomCorrectionAbove1x) {
    struct Row {
        float ratio;
        __tagKeloRect face, af;
    } rows[] = {
        {2.0f, {1500, 1250, 1700, 1450}, {1500, 1250, 1600, 1350}},
        {1.0f, {1000, 1000, 1400, 1400}, {1000, 1000, 1200, 1200}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ratio);
        kelostandin::reset();
        // The ratio and the array size are inputs that the depth reads from the library's own
        // block, not from metadata, so they must be in place before the capture.
        support::libraryBlock(0)->platformZoomRatio = row.ratio;
        support::libraryBlock(0)->activeArraySize[0] = 4000;
        support::libraryBlock(0)->activeArraySize[1] = 3000;
        // The entry is a leading value, the number of regions, then five items per region, of
        // which the first four are left, top, right and bottom.
        IMetadata dyn = camhal::MetaBuilder().add<MINT32>(MTK_3A_FEATURE_AF_ROI, {0, 1, 1000, 1000, 1200, 1200, 1}).build();
        DepthFrame f = depthFrame(faces({MRect(MPoint(1000, 1000), MSize(1400, 1400))}), &dyn);
        EXPECT_EQ(capture(f), 0);
        auto b = lastBlock();
        ASSERT_TRUE(b);
        EXPECT_EQ(b->faceInfo.faceNum, 1);
        const __tagKeloRect& r = b->faceInfo.rect[0];
        // Comparing all four edges as one vector of ints makes a failure print the whole rectangle
        // instead of a single edge.
        EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
                  std::vector<int>({row.face.left, row.face.top, row.face.right, row.face.bottom}));
        EXPECT_EQ(std::vector<int>({b->afRoi.left, b->afRoi.top, b->afRoi.right, b->afRoi.bottom}),
                  std::vector<int>({row.af.left, row.af.top, row.af.right, row.af.bottom}));
    }
}

// Face i has the corners (i, i, i + 10, i + 10), so every kept slot can be told from its
// neighbours: slot 9 must end at right 19, and the face at index 10 must show up nowhere.
TEST_F(DepthTest, AtMostTenFacesAndNoneWithoutTheEntry) {
    std::vector<MRect> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back(MRect(MPoint(i, i), MSize(i + 10, i + 10)));
    IMetadata app = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x20).build();
    // The entry is filled in a loop because the helper above takes a braced list, which cannot be
    // built from a vector.
    IMetadata::IEntry e(MTK_STATISTICS_FACE_RECTANGLES);
    for (const MRect& r : eleven) e.push_back(r);
    app.update(MTK_STATISTICS_FACE_RECTANGLES, e);
    camhal::LogCapture log;
    DepthFrame f = depthFrame(app);
    EXPECT_EQ(capture(f), 0);
    // The total is the size of the entry, 11, even though only ten faces are kept; the limit shows
    // in the lines per face and in faceNum.
    EXPECT_TRUE(log.contains("totalFaceRects : 11"));
    // Each face's line carries the face count so far, not the entry's.
    EXPECT_TRUE(log.contains("Rect[0]: (xmin, ymin, xmax, ymax) => (0, 0, 10, 10), totalnum: 1 platformZoomRatio"));
    EXPECT_TRUE(log.contains("Rect[9]: (xmin, ymin, xmax, ymax) => (9, 9, 19, 19), totalnum: 10 platformZoomRatio"));
    EXPECT_FALSE(log.contains("totalnum: 11"));
    EXPECT_EQ(lastBlock()->faceInfo.faceNum, 10);
    EXPECT_EQ(lastBlock()->faceInfo.rect[9].right, 19);

    // There is no reset between the two requests, so the ten faces just written are what a missing
    // clear would leave behind. Both the count and the first rectangle are checked, since zeroing
    // faceNum alone would keep old corners in the record.
    DepthFrame g = depthFrame(depthApp());
    EXPECT_EQ(capture(g), 0);
    EXPECT_EQ(lastBlock()->faceInfo.faceNum, 0) << "the face record starts empty on every request";
    EXPECT_EQ(lastBlock()->faceInfo.rect[0].right, 0);
}

// In the log line, vs is the index where the chosen region starts: 2 for one region, and 2 + 5 = 7
// for two, which skips the first region's five items. Any other count must give the all-zero
// default. The short entry has nine items, so indexes 7 and 8 give 50 and 60, while 9 and 10 lie
// past its end and must read as 0.
TEST_F(DepthTest, AfRegionComesFromTheLastOfOneOrTwoRegions) {
    struct Row {
        const char* name;
        std::vector<MINT32> items;  // empty: no entry
        __tagKeloRect want;
        const char* line;
    } rows[] = {
        {"one region", {3, 1, 10, 20, 30, 40, 1}, {10, 20, 30, 40}, "af roi, info:[t:3, n:1, vs:2, tlx:10, tly:20, brx:30, bry:40]"},
        {"two regions", {3, 2, 1, 2, 3, 4, 1, 50, 60, 70, 80, 1}, {50, 60, 70, 80}, "vs:7, tlx:50"},
        {"three regions", {3, 3, 1, 2, 3, 4, 1, 5, 6, 7, 8, 1, 9, 9, 9, 9, 1}, {0, 0, 0, 0}, "invalid afROINum:3, and set as default"},
        {"absent", {}, {0, 0, 0, 0}, "failed to get metadata, tag:0x80060001(MTK_3A_FEATURE_AF_ROI), and set as default value:(0, 0, 0, 0)"},
        {"short entry", {3, 2, 1, 2, 3, 4, 1, 50, 60}, {50, 60, 0, 0}, "vs:7, tlx:50, tly:60, brx:0, bry:0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kelostandin::reset();
        IMetadata dyn;
        // For the absent row the tag is left out altogether instead of being added with no items,
        // because the row expects the log line for a tag that was not found.
        if (!row.items.empty()) {
            IMetadata::IEntry e(MTK_3A_FEATURE_AF_ROI);
            for (MINT32 v : row.items) e.push_back(v);
            dyn.update(MTK_3A_FEATURE_AF_ROI, e);
        }
        camhal::LogCapture log;
        DepthFrame f = depthFrame(depthApp(), &dyn);
        EXPECT_EQ(capture(f), 0);
        EXPECT_TRUE(log.contains(row.line));
        const __tagKeloRect& r = lastBlock()->afRoi;
        EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
                  std::vector<int>({row.want.left, row.want.top, row.want.right, row.want.bottom}));
    }
}

// The AE region tag holds corners, as for every other reader of it.
TEST_F(DepthTest, AeRegionIsTheCornersOfTheFirstRegion) {
    // The first row separates the two readings of the tag: taken as origin and size, {10, 20, 110,
    // 220} would end at right 10 + 110 = 120 and bottom 20 + 220 = 240. The second row ends after
    // two items, so the other two edges must be 0, and the last has no entry at all.
    struct Row {
        std::vector<MINT32> items;
        __tagKeloRect want;
    } rows[] = {
        {{10, 20, 110, 220, 1}, {10, 20, 110, 220}},
        {{5, 6}, {5, 6, 0, 0}},
        {{}, {0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        kelostandin::reset();
        IMetadata app = depthApp();
        if (!row.items.empty()) {
            IMetadata::IEntry e(ANDROID_CONTROL_AE_REGIONS);
            for (MINT32 v : row.items) e.push_back(v);
            app.update(ANDROID_CONTROL_AE_REGIONS, e);
        }
        // Slot 0 gets values that differ from every row, so a capture that writes its region to
        // the wrong slot is noticed below.
        support::libraryBlock(0)->aeRoi[0] = __tagKeloRect{1, 2, 3, 4};  // the preview's
        camhal::LogCapture log;
        DepthFrame f = depthFrame(app);
        EXPECT_EQ(capture(f), 0);
        EXPECT_TRUE(log.contains("dualshot android aeregions Paramters Count : " + std::to_string(row.items.size())));
        const __tagKeloRect& r = lastBlock()->aeRoi[1];
        EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
                  std::vector<int>({row.want.left, row.want.top, row.want.right, row.want.bottom}));
        EXPECT_EQ(lastBlock()->aeRoi[0].right, 3) << "the preview's region is not the capture's";
    }
}

// The sensor gain counts 1024 as 1x and the ISP gain counts 4096 as 1x, so 1536 / 1024 = 1.5 and
// 8192 / 4096 = 2, together 3.0. The exposure tag is in nanoseconds and the field in whole
// milliseconds, so 33333333 is cut to 33.
TEST_F(DepthTest, ThreeAValuesUseTheTagsScalesAndDefaultToZero) {
    IMetadata dyn = camhal::MetaBuilder()
                        .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 1536)
                        .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 8192)
                        .i64(ANDROID_SENSOR_EXPOSURE_TIME, 33333333)
                        .i32(MTK_3A_FEATURE_AWB_CCT, 5200)
                        .i32(MTK_STEREO_FEATURE_DOF_LEVEL, 7)
                        .u8(MTK_CONTROL_AF_MODE, 4)
                        .u8(MTK_CONTROL_AF_STATE, 2)
                        .build();
    DepthFrame f = depthFrame(depthApp(), &dyn);
    EXPECT_EQ(capture(f), 0);
    auto b = lastBlock();
    EXPECT_FLOAT_EQ(b->shotTotalGain, 3.0f) << "1.5x sensor times 2x ISP";
    EXPECT_EQ(b->shotExposureMs, 33);
    EXPECT_EQ(b->awbShotCct, 5200);
    // One DOF level feeds two fields, the preview's and the shot's, and both must follow the tag.
    EXPECT_EQ(b->prvBokehLevel, 7);
    EXPECT_EQ(b->shotRefocusLevel, 7);
    EXPECT_EQ(b->afStatus, 2);

    // A value already in the block shows whether the default is really written: if the depth
    // skipped the field when the tag is missing, 4500 would reach the algorithm.
    support::libraryBlock(0)->awbShotCct = 4500;
    DepthFrame g = depthFrame(depthApp());
    // The whole dynamic metadata is dropped here, not just its tags, so each reader has to cope
    // with having no metadata and still log its own default.
    g.req->mIMetadataDynamic.reset();
    camhal::LogCapture log;
    EXPECT_EQ(capture(g), 0);
    b = lastBlock();
    EXPECT_EQ(b->shotTotalGain, 0.0f);
    EXPECT_EQ(b->shotExposureMs, 0);
    EXPECT_EQ(b->awbShotCct, 0) << "not 4500";
    EXPECT_EQ(b->shotRefocusLevel, 0);
    EXPECT_TRUE(log.contains("[tryGetDoFLevel] failed to get metadata tag:0x80020000(MTK_STEREO_FEATURE_DOF_LEVEL), and set as default value:0"));
    EXPECT_TRUE(log.contains("[tryGetAFMode] failed to get metadata tag:0x10007(MTK_CONTROL_AF_MODE)"));
    EXPECT_TRUE(log.contains("[tryGetAFStatus] failed to get metadata, tag:0x10020(MTK_CONTROL_AF_STATE), and set as default value:0"));
}

// Each control has its own number, 11 to 16, so two fields swapped in the translation cannot pass.
TEST_F(DepthTest, AppControlsAndStaticTextsLandInTheirFields) {
    // A nonzero start value makes the later check for 0 prove that the depth clears the flag.
    support::libraryBlock(0)->distortionFlag = 5;
    IMetadata app = camhal::MetaBuilder()
                        .i32(KELO_CONTROL_PORTRAIT_STYLE, 11)
                        .i32(KELO_CONTROL_STYLE_PARAMS, 12)
                        .i32(KELO_CONTROL_GENDER_TYPE, 13)
                        .i32(KELO_CONTROL_BEAUTY_STATE, 14)
                        .i32(KELO_CONTROL_PORTRAIT_STATE, 15)
                        .i32(KELO_CONTROL_BOKEH_FACULA, 16)
                        .i32(KELO_CONTROL_CURRENTMODE, 0x20)
                        .build();
    DepthFrame f = depthFrame(app);
    EXPECT_EQ(capture(f), 0);
    auto b = lastBlock();
    EXPECT_EQ(b->portraitStyleShot, 11);
    EXPECT_EQ(b->styleShotParams, 12);
    EXPECT_EQ(b->genderShotType, 13);
    EXPECT_EQ(b->beautyShotState, 14);
    EXPECT_EQ(b->portraitShotState, 15);
    EXPECT_EQ(b->bokeh_facula, 16);
    // The controls above carry no orientation, so 270 is the value used without the tag; a request
    // with 90 keeps 90.
    EXPECT_EQ(b->jpegOrientation, 270);
    EXPECT_EQ(b->distortionFlag, 0);
    // Mode 0x20 with no engineer bits maps to this value, as the mode type table further down
    // shows.
    EXPECT_EQ(b->shotMode, 0x40000000);
    EXPECT_EQ(b->cameraFacingShot, 1);
    EXPECT_STREQ(b->cameraTypeShot, "wide");
    EXPECT_STREQ(b->cameraCompositionShot, "back_dual");
    EXPECT_EQ(b->pipelineCameraIdShot, 0);
}

// Catches texts printed or copied past their fixed bytes.
TEST_F(DepthTest, FullLengthTextsStayInTheirBytesAndTheLog) {
    // Both texts are longer than their fields: 16 + 3 = 19 characters for 16 bytes, and 70 for 65
    // bytes. A text that fills its field leaves no room for a terminator, which is the case that
    // makes an unbounded print or copy run on.
    const std::string type16 = "ABCDEFGHIJKLMNOP", comp70(70, 'c');
    camhal::registerDeviceStaticMetadata(
        support::kDualBack, camhal::MetaBuilder()
                                .u8(MTK_SENSOR_INFO_FACING, 1)
                                .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, type16 + "QRS", false)
                                .text(KELO_CAMERA_COMPOSITION, comp70, false)
                                .build());
    camhal::LogCapture log;
    DepthFrame f = depthFrame(depthApp());
    EXPECT_EQ(capture(f), 0);
    auto b = lastBlock();
    // The length is given explicitly because the field has no terminating zero when it is full; a
    // plain C string comparison would read into the fields behind it.
    EXPECT_EQ(std::string(b->cameraTypeShot, 16), type16);
    EXPECT_EQ(std::string(b->cameraCompositionShot, 65), std::string(65, 'c'));
    // The count in the log is the entry's full length, 19 and then 70, while the text printed is
    // cut to the field.
    EXPECT_TRUE(log.contains("dualshot cameraTypeShot: " + type16 + ", count=19"));
    EXPECT_TRUE(log.contains("dualshot cameraCompositionShot: " + std::string(65, 'c') + ", count=70"));
}

// The front device comes first because it selects instance 1. The two later requests find no
// facing, and staying at 1 then proves that the earlier choice is kept, where a fall back to 0
// would show.
TEST_F(DepthTest, FacingDecidesTheInstanceAndMissingStaticInformationKeepsIt) {
    StereoSettingProvider::__logicalDeviceID = support::kDualFront;
    DepthFrame f = depthFrame(depthApp());
    EXPECT_EQ(capture(f), 0);
    auto c = kelostandin::calls(Op::ShotStreamProcessV2).back();
    EXPECT_EQ(c.index, 1);
    EXPECT_EQ(c.params->cameraFacingShot, 0);
    EXPECT_EQ(c.params->pipelineCameraIdShot, 1);

    // Registering empty metadata leaves the device known but without any tag, a different path
    // from the unknown device 42 below, which has no metadata provider at all.
    camhal::registerDeviceStaticMetadata(support::kDualFront, IMetadata());
    camhal::LogCapture log;
    DepthFrame g = depthFrame(depthApp());
    EXPECT_EQ(capture(g), 0);
    EXPECT_TRUE(log.contains("dualshot !no static info: MTK_SENSOR_INFO_FACING(ANDROID_LENS_FACING), mLogicDeviceId: 6"));
    EXPECT_TRUE(log.contains("dualshot cameraTypeShot !no static info: COM_KELO_CHI_OVERRIDE_CAMERATYPE"));
    EXPECT_TRUE(log.contains("dualshot cameraCompositionShot !no static info: KELO_CAMERA_COMPOSITION"));
    c = kelostandin::calls(Op::ShotStreamProcessV2).back();
    EXPECT_EQ(c.index, 1) << "unchanged";
    // Unlike the instance, the text is not kept from the request before: the field must be empty,
    // not "front".
    EXPECT_EQ(c.params->cameraTypeShot[0], 0);

    StereoSettingProvider::__logicalDeviceID = 42;
    DepthFrame h = depthFrame(depthApp());
    EXPECT_EQ(capture(h), 0);
    EXPECT_TRUE(log.contains("dualshot pMetadataProvider.get() == NULL, mLogicDeviceId: 42"));
    EXPECT_EQ(kelostandin::calls(Op::ShotStreamProcessV2).back().index, 1);
}

// Catches a field the depth leaves unwritten, writes only when its tag is
// present (the library's or an earlier request's value stays), an AF state
// read as a signed byte (200 must stay 200), or a byte written outside its
// fields: the library's block is pre-filled with a pattern, and at the
// algorithm call it must be that pattern but for exactly the depth's fields.
TEST_F(DepthTest, TheTranslationWritesItsFieldsAndNothingElse) {
    // Every tag gets a value unlike its default, so a field that is not written differs from the
    // expected block. The AF state 200 would be -56 as a signed byte.
    IMetadata full = camhal::MetaBuilder()
                         .i32(KELO_CONTROL_PORTRAIT_STYLE, 11)
                         .i32(KELO_CONTROL_STYLE_PARAMS, 12)
                         .i32(KELO_CONTROL_GENDER_TYPE, 13)
                         .i32(KELO_CONTROL_BEAUTY_STATE, 14)
                         .i32(KELO_CONTROL_PORTRAIT_STATE, 15)
                         .i32(KELO_CONTROL_BOKEH_FACULA, 16)
                         .i32(KELO_CONTROL_CURRENTMODE, 0x20)
                         .i32(ANDROID_JPEG_ORIENTATION, 90)
                         .add<MRect>(MTK_STATISTICS_FACE_RECTANGLES, {MRect(MPoint(10, 20), MSize(30, 40))})
                         .add<MINT32>(ANDROID_CONTROL_AE_REGIONS, {10, 20, 110, 220, 1})
                         .build();
    IMetadata dyn = camhal::MetaBuilder()
                        .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 1536)
                        .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 8192)
                        .i64(ANDROID_SENSOR_EXPOSURE_TIME, 33333333)
                        .i32(MTK_3A_FEATURE_AWB_CCT, 5200)
                        .i32(MTK_STEREO_FEATURE_DOF_LEVEL, 7)
                        .u8(MTK_CONTROL_AF_MODE, 4)
                        .u8(MTK_CONTROL_AF_STATE, 200)
                        .add<MINT32>(MTK_3A_FEATURE_AF_ROI, {0, 1, 100, 200, 300, 400, 1})
                        .build();
    // Mode 0x1 matches no mode bit, so shotMode must be written as 0 in the row that uses these
    // controls.
    IMetadata bare = depthApp(0x1);
    // These fields come from the device or are cleared for each request, whatever the controls
    // say, so both rows share them. The face record is expected empty here, and the first row then
    // adds its one face on top.
    auto common = [](CameraAlgoParams& p) {
        p.cameraFacingShot = 1;
        support::setText(p.cameraTypeShot, "wide");
        support::setText(p.cameraCompositionShot, "back_dual");
        p.distortionFlag = 0;
        p.pipelineCameraIdShot = 0;
        p.faceInfo = _tagKeloFaceInfo{};
    };
    struct Row {
        const char* name;
        const IMetadata* app;
        const IMetadata* dyn;  // null: no dynamic metadata
        std::function<void(CameraAlgoParams&)> fields;
    } rows[] = {
        {"every control", &full, &dyn,
         [&](CameraAlgoParams& p) {
             common(p);
             p.afStatus = 200;
             p.awbShotCct = 5200;
             p.jpegOrientation = 90;
             p.faceInfo.faceNum = 1;
             p.faceInfo.rect[0] = __tagKeloRect{10, 20, 30, 40};
             p.portraitShotState = 15;
             p.styleShotParams = 12;
             p.genderShotType = 13;
             p.beautyShotState = 14;
             p.afRoi = __tagKeloRect{100, 200, 300, 400};
             p.aeRoi[1] = __tagKeloRect{10, 20, 110, 220};
             p.prvBokehLevel = 7;
             p.shotRefocusLevel = 7;
             p.portraitStyleShot = 11;
             p.shotMode = 0x40000000;
             p.shotTotalGain = 3.0f;
             p.shotExposureMs = 33;
             p.bokeh_facula = 16;
         }},
        {"no control", &bare, nullptr,
         [&](CameraAlgoParams& p) {
             common(p);
             // Every field of the row above is listed again with its default. One left out would
             // keep the pattern in the expected block, and the comparison would then demand that
             // the depth leave it alone.
             p.afStatus = 0;
             p.awbShotCct = 0;
             p.jpegOrientation = 270;
             p.portraitShotState = 0;
             p.styleShotParams = 0;
             p.genderShotType = 0;
             p.beautyShotState = 0;
             p.afRoi = __tagKeloRect{0, 0, 0, 0};
             p.aeRoi[1] = __tagKeloRect{0, 0, 0, 0};
             p.prvBokehLevel = 0;
             p.shotRefocusLevel = 0;
             p.portraitStyleShot = 0;
             p.shotMode = 0;
             p.shotTotalGain = 0.0f;
             p.shotExposureMs = 0;
             p.bokeh_facula = 0;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kelostandin::reset();
        CameraAlgoParams& lib = *support::libraryBlock(0);
        support::fillPattern(&lib);
        // This must follow the fill: the pattern's bytes would otherwise be read as the zoom ratio
        // and could move the face and AF coordinates.
        lib.platformZoomRatio = 1.0f;  // read: no zoom correction
        DepthFrame f = depthFrame(*row.app, row.dyn);
        // Passing no dynamic metadata to the fixture still leaves a handle in the request, so the
        // handle itself has to be removed.
        if (!row.dyn) f.req->mIMetadataDynamic.reset();
        EXPECT_EQ(captureWith(f.req, *row.app), 0);
        auto got = lastBlock();
        ASSERT_TRUE(got);
        auto want = support::patternBlock();
        // The expected block needs the same ratio, or the test's own input would be reported as a
        // difference.
        want->platformZoomRatio = 1.0f;
        row.fields(*want);
        EXPECT_EQ(support::blockDifferences(*want, *got), "") << "offset+length of the bytes that differ";
    }
}

// Catches the logical device taken at process instead of negotiate, the
// static facts looked up as a sensor's instead of the device's, the
// selection's sensor used for them, or the 3A read from the second camera's
// dynamic metadata: the device current at negotiate is the front one, the
// HAL's current device is the back one by the time the request is processed,
// the selection names the back device, sensor 6 carries back-facing facts,
// and the second camera's 3A differs from the main camera's.
TEST_F(DepthTest, DeviceOfTheNegotiationAndTheMainCamerasThreeA) {
    // The decoy is registered as a sensor's facts under the front device's number and faces back,
    // so a lookup by sensor would give instance 0 and the text "decoy".
    camhal::registerStaticMetadata(support::kDualFront, support::dualStatic(1, "decoy", "sensor_not_device"));
    StereoSettingProvider::__logicalDeviceID = support::kDualFront;
    IMetadata ctrl = depthApp();
    Depth::Selection sel;
    sel.mSensorId = support::kDualBack;
    sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(ctrl));
    // Negotiate and process are called one by one here, so that the current device can change
    // between them.
    ASSERT_EQ(depth().negotiate(sel), 0);
    StereoSettingProvider::__logicalDeviceID = support::kDualBack;

    IMetadata dyn = camhal::MetaBuilder().i32(MTK_3A_FEATURE_AWB_CCT, 5200).u8(MTK_CONTROL_AF_STATE, 2).build();
    DepthFrame f = depthFrame(ctrl, &dyn);
    // The second camera reports 3100 against the main camera's 5200, so the colour temperature in
    // the block tells which metadata was read.
    f.dyn2->meta()->update(camhal::MetaBuilder().i32(MTK_3A_FEATURE_AWB_CCT, 3100).build().entryFor(MTK_3A_FEATURE_AWB_CCT));
    EXPECT_EQ(depth().process(f.req), 0);
    auto c = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].index, 1) << "the front device's instance";
    ASSERT_TRUE(c[0].params);
    EXPECT_EQ(c[0].params->cameraFacingShot, 0);
    EXPECT_STREQ(c[0].params->cameraTypeShot, "front");
    EXPECT_STREQ(c[0].params->cameraCompositionShot, "front_dual");
    EXPECT_EQ(c[0].params->pipelineCameraIdShot, 1);
    EXPECT_EQ(c[0].params->awbShotCct, 5200) << "the main camera's 3A";
    EXPECT_EQ(c[0].params->afStatus, 2);
}

// Engineer bits are tested before the current mode, and their order matters: 0x06 holds 0x02 and
// 0x04 and gives the value of 0x02, and 0x81 gives that of 0x01, not of 0x80. Bit 0x08 selects
// nothing, so the current mode decides, and with 0x1 there the result is 0.
TEST(DepthModeType, FirstMatchingBitWins) {
    struct Row {
        MINT32 engineer, currentmode;
        MINT64 want;
    } rows[] = {
        {0x06, 0x20, 0x100000}, {0x04, 0x20, 0x200000}, {0x81, 0, 0x400000}, {0x80, 0x20, 0x4000000},
        {0, 0x20, 0x40000000},  {0x08, 0x20, 0x40000000}, {0x08, 0x1, 0},    {0, 0, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(kelo::depth::depthModeType(r.engineer, r.currentmode), r.want) << r.engineer << "/" << r.currentmode;
}

TEST(DepthZoomCorrection, OnlyAbove1xAndSafeForExtremeValues) {
    kelo::depth::ZoomCorrection z{2.0f, 2000, 1500};
    MINT32 x = 1000, y = 1000;
    z.apply(x, y);
    EXPECT_EQ(x, 1500);
    EXPECT_EQ(y, 1250);
    // The correction changes its arguments in place, so the second call below starts from what the
    // first one left.
    MINT32 big = INT32_MAX, small = INT32_MIN;
    // A ratio below 1 must leave the values untouched: dividing INT32_MAX by 0.5 would double it,
    // past what 32 bits can hold.
    kelo::depth::ZoomCorrection{0.5f, 2000, 1500}.apply(big, small);
    EXPECT_EQ(big, INT32_MAX);
    // With the centre at 0, INT32_MAX / 1.0e30 is about 2e-21, which is cut to 0.
    kelo::depth::ZoomCorrection{1.0e30f, 0, 0}.apply(big, small);
    EXPECT_EQ(big, 0);
}

}  // namespace
}  // namespace depthtest
