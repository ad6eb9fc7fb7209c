// The capture parameter translation: what reaches the provider's block by the
// time the algorithm runs, where it comes from, and in which order.
#include <camhal_testing/LogCapture.h>

#include <climits>
#include <functional>
#include <string>

#include "capture_fixture.h"
#include "support/BlockPattern.h"

namespace cptest {
namespace {

// Builds app metadata with a value for the tags under test. The small integers differ from one tag
// to the next, so a field filled from a neighbouring tag shows the wrong number. Tests that need
// an absent tag build their own metadata instead.
IMetadata fullControls() {
    // Entries with several items are filled by hand here and added with update() once the builder
    // has produced the metadata.
    IMetadata::IEntry faces(MTK_STATISTICS_FACE_RECTANGLES);
    faces.push_back(MRect(100, 200, 300, 400));  // xmin, ymin, xmax, ymax
    faces.push_back(MRect(10, 20, 30, 40));
    IMetadata::IEntry localtime(KELO_CONTROL_LOCALTIME);
    // The local time is stored as one MINT32 per character, so this entry holds eight items, which
    // the stage must join and parse back into a number.
    for (char ch : std::string("20261223")) localtime.push_back(static_cast<MINT32>(ch));
    camhal::MetaBuilder b;
    b.i32(KELO_CONTROL_CURRENTMODE, 0x10)
        .i32(ANDROID_JPEG_ORIENTATION, 90)
        .i32(KELO_CONTROL_MIRROR, 1)
        .i32(KELO_CONTROL_PORTRAIT_STATE, 2)
        .i32(KELO_CONTROL_STYLE_PARAMS, 3)
        .i32(KELO_CONTROL_GENDER_TYPE, 4)
        .i32(KELO_CONTROL_BEAUTY_STATE, 5)
        .i32(KELO_CONTROL_BEAUTY_DEBLACKNEVUS, 0)
        .f(KELO_CONTROL_ZOOM_RATIO, 2.5f)
        .f(KELO_CONTROL_FILTER_INTENSITY, 0.75f)
        .i32(KELO_CONTROL_FILTER_TYPE, 6)
        .i32(KELO_CONTROL_FILTER_MASK, 7)
        .i32(KELO_CONTROL_PORTRAIT_LIGHT_TYPE, 8)
        .i32(KELO_CONTROL_PORTRAIT_STYLE, 9)
        .i32(KELO_CONTROL_DISTORTION_FLAG_BACK, 0x1)
        .i32(KELO_CONTROL_DISTORTION_FLAG_FRONT, 0x4)
        .i32(KELO_CONTROL_SINGLE_BLUR_LEVEL, 11)
        .i32(KELO_CONTROL_EXTREME_MODE, 12)
        .i32(KELO_CONTROL_CAPTURE_AUX_PARAM, 13)
        .rect(MTK_SCALER_CROP_REGION, MRect(100, 50, 3800, 2900));
    IMetadata m = b.build();
    m.update(MTK_STATISTICS_FACE_RECTANGLES, faces);
    m.update(KELO_CONTROL_LOCALTIME, localtime);
    return m;
}

// Catches a field written at the wrong place, from the wrong tag or with the
// wrong conversion: every capture field as the algorithm sees it.
TEST_F(CaptureTest, EveryCaptureFieldAtTheAlgorithmCall) {
    kelostandin::scriptIdle(Op::ShotStreamProcessV2);
    IMetadata app = fullControls();
    // 5100 differs from the 4500 used without dynamic metadata, so the check below passes only if
    // the value was really read from here.
    IMetadata dyn = camhal::MetaBuilder().i32(MTK_3A_FEATURE_AWB_CCT, 5100).build();
    Capture c = capture(&app, MSize(4000, 3000), &dyn);
    ASSERT_EQ(run(kBack, c, &app), 0);
    auto b = lastShotBlock();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->awbShotCct, 5100);
    EXPECT_EQ(b->cameraFacingShot, 1);
    // The comparison covers the full 16 bytes, 4 of text and 12 of NUL, so leftovers behind a
    // short text fail too. The composition works the same way: 14 characters and 51 NULs make 65.
    EXPECT_EQ(std::string(b->cameraTypeShot, 16), std::string("wide") + std::string(12, '\0'));
    EXPECT_EQ(std::string(b->cameraCompositionShot, 65), std::string("back_wide_main") + std::string(51, '\0'));
    EXPECT_EQ(b->jpegOrientation, 90);
    EXPECT_EQ(b->isMirror, 1);
    EXPECT_EQ(b->faceInfo.faceNum, 2);
    EXPECT_EQ(b->faceInfo.rect[0].left, 100);
    EXPECT_EQ(b->faceInfo.rect[0].top, 200);
    EXPECT_EQ(b->faceInfo.rect[0].right, 300);
    EXPECT_EQ(b->faceInfo.rect[0].bottom, 400);
    EXPECT_EQ(b->faceInfo.rect[1].right, 30);
    EXPECT_EQ(b->portraitShotState, 2);
    EXPECT_EQ(b->styleShotParams, 3);
    EXPECT_EQ(b->genderShotType, 4);
    EXPECT_EQ(b->beautyShotState, 5);
    // 4:3 image: the window is the image inside the crop's offsets.
    EXPECT_EQ(b->zoomWoiRect[0], 100);
    // The far corner is the image size minus the crop's offsets: 4000 - 100 = 3900 and 3000 - 50 =
    // 2950. This crop's own size happens to give the same corner (100 + 3800, 50 + 2900);
    // DistortionWindow tells the two apart with crops of other sizes.
    EXPECT_EQ(b->zoomWoiRect[1], 50);
    EXPECT_EQ(b->zoomWoiRect[2], 3900);
    EXPECT_EQ(b->zoomWoiRect[3], 2950);
    // An absent tag gives 1 here, so the 0 shows that a present zero is not mistaken for a missing
    // tag.
    EXPECT_EQ(b->beautyDeblacknevus, 0) << "present 0 stays 0";
    // Despite its name this field is filled from KELO_CONTROL_CAPTURE_AUX_PARAM, not from the crop
    // region.
    EXPECT_EQ(b->shotCropRegionValue, 13);
    EXPECT_FLOAT_EQ(b->zoomRatio, 2.5f);
    EXPECT_FLOAT_EQ(b->filterIntensity, 0.75f);
    EXPECT_EQ(b->filterType, 6);
    EXPECT_EQ(b->filterMask, 7);
    EXPECT_EQ(b->portraitlightTypeShot, 8);
    EXPECT_EQ(b->portraitStyleShot, 9);
    EXPECT_EQ(b->shotMode, 0x10);
    // The back flag 0x1 and the front flag 0x4 end up combined in one field, although the capture
    // uses the back sensor.
    EXPECT_EQ(b->distortionFlag, 0x5);
    EXPECT_EQ(b->dumpTimestamp, 20261223u);
    EXPECT_EQ(b->singleBlurCaptureLevel, 11);
    EXPECT_EQ(b->isExtremeMode, 12);
}

// Catches defaults of zero where the stage gives another, with app metadata
// that carries none of the tags.
TEST_F(CaptureTest, AbsentTagsTakeTheirDefaults) {
    kelostandin::scriptIdle(Op::ShotStreamProcessV2);
    IMetadata app = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).build();
    Capture c = capture(&app);
    // Capturing must start before run(), because the lines checked at the end are written while
    // the request is processed.
    camhal::LogCapture cap;
    run(kBack, c, &app);
    auto b = lastShotBlock();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->awbShotCct, 4500) << "no dynamic metadata";
    EXPECT_EQ(b->jpegOrientation, 270);
    // The default of 1 applies when app metadata exists but lacks the tag; a request with no app
    // metadata at all stores 0, as WithoutAppMetadataTheDefaultsAreStoredOverTheBlock expects.
    EXPECT_EQ(b->beautyDeblacknevus, 1);
    EXPECT_EQ(b->dumpTimestamp, 0u);
    EXPECT_EQ(b->faceInfo.faceNum, 0);
    EXPECT_TRUE(cap.contains("get metadata error shot beautyDeblacknevus:1"));
    EXPECT_TRUE(cap.contains("!Can not get cropRect_metadata."));
}

// Catches the block refreshed before the facing picks the instance, or from
// the wrong instance: a back then a front capture each carry their own
// library block's values in the fields the stage does not write.
TEST_F(CaptureTest, RefreshFollowsTheFacingOfEachCapture) {
    kelostandin::scriptIdle(Op::ShotStreamProcessV2);
    // The stage does not write awbRGainNorm, so a marker seen at the algorithm call must have come
    // from the library block of that instance. Both markers are exact in binary floating point.
    libBlock(0)->awbRGainNorm = 0.25f;
    libBlock(1)->awbRGainNorm = 0.75f;
    IMetadata app = fullControls();
    struct Step {
        MINT32 sensor;
        int index;
        float marker;
    } steps[] = {{kBack, 0, 0.25f}, {kFront, 1, 0.75f}, {kBack, 0, 0.25f}};
    // The third step returns to the back sensor, which catches an instance that switches to front
    // once and then sticks.
    for (const Step& s : steps) {
        // Clears the recorded calls so that the counts of one below hold per capture. The markers
        // in the library blocks are set before the loop and are expected to outlast this.
        kelostandin::reset();
        Capture c = capture(&app);
        run(s.sensor, c, &app);
        auto gets = kelostandin::calls(Op::GetAlgoParams);
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(gets[0].index, s.index);
        auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
        ASSERT_EQ(shot.size(), 1u);
        EXPECT_EQ(shot[0].index, s.index);
        EXPECT_FLOAT_EQ(shot[0].params->awbRGainNorm, s.marker);
        // Facing and instance index run in opposite directions: back is index 0 with facing 1,
        // front is index 1 with facing 0.
        EXPECT_EQ(shot[0].params->cameraFacingShot, s.sensor == kFront ? 0 : 1);
    }
}

// Catches a missing facing that resets the instance instead of keeping it,
// and a missing sensor that is not reported.
TEST_F(CaptureTest, MissingFacingOrSensorKeepsTheInstance) {
    kelostandin::scriptIdle(Op::ShotStreamProcessV2);
    // Sensor 5 has a camera type but neither a facing nor a composition, so one capture exercises
    // both missing-value paths while the type is still read.
    camhal::registerStaticMetadata(5, camhal::MetaBuilder().text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "tele").build());
    IMetadata app = fullControls();
    camhal::LogCapture cap;
    Capture front = capture(&app);
    // The front capture comes first to move the instance to 1. Starting from 0, keeping the
    // instance and resetting it would look the same.
    run(kFront, front, &app);
    Capture noFacing = capture(&app);
    run(5, noFacing, &app);
    EXPECT_EQ(kelostandin::calls(Op::ShotStreamProcessV2).back().index, 1);
    EXPECT_EQ(lastShotBlock()->cameraFacingShot, 0);
    EXPECT_EQ(std::string(lastShotBlock()->cameraTypeShot), "tele");
    EXPECT_EQ(lastShotBlock()->cameraCompositionShot[0], 0);
    EXPECT_TRUE(cap.contains("!no static info: MTK_SENSOR_INFO_FACING(ANDROID_LENS_FACING), mOpenID1: 5"));
    EXPECT_TRUE(cap.contains("cameraCompositionShot !no static info: KELO_CAMERA_COMPOSITION"));
    Capture unknown = capture(&app);
    // Sensor 9 is not registered in this test, so the lookup of its metadata provider is expected
    // to yield null and be logged.
    run(9, unknown, &app);
    EXPECT_TRUE(cap.contains("pMetadataProvider.get() == NULL, mOpenID1: 9"));
    EXPECT_EQ(kelostandin::calls(Op::ShotStreamProcessV2).back().index, 1);
}

// Catches a request without app metadata that refreshes the block, reads the
// sensor, or leaves the last capture's values in place.
TEST_F(CaptureTest, WithoutAppMetadataTheDefaultsAreStoredOverTheBlock) {
    kelostandin::scriptIdle(Op::ShotStreamProcessV2);
    IMetadata app = fullControls();
    Capture first = capture(&app);
    // Fills the block with non-default values and selects instance 1, so that both stale values
    // and a changed instance would be visible in the second request.
    run(kFront, first, &app);
    libBlock(1)->awbRGainNorm = 0.5f;  // would arrive with a refresh
    kelostandin::reset();
    kelostandin::scriptIdle(Op::ShotStreamProcessV2);
    IMetadata dyn = camhal::MetaBuilder().i32(MTK_3A_FEATURE_AWB_CCT, 3900).build();
    Capture bare = capture(nullptr, MSize(64, 48), &dyn);
    // Goes straight to process() with a request that has no app metadata; success is expected even
    // so.
    EXPECT_EQ(driver->process(bare.req), 0) << "the HAL may still process what it negotiated before";
    EXPECT_EQ(kelostandin::callCount(Op::GetAlgoParams), 0u);
    auto b = lastShotBlock();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(kelostandin::calls(Op::ShotStreamProcessV2)[0].index, 1) << "instance of the last capture";
    EXPECT_NE(b->awbRGainNorm, 0.5f) << "not refreshed";
    // Dynamic metadata is still read when app metadata is missing: 3900 arrives rather than the
    // default 4500.
    EXPECT_EQ(b->awbShotCct, 3900);
    EXPECT_EQ(b->jpegOrientation, 270);
    EXPECT_EQ(b->beautyDeblacknevus, 0);
    EXPECT_EQ(b->cameraFacingShot, 0);
    EXPECT_EQ(b->cameraTypeShot[0], 0);
    EXPECT_EQ(b->faceInfo.faceNum, 0);
    EXPECT_EQ(b->filterType, 0);
    EXPECT_EQ(b->shotMode, 0);
    EXPECT_EQ(b->dumpTimestamp, 0u);
    // The previous capture left a non-zero window, so zeros here mean it was overwritten, not
    // merely skipped.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(b->zoomWoiRect[k], 0);
}

// Catches a field the stage leaves unwritten, writes only when its tag is
// present (so the last request's or the library's value stays), or a byte
// written outside its fields: the library's block is pre-filled with a
// pattern, and the block at the algorithm call must be that pattern but for
// exactly the stage's fields, for a request with every control and then for
// one with none.
TEST_F(CaptureTest, TheStageWritesItsFieldsAndNothingElse) {
    IMetadata full = fullControls();
    IMetadata bare = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).build();
    IMetadata dyn = camhal::MetaBuilder().i32(MTK_3A_FEATURE_AWB_CCT, 5100).build();
    struct Row {
        const char* name;
        const IMetadata* app;
        const IMetadata* dyn;
        std::function<void(CameraAlgoParams&)> fields;
    } rows[] = {
        {"every control", &full, &dyn,
         [](CameraAlgoParams& p) {
             p.awbShotCct = 5100;
             p.cameraFacingShot = 1;
             support::setText(p.cameraTypeShot, "wide");
             support::setText(p.cameraCompositionShot, "back_wide_main");
             p.jpegOrientation = 90;
             p.isMirror = 1;
             p.faceInfo = _tagKeloFaceInfo{};
             p.faceInfo.faceNum = 2;
             p.faceInfo.rect[0] = __tagKeloRect{100, 200, 300, 400};
             p.faceInfo.rect[1] = __tagKeloRect{10, 20, 30, 40};
             p.portraitShotState = 2;
             p.styleShotParams = 3;
             p.genderShotType = 4;
             p.beautyShotState = 5;
             // 64x48 in its 4:3 frame, inside the crop's offsets (100, 50).
             const MINT32 woi[4] = {100, 50, 64 - 100, 48 - 50};
             std::memcpy(p.zoomWoiRect, woi, sizeof(woi));
             p.beautyDeblacknevus = 0;
             p.shotCropRegionValue = 13;
             p.zoomRatio = 2.5f;
             p.filterIntensity = 0.75f;
             p.filterType = 6;
             p.filterMask = 7;
             p.portraitlightTypeShot = 8;
             p.portraitStyleShot = 9;
             p.shotMode = 0x10;
             p.distortionFlag = 0x5;
             p.dumpTimestamp = 20261223u;
             p.singleBlurCaptureLevel = 11;
             p.isExtremeMode = 12;
         }},
        {"no control", &bare, nullptr,
         [](CameraAlgoParams& p) {
             p.awbShotCct = 4500;
             p.cameraFacingShot = 1;
             support::setText(p.cameraTypeShot, "wide");
             support::setText(p.cameraCompositionShot, "back_wide_main");
             p.jpegOrientation = 270;
             p.isMirror = 0;
             p.faceInfo = _tagKeloFaceInfo{};
             p.portraitShotState = 0;
             p.styleShotParams = 0;
             p.genderShotType = 0;
             p.beautyShotState = 0;
             const MINT32 woi[4] = {0, 0, 64, 48};
             std::memcpy(p.zoomWoiRect, woi, sizeof(woi));
             p.beautyDeblacknevus = 1;
             p.shotCropRegionValue = 0;
             p.zoomRatio = 0;
             p.filterIntensity = 0;
             p.filterType = 0;
             p.filterMask = 0;
             p.portraitlightTypeShot = 0;
             p.portraitStyleShot = 0;
             p.shotMode = 0x10;
             p.distortionFlag = 0;
             p.dumpTimestamp = 0;
             p.singleBlurCaptureLevel = 0;
             p.isExtremeMode = 0;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kelostandin::reset();
        kelostandin::scriptIdle(Op::ShotStreamProcessV2);
        support::fillPattern(libBlock(0));
        Capture c = capture(row.app, MSize(64, 48), row.dyn);
        ASSERT_EQ(run(kBack, c, row.app), 0);
        auto got = lastShotBlock();
        ASSERT_NE(got, nullptr);
        auto want = support::patternBlock();
        row.fields(*want);
        EXPECT_EQ(support::blockDifferences(*want, *got), "") << "offset+length of the bytes that differ";
    }
}

// Catches the static facts or the instance taken from the request's sensor,
// from the sensor id used as an instance index, or from sensor 0: sensors 3
// (back) and 4 (front) are negotiated, sensors 0 and 1 carry the opposite
// facts, and each request names another sensor than the negotiated one.
TEST_F(CaptureTest, StaticFactsAndInstanceComeFromTheNegotiatedSensor) {
    kelostandin::scriptIdle(Op::ShotStreamProcessV2);
    camhal::registerStaticMetadata(3, staticFor(1, "tele3", "back_tele"));
    camhal::registerStaticMetadata(4, staticFor(0, "front4", "front_wide"));
    camhal::registerStaticMetadata(0, staticFor(0, "decoy0", "decoy_front"));
    camhal::registerStaticMetadata(1, staticFor(1, "decoy1", "decoy_back"));
    libBlock(0)->awbRGainNorm = 0.25f;
    libBlock(1)->awbRGainNorm = 0.75f;
    IMetadata app = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).build();
    struct Row {
        MINT32 negotiated, requestSensor;
        int index;
        MINT32 facing;
        const char* type;
        float marker;
    } rows[] = {
        {4, 3, 1, 0, "front4", 0.75f},
        {3, 4, 0, 1, "tele3", 0.25f},
        {4, 0, 1, 0, "front4", 0.75f},
        {3, 1, 0, 1, "tele3", 0.25f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "negotiated " << row.negotiated << ", request " << row.requestSensor);
        kelostandin::reset();
        kelostandin::scriptIdle(Op::ShotStreamProcessV2);
        Capture c = capture(&app);
        c.req->mSensorId = row.requestSensor;
        ASSERT_EQ(run(row.negotiated, c, &app), 0);
        auto gets = kelostandin::calls(Op::GetAlgoParams);
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(gets[0].index, row.index) << "refreshed from the instance of the negotiated sensor";
        auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
        ASSERT_EQ(shot.size(), 1u);
        EXPECT_EQ(shot[0].index, row.index);
        EXPECT_EQ(shot[0].params->cameraFacingShot, row.facing);
        EXPECT_STREQ(shot[0].params->cameraTypeShot, row.type);
        EXPECT_FLOAT_EQ(shot[0].params->awbRGainNorm, row.marker);
    }
}

// Catches the local time parsed in base 10 by the stage: the text is read in
// base 0, so "0x1f" is 31 and "017" is 15.
TEST_F(CaptureTest, LocalTimeIsReadInBaseZero) {
    struct Row {
        const char* text;
        MUINT64 value;
    } rows[] = {{"0x1f", 31}, {"017", 15}, {"0X10", 16}, {"42", 42}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        kelostandin::reset();
        kelostandin::scriptIdle(Op::ShotStreamProcessV2);
        IMetadata app = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).build();
        IMetadata::IEntry t(KELO_CONTROL_LOCALTIME);
        for (const char* ch = row.text; *ch; ++ch) t.push_back(static_cast<MINT32>(*ch));
        app.update(KELO_CONTROL_LOCALTIME, t);
        Capture c = capture(&app);
        run(kBack, c, &app);
        ASSERT_NE(lastShotBlock(), nullptr);
        EXPECT_EQ(lastShotBlock()->dumpTimestamp, row.value);
    }
}

// Catches a window computed with the wrong frame, rounding or overflow.
TEST_F(CaptureTest, DistortionWindow) {
    struct Case {
        MSize size;
        MRect crop;
        MINT32 want[4];
    } cases[] = {
        {MSize(4000, 3000), MRect(0, 0, 4000, 3000), {0, 0, 4000, 3000}},
        {MSize(4000, 2250), MRect(0, 0, 4000, 2250), {0, 375, 4000, 2625}},
        {MSize(3000, 3000), MRect(0, 0, 3000, 3000), {500, 0, 3500, 3000}},
        {MSize(3000, 3000), MRect(10, 20, 100, 100), {510, 20, 3490, 2980}},
        {MSize(4000, 3000), MRect(INT_MAX, INT_MIN, 1, 1), {INT_MAX, INT_MIN, 4000 - INT_MAX, INT_MAX}},
        // A 4:3 frame lower than the image: an odd negative row offset (-3 / 2)
        // rounds toward zero, to -1, not down to -2.
        {MSize(60, 48), MRect(0, 0, 60, 48), {0, -1, 60, 46}},
        {MSize(60, 48), MRect(3, 5, 10, 10), {3, 4, 57, 41}},
    };
    for (const Case& k : cases) {
        kelostandin::reset();
        kelostandin::scriptIdle(Op::ShotStreamProcessV2);
        IMetadata app = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).rect(MTK_SCALER_CROP_REGION, k.crop).build();
        Capture c = capture(&app, k.size);
        run(kBack, c, &app);
        auto b = lastShotBlock();
        ASSERT_NE(b, nullptr);
        SCOPED_TRACE(testing::Message() << k.size.w << "x" << k.size.h << " crop " << k.crop.p.x << "," << k.crop.p.y);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b->zoomWoiRect[i], k.want[i]) << i;
    }
}

// Catches the engineer-mode bits tested with the wrong mask or the mode
// widened with its sign.
TEST_F(CaptureTest, ShotModeFromEngineerAndCurrentMode) {
    // Engineer bits 0x80, 0x1, 0x2 and 0x4 each force the shot mode to 0, while 0x08 lies outside
    // that set and lets the current mode through.
    struct Case {
        MINT32 engineer, currentmode;
        // 64 bits wide because the mode must be widened without its sign: 0x80000011 is
        // -2147483631 as MINT32 but has to be stored as 2147483665.
        MINT64 want;
    } cases[] = {{0x80, 0x10, 0}, {0x1, 0x10, 0}, {0x2, 0x10, 0}, {0x4, 0x10, 0}, {0x08, 0x10, 0x10},
                 {0, static_cast<MINT32>(0x80000011u), 0x80000011ll}};
    camhal::LogCapture cap;
    for (const Case& k : cases) {
        kelostandin::reset();
        kelostandin::scriptIdle(Op::ShotStreamProcessV2);
        IMetadata app = camhal::MetaBuilder()
                            .i32(KELO_CONTROL_CURRENTMODE, k.currentmode)
                            .i32(KELO_CONTROL_ENGINEER_MODE, k.engineer)
                            .build();
        Capture c = capture(&app);
        run(kBack, c, &app);
        EXPECT_EQ(lastShotBlock()->shotMode, k.want) << "engineer 0x" << std::hex << k.engineer;
    }
    // This line comes from the last case. The log prints the mode as a signed 32-bit number,
    // although the field holds the positive 64-bit value.
    EXPECT_TRUE(cap.contains("shot shotMode =-2147483631, currentmode = -2147483631, engineerMode = 0"));
}

// Catches faces past ten, or a zero-item entry counted.
TEST_F(CaptureTest, FaceCountLimits) {
    // Covers both edges: an entry that is present but has no items, and one face more than the ten
    // that fit.
    for (int n : {0, 1, 10, 11}) {
        kelostandin::reset();
        kelostandin::scriptIdle(Op::ShotStreamProcessV2);
        IMetadata app = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).build();
        IMetadata::IEntry faces(MTK_STATISTICS_FACE_RECTANGLES);
        for (int i = 0; i < n; ++i) faces.push_back(MRect(i, i, i + 5, i + 5));
        app.update(MTK_STATISTICS_FACE_RECTANGLES, faces);
        Capture c = capture(&app);
        run(kBack, c, &app);
        const _tagKeloFaceInfo& f = lastShotBlock()->faceInfo;
        EXPECT_EQ(f.faceNum, std::min(n, 10)) << n;
        // Value-initialised so that the rectangles beyond the count are zero; the memcmp then also
        // catches stray data behind the last face.
        _tagKeloFaceInfo want{};
        for (int i = 0; i < std::min(n, 10); ++i) want.rect[i] = __tagKeloRect{i, i, i + 5, i + 5};
        want.faceNum = std::min(n, 10);
        EXPECT_EQ(std::memcmp(&f, &want, sizeof(want)), 0) << "the whole face block, trailing values 0";
    }
}

// Catches texts cut at the wrong length, copied past their fields, read as
// C strings in the log, or a local time parsed from more than 15 characters.
TEST_F(CaptureTest, TextsAndLocalTimeAtTheirLimits) {
    kelostandin::scriptIdle(Op::ShotStreamProcessV2);
    // Makes n digits running 1 to 9 and repeating. Digits serve as names and as a time alike, and
    // since no 0 occurs, a parsed number shows exactly how many characters were used.
    auto text = [](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += static_cast<char>('1' + i % 9);
        return s;
    };
    struct Case {
        // The limits are 16 characters for the type, 65 for the composition and 15 for the time.
        // The rows go from empty, through lengths around those limits, to 17, 66 and 17, which
        // must be cut.
        size_t typeLen, compLen, timeLen;
    } cases[] = {{0, 0, 0}, {15, 64, 15}, {16, 65, 16}, {17, 66, 17}};
    for (const Case& k : cases) {
        kelostandin::reset();
        kelostandin::scriptIdle(Op::ShotStreamProcessV2);
        // Bytes right after each text field in the library's block must survive.
        libBlock(0)->isMirror = 0x7e7e7e7e;
        CameraAlgoParams* lib = libBlock(0);
        // Guard bytes directly behind the two text fields, at offsets 2420 + 16 = 2436 and 2501 +
        // 65 = 2566. They reach the provider's block with the refresh, so a text copy that runs
        // one byte too far overwrites them.
        reinterpret_cast<uint8_t*>(lib)[2420 + 16] = 0xA5;
        reinterpret_cast<uint8_t*>(lib)[2501 + 65] = 0x5A;
        camhal::registerStaticMetadata(6, camhal::MetaBuilder()
                                              .u8(MTK_SENSOR_INFO_FACING, 1)
                                              .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, text(k.typeLen), false)
                                              .text(KELO_CAMERA_COMPOSITION, text(k.compLen), false)
                                              .build());
        IMetadata app = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).build();
        IMetadata::IEntry t(KELO_CONTROL_LOCALTIME);
        for (char ch : text(k.timeLen)) t.push_back(static_cast<MINT32>(ch));
        app.update(KELO_CONTROL_LOCALTIME, t);
        // Created anew for each case, so a matching line cannot come from an earlier length.
        camhal::LogCapture cap;
        Capture c = capture(&app);
        run(6, c, &app);
        auto b = lastShotBlock();
        ASSERT_NE(b, nullptr);
        SCOPED_TRACE(testing::Message() << k.typeLen << "/" << k.compLen << "/" << k.timeLen);
        std::string type = text(k.typeLen).substr(0, 16), comp = text(k.compLen).substr(0, 65);
        // At 16 characters or more the field is full and has no terminating NUL, so it has to be
        // compared by length and not read as a C string.
        EXPECT_EQ(std::string(b->cameraTypeShot, 16), type + std::string(16 - type.size(), '\0'));
        EXPECT_EQ(std::string(b->cameraCompositionShot, 65), comp + std::string(65 - comp.size(), '\0'));
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(b.get())[2436], 0xA5);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(b.get())[2566], 0x5A);
        std::string kept = text(k.timeLen).substr(0, 15);
        // An empty time must give 0, and std::stoull would throw on an empty string. With 16
        // characters only the first 15 count: 123456789123456.
        EXPECT_EQ(b->dumpTimestamp, kept.empty() ? 0u : std::stoull(kept));
        if (k.typeLen > 0) {
            // The log shows the text as cut but the count as supplied: for 17 characters it prints
            // 16 of them and count=17.
            EXPECT_TRUE(cap.contains("cameraTypeShot: " + type + ", count=" + std::to_string(k.typeLen)));
            EXPECT_TRUE(cap.contains("cameraCompositionShot: " + comp + ", count=" + std::to_string(k.compLen)));
        }
        if (k.timeLen > 0) {
            EXPECT_TRUE(cap.contains("localtime: " + kept + ", count=" + std::to_string(k.timeLen) + ", dumpTimestamp: " +
                                     std::to_string(std::stoull(kept))));
        }
    }
}

}  // namespace
}  // namespace cptest
