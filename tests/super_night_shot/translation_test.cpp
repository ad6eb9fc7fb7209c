// The night shot's parameter translation into its block. Faults caught: a
// gain scaled or placed wrong, a division by a zero green gain, faces taken
// outside the P1 window or beyond ten, a locked face query never given back,
// short-frame values from the wrong frames, a camera text keeping the tail of
// a longer earlier one, dumps written outside the dump root.
#include "sns_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <camhal_testing/DumpRoot.h>

namespace snstest {
namespace {

// The gains are integers in fixed point. The tests expect the sensor gain divided by 1024, the ISP
// gain by 4096 and the ADRC gain by 1000, so 4096, 8192 and 1500 become 4, 2 and 1.5. Lux and
// exposure index pass through unscaled.
IMetadata dynamicOf(MINT32 sensorGain, MINT32 ispGain, MINT64 exposureNs) {
    return camhal::MetaBuilder()
        .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, sensorGain)
        .i32(MTK_3A_FEATURE_AE_ISP_GAIN, ispGain)
        .i32(MTK_3A_FEATURE_ADRC_GAIN, 1500)
        .i32(MTK_3A_FEATURE_AE_LUX_INDEX, 250)
        .i32(MTK_3A_FEATURE_AE_EXPOSURE_INDEX, 321)
        .i64(ANDROID_SENSOR_EXPOSURE_TIME, exposureNs)
        .i32(MTK_SENSOR_SENSITIVITY, 800)
        .build();
}

IMetadata localTime(const char* text) {
    IMetadata m;
    IMetadata::IEntry e(KELO_CONTROL_LOCALTIME);
    // The tag carries the text as one 32-bit item per character, without a terminator.
    for (const char* p = text; *p; ++p) e.push_back<MINT32>(*p);
    m.update(e.tag(), e);
    return m;
}

TEST_F(SnsTest, FrameZeroWritesTheBurstsParameters) {
    scriptPlan(7);
    auto d = driver();
    // Added to the control metadata rather than assigned, so the night mode from driver() stays
    // and the frames are still selected.
    d.appControl += camhal::MetaBuilder().i32(ANDROID_JPEG_ORIENTATION, 90).i32(KELO_CONTROL_RAWNR_CAPTURE, 1).build();
    d.appControl += localTime("20261223185959123");
    d.dynamicBase = dynamicOf(4096, 8192, 66666666);
    d.halBase = camhal::MetaBuilder().i32(KELO_AWB_R_GAIN, 2048).i32(KELO_AWB_G_GAIN, 1024).i32(KELO_AWB_B_GAIN, 1536).build();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    const CameraAlgoParams& p = *sns().params();
    EXPECT_FLOAT_EQ(p.sensorGain, 4.f);
    EXPECT_FLOAT_EQ(p.ispGain, 2.f);
    EXPECT_FLOAT_EQ(p.adrcGain, 1.5f);
    EXPECT_NEAR(p.exposureTime, 66.67f, 0.01f);
    // The same 66666666 ns gives 66.67 in the float field, but the whole-millisecond field drops
    // the fraction.
    EXPECT_EQ(p.exposureTimeMs, 66);
    EXPECT_FLOAT_EQ(p.luxIndex, 250.f);
    EXPECT_FLOAT_EQ(p.expIndex, 321.f);
    EXPECT_FLOAT_EQ(p.sensorGainShot, 4.f);
    EXPECT_FLOAT_EQ(p.ispGainShot, 2.f);
    EXPECT_FLOAT_EQ(p.adrcGainShot, 1.5f);
    // Each white balance gain is divided by the green one: 2048 / 1024 = 2 for red, 1536 / 1024 =
    // 1.5 for blue, and green over itself is 1.
    EXPECT_FLOAT_EQ(p.awbRGainNorm, 2.f);
    EXPECT_FLOAT_EQ(p.awbBGainNorm, 1.5f);
    EXPECT_FLOAT_EQ(p.awbGGainNorm, 1.f);
    // The control metadata carried 0x80000, yet the block gets 0x8000000, the other mode value
    // that selects the night shot.
    EXPECT_EQ(p.shotMode, 0x8000000);
    EXPECT_EQ(p.jpegOrientation, 90);
    EXPECT_EQ(p.isRawnrCapture, 1);
    // The local time has 17 digits, of which the last two, "23", are dropped.
    EXPECT_EQ(p.dumpTimestamp, 202612231859591ull);  // 15 characters
    EXPECT_EQ(p.multiFrameCount, 7);
    EXPECT_EQ(p.bayerFilter, 1);
    EXPECT_EQ(p.remosaicShot, 1);
    EXPECT_EQ(p.cameraId, kBack);
    EXPECT_EQ(p.cameraFacingShot, 1);
    EXPECT_EQ(std::memcmp(p.blackLevel, sns().blackLevel(), sizeof(p.blackLevel)), 0);
    EXPECT_EQ(std::memcmp(p.shadingGainTable, sns().shadingGain(), sizeof(p.shadingGainTable)), 0);
    for (unsigned char b : p.nightShotReserved) EXPECT_EQ(b, 0);
}

TEST_F(SnsTest, MissingMetadataGivesTheDefaultsAndAZeroGreenGainNoRatio) {
    scriptPlan(7);
    {
        auto d = driver();
        // The frames get no metadata handles at all, so the values below are the translation's own
        // defaults and not readings.
        d.withMetadataHandles = false;
        ASSERT_EQ(d.negotiate(), 0);
        d.run();
        const CameraAlgoParams& p = *sns().params();
        EXPECT_FLOAT_EQ(p.sensorGain, 1.f);
        EXPECT_FLOAT_EQ(p.ispGain, 1.f);
        EXPECT_FLOAT_EQ(p.adrcGain, 1.f);
        EXPECT_FLOAT_EQ(p.luxIndex, 100.f);
        EXPECT_FLOAT_EQ(p.expIndex, 0.f);
        EXPECT_FLOAT_EQ(p.exposureTime, 33.f);
        EXPECT_EQ(p.exposureTimeMs, 33);
        EXPECT_EQ(p.jpegOrientation, 270);
        EXPECT_EQ(p.dumpTimestamp, 0u);
        EXPECT_FLOAT_EQ(p.awbGGainNorm, 0.f);
        EXPECT_EQ(p.faceInfo.faceNum, 0);
    }
    // Uses the same provider again, so the zeros checked below must come from this burst's own
    // translation.
    auto d = driver();
    // Red is present and green is 0, so a plain division would give infinity; both ratios must be
    // 0 instead.
    d.halBase = camhal::MetaBuilder().i32(KELO_AWB_R_GAIN, 2048).i32(KELO_AWB_G_GAIN, 0).build();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    EXPECT_FLOAT_EQ(sns().params()->awbRGainNorm, 0.f);
    EXPECT_FLOAT_EQ(sns().params()->awbGGainNorm, 0.f);
    EXPECT_TRUE(log.contains("SNS AWB green gain is 0"));
}

TEST_F(SnsTest, FacesComeFromTheNewestResultOfTheP1Window) {
    // The query window is 800 ms long and ends at the P1 timestamp, here 4.2 s to 5 s. The three
    // results lie at 4.1 s, 1 microsecond before the end and 1 ns after it, so only the middle one
    // qualifies.
    const MINT64 t = 5000000000;
    std::vector<camhal::FaceSpec> twelve;
    // Each coordinate differs by face and by side, so a swapped side or a shifted index shows:
    // face 9 is 9, 19, 29, 39.
    for (int k = 0; k < 12; ++k) twelve.push_back({k, 10 + k, 20 + k, 30 + k, 90, k});
    camhal::publishFaces(kBack, t - 900000000, {{1, 1, 2, 2, 50, 1}});  // before the window
    camhal::publishFaceCount(kBack, t - 1000, 12, twelve);
    camhal::publishFaces(kBack, t + 1, {{7, 7, 8, 8, 50, 1}});  // after it
    scriptPlan(7);
    auto d = driver();
    d.halBase = camhal::MetaBuilder().i64(MTK_P1NODE_FRAME_TIMESTAMP, t).i32(KELO_AWB_G_GAIN, 1024).build();
    ASSERT_EQ(d.negotiate(), 0);
    // Lock and unlock counts are compared as differences around run(), so queries made earlier do
    // not matter.
    const auto before = camhal::faceQueryCounts();
    d.run();
    const auto after = camhal::faceQueryCounts();
    const _tagKeloFaceInfo& f = sns().params()->faceInfo;
    // Twelve faces were published and ten are kept, which makes rect[9] the last one.
    ASSERT_EQ(f.faceNum, 10);
    EXPECT_EQ(f.rect[9].left, 9);
    EXPECT_EQ(f.rect[9].top, 19);
    EXPECT_EQ(f.rect[9].right, 29);
    EXPECT_EQ(f.rect[9].bottom, 39);
    EXPECT_EQ(after.locks, before.locks + 1);  // frame 0 only
    // Unlocks must rise by the same amount as locks, whatever the count was before.
    EXPECT_EQ(after.unlocks, after.locks - before.locks + before.unlocks);
    EXPECT_EQ(after.held, 0);
    EXPECT_EQ(after.lastStart, t - 800000000);
    EXPECT_EQ(after.lastEnd, t);
}

TEST_F(SnsTest, WithoutP1TimestampTheWindowEndsAtZero) {
    // Published at time 100, later than a window that ends at 0, so this face must not be taken.
    camhal::publishFaces(kBack, 100, {{1, 1, 2, 2, 50, 1}});
    scriptPlan(7);
    auto d = driver();
    d.halBase = camhal::MetaBuilder().i32(KELO_AWB_G_GAIN, 1024).build();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    EXPECT_TRUE(log.contains("SNS Cant get p1 timestamp meta."));
    EXPECT_EQ(camhal::faceQueryCounts().lastEnd, 0);
    EXPECT_EQ(sns().params()->faceInfo.faceNum, 0);
    EXPECT_EQ(camhal::faceQueryCounts().held, 0);
}

struct ShortCase {
    bool frontGrab;
    MINT32 frames;
    int first, second;  // frames carrying the short exposures; -1: none
};

class ShortFrames : public SnsTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortFrames, ShortExposuresComeFromTheirFrames) {
    const ShortCase c = GetParam();
    if (c.frontGrab) camhal::setProperty("vendor.debug.camera.sns.frontgrab.enable", "1");
    makeProvider();
    scriptPlan(c.frames);
    // The front-grab rows use library block 1 and the others block 0, so the marker values have to
    // go into the matching one.
    CameraAlgoParams* lib = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(c.frontGrab ? 1 : 0);
    // The marker is a value that no exposure or gain can have, which tells an array that was never
    // written from one written with zeros.
    for (float& v : lib->supernsExpoInfoForCpu) v = -7.f;
    auto d = driver(c.frontGrab ? kFront : kBack);
    // The frames get three distinct settings, so a value taken from the wrong frame shows. The
    // first short frame has gains 2 and 3 at 20 ms, the second 3 and 1 at 10 ms, and the rest 1
    // and 1 at 40 ms.
    d.editDynamic = [&](int i, IMetadata& m) {
        if (i == c.first) m = dynamicOf(2048, 3 * 4096, 20000000);
        else if (i == c.second) m = dynamicOf(3072, 4096, 10000000);
        else m = dynamicOf(1024, 4096, 40000000);
    };
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    const CameraAlgoParams& p = *sns().params();
    if (c.first >= 0) {
        EXPECT_FLOAT_EQ(p.sensorGainShort, 2.f);
        EXPECT_FLOAT_EQ(p.ispGainShort, 3.f);
        EXPECT_FLOAT_EQ(p.expoTimeShort, 20.f);
        // The array holds a pair per short frame, first the exposure in nanoseconds and then the
        // sensor gain, while expoTimeShort is in milliseconds.
        EXPECT_FLOAT_EQ(sns().expoInfoForCpu()[0], 20000000.f);
        EXPECT_FLOAT_EQ(sns().expoInfoForCpu()[1], 2.f);
    }
    if (c.second >= 0) {
        const float expected[4] = {20000000.f, 2.f, 10000000.f, 3.f};
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(p.supernsExpoInfoForCpu[k], expected[k]) << k;
    } else {
        // Without the second short frame, the provider's own array has its first pair but the
        // block's array is left alone.
        for (float v : p.supernsExpoInfoForCpu) EXPECT_FLOAT_EQ(v, -7.f);  // never written
        EXPECT_FLOAT_EQ(sns().expoInfoForCpu()[2], 0.f);
    }
}

// The short frames are 4 and 6 on the back camera and 7 and 9 with front grab. A burst of six ends
// at frame 5, so its second short frame never comes.
INSTANTIATE_TEST_SUITE_P(Frames, ShortFrames,
                         ::testing::Values(ShortCase{false, 10, 4, 6}, ShortCase{true, 12, 7, 9},
                                           ShortCase{false, 6, 4, -1}));

TEST_F(SnsTest, CameraTextsAfterALongerNameKeepNothingOfIt) {
    scriptPlan(7);
    {
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        d.run();
        // Read with an explicit length, because a type text of 16 characters leaves the field
        // without a terminator.
        EXPECT_EQ(std::string(sns().params()->cameraTypeShot, 10), "Wideophoto");
    }
    IMetadata tele = staticFor(1, "Tele");
    tele.update(KELO_CAMERA_COMPOSITION, camhal::MetaBuilder().text(KELO_CAMERA_COMPOSITION, "c").get().entryFor(KELO_CAMERA_COMPOSITION));
    camhal::registerStaticMetadata(kBack, tele);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    // The elements not listed are zero, so comparing all 16 bytes fails if any of the "ophoto"
    // from the earlier "Wideophoto" is still there. The 65-byte composition below is checked in
    // the same way.
    const char expectType[16] = {'T', 'e', 'l', 'e'};
    char expectComp[65] = {'c'};
    EXPECT_EQ(std::memcmp(sns().params()->cameraTypeShot, expectType, 16), 0);
    EXPECT_EQ(std::memcmp(sns().params()->cameraCompositionShot, expectComp, 65), 0);
    // A 16-character type fills the field without a terminator and is logged bounded.
    camhal::registerStaticMetadata(kBack, staticFor(1, "SixteenCharsLong"));
    auto d3 = driver();
    ASSERT_EQ(d3.negotiate(), 0);
    EXPECT_EQ(std::memcmp(sns().cameraType(), "SixteenCharsLong", 16), 0);
    EXPECT_TRUE(log.contains("cameraTypeShot: SixteenCharsLong, count="));
    d3.run();
}

TEST_F(SnsTest, DumpsGoUnderTheMovedRootWithTheFramesEV) {
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // creates.
    char root[] = "/tmp/sns_dump_XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    camhal::setDumpRoot(root);
    camhal::setProperty("vendor.debug.camera.sns.dump", "1");
    // The provider from SetUp was built before the dump property was set, so it is rebuilt to read
    // it.
    makeProvider();
    scriptPlan(7);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    camhal::setDumpRoot("");
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(std::string(root) + "/sns")) names.push_back(e.path().filename().string());
    int inputs = 0, outputs = 0;
    bool ev4 = false;
    for (const auto& n : names) {
        // Searched for inside the name, so whatever precedes these parts is left open.
        if (n.find("_sns_sensor(0)_ev(") != std::string::npos && n.find("_64x48_16bit.raw") != std::string::npos) ++inputs;
        // Frame 4 has EV -2 in the default list, printed with six decimals; finding it beside
        // Input_4 ties the EV to its own frame.
        if (n.find("_sns_sensor(0)_ev(-2.000000)_Input_4_64x48_16bit.raw") != std::string::npos) ev4 = true;
        if (n.find("_sns_sensor(0)_Output_0_64x48_16bit.raw") != std::string::npos) ++outputs;
    }
    // One input file for each of the seven planned frames, but a single output, since the burst
    // merges into one image.
    EXPECT_EQ(inputs, 7);
    EXPECT_TRUE(ev4);
    EXPECT_EQ(outputs, 1);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace snstest
