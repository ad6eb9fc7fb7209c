// The remosaic provider's translation into its own block, read at the
// algorithm call: full, absent and partial dynamic and HAL metadata, the app
// controls, the static facts, and the refresh from the right library block.
#include <cmath>
#include <cstring>

#include "remosaic_fixture.h"

namespace remosaictest {
namespace {

IMetadata fullDynamic() {
    return camhal::MetaBuilder()
        .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 2048)
        .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 8192)
        .i32(MTK_3A_FEATURE_AE_LUX_INDEX, 250)
        .i32(MTK_3A_FEATURE_ADRC_GAIN, 1500)
        .i32(MTK_3A_FEATURE_AE_EXPOSURE_INDEX, 77)
        .i64(ANDROID_SENSOR_EXPOSURE_TIME, 12345678)
        .i32(MTK_SENSOR_SENSITIVITY, 400)
        .build();
}

IMetadata fullHal() {
    return camhal::MetaBuilder()
        .i32(KELO_AWB_R_GAIN, 2000)
        .i32(KELO_AWB_G_GAIN, 1000)
        .i32(KELO_AWB_B_GAIN, 1500)
        .rect(MTK_FEATURE_FACE_RECTANGLES, MRect(10, 20, 30, 40))
        .build();
}

IMetadata fullApp() {
    camhal::MetaBuilder b;
    std::initializer_list<MINT32> chars = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0',
                                           '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    b.add<MINT32>(KELO_CONTROL_LOCALTIME, chars)
        .i32(ANDROID_JPEG_ORIENTATION, 90)
        .i32(KELO_CONTROL_CURRENTMODE, 5)
        .i32(KELO_CONTROL_REMOSAIC_MODE, 2)
        .i32(MTK_CONTROL_CAPTURE_REMOSAIC_EN, 1);
    return b.build();
}

class TranslationTest : public RemosaicTest {
protected:
    // Negotiates (so enRemosaic is read) and processes one capture; the block
    // the algorithm was given.
    std::shared_ptr<const CameraAlgoParams> run(MINT32 sensor, const IMetadata* dyn, const IMetadata* app,
                                                const IMetadata* hal) {
        Raw::Selection sel;
        sel.mSensorId = sensor;
        if (app) sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(*app));
        negotiate(sel);
        Capture c = capture(sensor, dyn, app, hal);
        EXPECT_EQ(driver->process(c.req), 0);
        return lastShotBlock();
    }
};

// Catches any field of the capture written from the wrong tag, scale or type,
// and fields the provider does not own that lose the library's values.
TEST_F(TranslationTest, FullMetadataSnapshot) {
    block(0)->isMirror = 4242;  // a field the remosaic does not write
    IMetadata dyn = fullDynamic(), app = fullApp(), hal = fullHal();
    auto p = run(kBack, &dyn, &app, &hal);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->sensorGain, 2.0f);
    EXPECT_FLOAT_EQ(p->sensorGainShot, 2.0f);
    EXPECT_FLOAT_EQ(p->ispGain, 2.0f);
    EXPECT_FLOAT_EQ(p->ispGainShot, 2.0f);
    EXPECT_FLOAT_EQ(p->adrcGain, 1.5f);
    EXPECT_FLOAT_EQ(p->adrcGainShot, 1.5f);
    EXPECT_FLOAT_EQ(p->luxIndex, 250.0f);
    EXPECT_FLOAT_EQ(p->expIndex, 77.0f);
    EXPECT_FLOAT_EQ(p->exposureTime, 12.345678f);
    EXPECT_EQ(p->exposureTimeMs, 12);
    EXPECT_FLOAT_EQ(p->awbRGainNorm, 2.0f);
    EXPECT_FLOAT_EQ(p->awbBGainNorm, 1.5f);
    EXPECT_FLOAT_EQ(p->awbGGainNorm, 1.0f);
    EXPECT_EQ(p->cameraFacingShot, 1);
    EXPECT_EQ(std::memcmp(p->cameraTypeShot, "Wide\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
    EXPECT_EQ(p->jpegOrientation, 90);
    EXPECT_EQ(p->remosaicShot, 1);
    EXPECT_EQ(p->shotMode, 0);
    EXPECT_EQ(p->enRemosaic, 1);
    EXPECT_EQ(p->bayerFilter, 0);
    EXPECT_EQ(p->dumpTimestamp, 123456789012345ull) << "the first 15 characters";
    EXPECT_EQ(p->isMirror, 4242);
    EXPECT_EQ(kelostandin::calls(kelostandin::Op::ShotStreamProcessV2).back().index, 0);
    EXPECT_TRUE(log.contains("shot raw modeType: 0, currentMode:5, remosaicMode=2, enRemosaic=1 ."));
    EXPECT_TRUE(log.contains("Remosaic isoValue: 400"));
    EXPECT_TRUE(log.contains("Remosaic face[0]: (10, 20, 30, 40), total 1"));
    EXPECT_TRUE(log.contains("bayerFilter : BAYER_RGGB(0)"));
}

struct PartialCase {
    const char* name;
    bool withDyn;
    std::vector<std::pair<MUINT32, MINT32>> dyn;  // int32 entries
    float sensorGain, ispGain, adrcGain, lux, expIndex, exposureMs;
    MINT32 exposureInt;
};

class PartialDynamicTest : public TranslationTest, public ::testing::WithParamInterface<PartialCase> {};

// Catches the defaults of a missing dynamic metadata applied to a present one
// (an absent entry reads 0 there) and the other way round.
TEST_P(PartialDynamicTest, AbsentValuesTakeTheirDefaults) {
    const PartialCase& c = GetParam();
    camhal::MetaBuilder b;
    for (auto& kv : c.dyn) b.i32(kv.first, kv.second);
    IMetadata dyn = b.build();
    auto p = run(kBack, c.withDyn ? &dyn : nullptr, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->sensorGain, c.sensorGain);
    EXPECT_FLOAT_EQ(p->ispGain, c.ispGain);
    EXPECT_FLOAT_EQ(p->adrcGain, c.adrcGain);
    EXPECT_FLOAT_EQ(p->luxIndex, c.lux);
    EXPECT_FLOAT_EQ(p->expIndex, c.expIndex);
    EXPECT_FLOAT_EQ(p->exposureTime, c.exposureMs);
    EXPECT_EQ(p->exposureTimeMs, c.exposureInt);
    // Without app metadata: no timestamp, the default orientation.
    EXPECT_EQ(p->dumpTimestamp, 0u);
    EXPECT_EQ(p->jpegOrientation, 270);
    EXPECT_EQ(p->enRemosaic, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartialDynamicTest,
    ::testing::Values(PartialCase{"NoDynamic", false, {}, 1.0f, 1.0f, 1.0f, 100.0f, 0.0f, 33.0f, 33},
                      PartialCase{"EmptyDynamic", true, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},
                      PartialCase{"OnlySensorGain",
                                  true,
                                  {{MTK_3A_FEATURE_AE_SENSOR_GAIN, 512}},
                                  0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0}),
    [](const ::testing::TestParamInfo<PartialCase>& i) { return std::string(i.param.name); });

struct AwbCase {
    const char* name;
    bool withHal;
    MINT32 r, g, b;  // -1: entry absent
    float rn, bn, gn;
};

class AwbTest : public TranslationTest, public ::testing::WithParamInterface<AwbCase> {};

// Catches an infinite or NaN gain from a zero or missing green gain, and
// gains written when the capture carries no HAL metadata.
TEST_P(AwbTest, GainsAreNormalisedToGreenOrZero) {
    const AwbCase& c = GetParam();
    camhal::MetaBuilder b;
    if (c.r >= 0) b.i32(KELO_AWB_R_GAIN, c.r);
    if (c.g >= 0) b.i32(KELO_AWB_G_GAIN, c.g);
    if (c.b >= 0) b.i32(KELO_AWB_B_GAIN, c.b);
    IMetadata hal = b.build();
    auto p = run(kBack, nullptr, nullptr, c.withHal ? &hal : nullptr);
    ASSERT_NE(p, nullptr);
    for (float v : {p->awbRGainNorm, p->awbBGainNorm, p->awbGGainNorm}) EXPECT_TRUE(std::isfinite(v));
    EXPECT_FLOAT_EQ(p->awbRGainNorm, c.rn);
    EXPECT_FLOAT_EQ(p->awbBGainNorm, c.bn);
    EXPECT_FLOAT_EQ(p->awbGGainNorm, c.gn);
    if (c.withHal && c.g <= 0) {
        EXPECT_TRUE(log.contains("AWB green gain is 0"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AwbTest,
                         ::testing::Values(AwbCase{"NoHal", false, 0, 0, 0, 0, 0, 0},
                                           AwbCase{"ZeroGreen", true, 900, 0, 700, 0, 0, 0},
                                           AwbCase{"MissingGreen", true, 900, -1, 700, 0, 0, 0},
                                           AwbCase{"MissingRed", true, -1, 500, 250, 0, 0.5f, 1.0f},
                                           AwbCase{"Full", true, 1024, 512, 768, 2.0f, 1.5f, 1.0f}),
                         [](const ::testing::TestParamInfo<AwbCase>& i) { return std::string(i.param.name); });

// Catches whole milliseconds taken from the float field instead of the exact
// time: 33999999 ns is 33.999999 ms, which a float rounds up to 34.0, but the
// capture ran 33 whole milliseconds.
TEST_F(TranslationTest, WholeMillisecondsAreTruncatedFromTheExactTime) {
    struct Case {
        MINT64 ns;
        MINT32 ms;
    };
    for (const Case& c : {Case{33999999, 33}, Case{66666666, 66}, Case{999999, 0},
                          Case{INT64_C(5000000000000000000), INT32_MAX}}) {
        IMetadata dyn = camhal::MetaBuilder().i64(ANDROID_SENSOR_EXPOSURE_TIME, c.ns).build();
        auto p = run(kBack, &dyn, nullptr, nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->exposureTimeMs, c.ms) << c.ns << " ns";
        EXPECT_FLOAT_EQ(p->exposureTime, static_cast<float>(static_cast<double>(c.ns) / 1000000.0)) << c.ns << " ns";
    }
}

// Catches a refresh from the block of the previous capture's camera: the
// facing is read first, so a front capture right after a back one starts from
// block 1, and a back capture after it from block 0 again.
TEST_F(TranslationTest, RefreshFollowsTheFacingOfThisCapture) {
    block(0)->isMirror = 100;
    block(1)->isMirror = 111;
    auto back = run(kBack, nullptr, nullptr, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->isMirror, 100);
    EXPECT_EQ(back->cameraFacingShot, 1);

    kelostandin::reset();
    auto front = run(kFront, nullptr, nullptr, nullptr);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->isMirror, 111);
    EXPECT_EQ(front->cameraFacingShot, 0);
    EXPECT_EQ(front->bayerFilter, 3);
    EXPECT_EQ(std::memcmp(front->cameraTypeShot, "Front", 6), 0);
    auto refreshes = kelostandin::calls(kelostandin::Op::GetAlgoParams);
    ASSERT_FALSE(refreshes.empty());
    EXPECT_EQ(refreshes.front().index, 1);
    EXPECT_EQ(kelostandin::calls(kelostandin::Op::ShotStreamProcessV2).back().index, 1);

    kelostandin::reset();
    auto again = run(kBack, nullptr, nullptr, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->isMirror, 100);
}

// Catches a camera type read past its 16 bytes, and a missing static entry
// that keeps an earlier capture's type or facing.
TEST_F(TranslationTest, StaticTextsAreBoundedAndAbsentOnesEmpty) {
    camhal::registerStaticMetadata(kBack, staticFor(1, "ABCDEFGHIJKLMNOPQRS", 1));
    auto p = run(kBack, nullptr, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p->cameraTypeShot, "ABCDEFGHIJKLMNOP", 16), 0);
    EXPECT_TRUE(log.contains("cameraTypeShot: ABCDEFGHIJKLMNOP, count=19"));

    camhal::registerStaticMetadata(kBack, camhal::MetaBuilder().u8(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, 1).build());
    auto q = run(kBack, nullptr, nullptr, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->cameraFacingShot, 0);
    for (char ch : q->cameraTypeShot) EXPECT_EQ(ch, 0);
    EXPECT_TRUE(log.contains("!no static info: MTK_SENSOR_INFO_FACING(ANDROID_LENS_FACING), mOpenId: 0"));
    EXPECT_TRUE(log.contains("cameraTypeShot !no static info: COM_KELO_CHI_OVERRIDE_CAMERATYPE"));

    camhal::clearStaticMetadata();
    auto r = run(kBack, nullptr, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(log.contains("pMetadataProvider.get() == NULL, mOpenId: 0"));
    EXPECT_EQ(r->cameraFacingShot, 0);
}

}  // namespace
}  // namespace remosaictest
