// The super-resolution zoom translation: what the one algorithm call of a
// burst finds in the provider's block.
#include "srzoom_fixture.h"

namespace srztest {
namespace {

using kelostandin::Op;

// Runs a whole burst whose frames carry `app` (the last frame's decides) and
// returns the block the algorithm was given.
class TranslationTest : public SrZoomTest {
protected:
    // Negotiates frame 0 with the plain zoom control whatever lastApp holds, so that the provider
    // accepts the burst even when lastApp has no mode in it. The result refers to the record kept
    // in the fixture, so it holds until the next call in the same test. It returns a value, which
    // rules out ASSERT macros, so failures here are reported with EXPECT and the function goes on.
    const CameraAlgoParams& burstWith(const IMetadata& lastApp, MINT32 sensor = kTele, bool lastHasApp = true) {
        make();
        IMetadata control = zoomApp().build();
        auto sel = selection(0, &control, sensor);
        EXPECT_EQ(drv.negotiate(sel), 0);
        for (int i = 0; i < 6; ++i) {
            // The first five frames ask for 2x, so a 2.0 in the block would show that an earlier
            // frame's zoom had leaked into the capture.
            frames.push_back(frame(i, 6, i == 5 ? lastApp : zoomApp(2.0f).build(), sensor));
            // Taken off the request after it is built, so the last frame has no app handle at all,
            // which is a different case from a handle to empty metadata.
            if (i == 5 && !lastHasApp) frames.back().req->mIMetadataApp = nullptr;
            drv.process(frames.back().req);
        }
        auto shots = kelostandin::calls(Op::ShotStreamProcessV2);
        EXPECT_EQ(shots.size(), 1u);
        static CameraAlgoParams* none = nullptr;
        if (shots.empty() || !shots[0].params) {
            ADD_FAILURE() << "no block recorded";
            if (!none) none = CameraAlgoParams::create().release();
            return *none;
        }
        // Copied out of the local list, which ends with this function. Tests also read the
        // instance index of the call from it.
        last = shots[0];
        return *last.params;
    }
    // The single algorithm call of the latest burstWith; its index tells which library instance
    // was used.
    kelostandin::Call last;
};

// Catches: zoom, orientation or localtime not read, the mode or camera type
// left as the library had them, faces read as corners.
// The library's camera type is pre-filled so that a type written without its
// zero padding shows.
TEST_F(TranslationTest, LastFrameSnapshot) {
    std::memset(block(0)->cameraTypeShot, 0xAB, sizeof(block(0)->cameraTypeShot));
    IMetadata app = zoomApp(4.0f)
                        .i32(ANDROID_JPEG_ORIENTATION, 90)
                        .add<MINT32>(KELO_CONTROL_LOCALTIME, {'2', '0', '2', '6', '1', '2', '2', '3'})
                        .add<MRect>(MTK_STATISTICS_FACE_RECTANGLES, {MRect(100, 200, 50, 60), MRect(0, 0, 10, 10)})
                        .build();
    const CameraAlgoParams& b = burstWith(app);
    EXPECT_FLOAT_EQ(b.zoomRatio, 4.0f) << "the last frame's zoom";
    EXPECT_EQ(b.jpegOrientation, 90);
    EXPECT_EQ(b.dumpTimestamp, 20261223u);
    EXPECT_EQ(b.shotMode, 0x1000000);
    EXPECT_EQ(std::memcmp(b.cameraTypeShot, "Master\0\0\0\0\0\0\0\0\0\0", 16), 0);
    EXPECT_EQ(b.cameraFacingShot, 1);
    EXPECT_EQ(last.index, 0);
    ASSERT_EQ(b.faceInfo.faceNum, 2);
    const __tagKeloRect& f = b.faceInfo.rect[0];
    EXPECT_EQ(f.left, 100);
    EXPECT_EQ(f.top, 200);
    EXPECT_EQ(f.right, 150);
    EXPECT_EQ(f.bottom, 260);
    EXPECT_EQ(b.faceInfo.rect[1].right, 10);
    EXPECT_EQ(b.faceInfo.rect[2].right, 0) << "slots past the count stay zero";
    EXPECT_TRUE(log.contains("shot zoomRatio: 4.000000"));
    EXPECT_TRUE(log.contains("localtime: 20261223, count=8, dumpTimestamp: 20261223"));
    EXPECT_TRUE(log.contains("shot modeType:16777216 currentMode =16777216"));
}

// Catches: defaults of 0 where the library expects 270, a face list longer
// than the block, a face box that overflows, hex localtime misparsed.
struct Defaults {
    const char* name;
    IMetadata app;
    // False removes the app handle from the last request; app is then ignored.
    bool hasApp;
    MINT32 orientation;
    float zoom;
    uint64_t timestamp;
    int faces;
};

class DefaultsTest : public TranslationTest, public ::testing::WithParamInterface<Defaults> {};

TEST_P(DefaultsTest, Values) {
    const Defaults& c = GetParam();
    const CameraAlgoParams& b = burstWith(c.app, kTele, c.hasApp);
    EXPECT_EQ(b.jpegOrientation, c.orientation);
    EXPECT_FLOAT_EQ(b.zoomRatio, c.zoom);
    EXPECT_EQ(b.dumpTimestamp, c.timestamp);
    EXPECT_EQ(b.faceInfo.faceNum, c.faces);
    EXPECT_EQ(b.shotMode, 0x1000000) << "written whatever the app says";
}

// Makes n distinct boxes, each 5 by 5 and shifted by its own index.
std::vector<MRect> manyFaces(int n) {
    std::vector<MRect> v;
    for (int i = 0; i < n; ++i) v.push_back(MRect(i, i, 5, 5));
    return v;
}

// Builds the entry by hand and calls update even for an empty list, so the empty entry goes
// through the same path as a filled one.
IMetadata withFaces(const std::vector<MRect>& faces) {
    IMetadata m;
    IMetadata::IEntry e(MTK_STATISTICS_FACE_RECTANGLES);
    for (const MRect& r : faces) e.push_back(r, Type2Type<MRect>());
    m.update(MTK_STATISTICS_FACE_RECTANGLES, e);
    return m;
}

// Without usable app values the block must hold orientation 270 and zoom 0, not the 2x of the
// earlier frames. Eleven faces are cut to the ten that are expected in the block. The text 0x1f is
// read as hexadecimal, 1 * 16 + 15 = 31, and of twenty localtime digits the first fifteen count.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultsTest,
    ::testing::Values(
        Defaults{"noAppMetadata", IMetadata(), false, 270, 0.0f, 0, 0},
        Defaults{"emptyApp", IMetadata(), true, 270, 0.0f, 0, 0},
        Defaults{"elevenFaces", withFaces(manyFaces(11)), true, 270, 0.0f, 0, 10},
        Defaults{"emptyFaceEntry", withFaces({}), true, 270, 0.0f, 0, 0},
        Defaults{"hexLocaltime",
                 camhal::MetaBuilder().add<MINT32>(KELO_CONTROL_LOCALTIME, {'0', 'x', '1', 'f'}).build(), true, 270,
                 0.0f, 31, 0},
        Defaults{"longLocaltimeCut",
                 camhal::MetaBuilder()
                     .add<MINT32>(KELO_CONTROL_LOCALTIME, {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2',
                                                           '3', '4', '5', '6', '7', '8', '9', '0'})
                     .build(),
                 true, 270, 0.0f, 123456789012345ull, 0}),
    [](const ::testing::TestParamInfo<Defaults>& i) { return std::string(i.param.name); });

TEST_F(TranslationTest, FaceBoxAtTheIntRangeSaturates) {
    // The left edge is 5 below the maximum and the width is 100, so a plain 32-bit sum would
    // overflow; the corner has to stop at INT32_MAX.
    const CameraAlgoParams& b = burstWith(withFaces({MRect(INT32_MAX - 5, INT32_MAX - 5, 100, 100)}));
    ASSERT_EQ(b.faceInfo.faceNum, 1);
    EXPECT_EQ(b.faceInfo.rect[0].right, INT32_MAX);
    EXPECT_EQ(b.faceInfo.rect[0].bottom, INT32_MAX);
}

// Catches: a front sensor run on the back instance, a missing facing taken as
// front (0) rather than unknown (-1).
TEST_F(TranslationTest, FrontSensorUsesInstanceOne) {
    const CameraAlgoParams& b = burstWith(zoomApp().build(), kFront);
    EXPECT_EQ(b.cameraFacingShot, 0);
    EXPECT_EQ(last.index, 1);
}

TEST_F(TranslationTest, UnknownSensorGivesFacingMinusOne) {
    // No static metadata is registered for 42, so the lookup finds no provider. Negotiation and
    // the algorithm call still have to go through.
    const CameraAlgoParams& b = burstWith(zoomApp().build(), 42);
    EXPECT_EQ(b.cameraFacingShot, -1);
    EXPECT_EQ(last.index, 0) << "the instance stays as it was";
    EXPECT_TRUE(log.contains("pMetadataProvider.get() == NULL, mOpenId: 42"));
}

TEST_F(TranslationTest, SensorWithoutFacingGivesMinusOne) {
    // Registered but empty: the lookup succeeds and the facing entry is what is missing, hence a
    // different log line from the unknown sensor.
    camhal::registerStaticMetadata(7, IMetadata());
    const CameraAlgoParams& b = burstWith(zoomApp().build(), 7);
    EXPECT_EQ(b.cameraFacingShot, -1);
    EXPECT_TRUE(log.contains("!no static info: MTK_SENSOR_INFO_FACING(ANDROID_LENS_FACING), mOpenId: 7"));
}

// Catches: the block not refreshed on every frame, or its capture fields
// written before the last frame.
TEST_F(SrZoomTest, BlockRefreshedEveryFrameCaptureFieldsOnlyOnTheLast) {
    make();
    // Writing to the library's own block makes its values recognisable when the provider copies
    // them.
    CameraAlgoParams* lib = block(0);
    lib->zoomRatio = 7.0f;
    lib->jpegOrientation = 11;
    // Read after block(0), which asks for the block itself and would otherwise upset the count.
    const size_t before = kelostandin::callCount(kelostandin::Op::GetAlgoParams);
    runFrames(0, 3);
    EXPECT_EQ(kelostandin::callCount(kelostandin::Op::GetAlgoParams), before + 4);
    EXPECT_FLOAT_EQ(impl().params()->zoomRatio, 7.0f) << "the library's value until the last frame";
    // Changed between two frames, so 12 can show up in the provider's block only if frame index 4
    // fetched it again.
    lib->jpegOrientation = 12;
    runFrames(4, 4);
    EXPECT_EQ(impl().params()->jpegOrientation, 12) << "refreshed on frame 5 too";
    runFrames(5, 5);
    EXPECT_EQ(kelostandin::callCount(kelostandin::Op::GetAlgoParams), before + 6);
    EXPECT_FLOAT_EQ(impl().params()->zoomRatio, 4.0f);
    // The last frame carries no orientation, so the default 270 replaces the library's 12.
    EXPECT_EQ(impl().params()->jpegOrientation, 270);
}

}  // namespace
}  // namespace srztest
