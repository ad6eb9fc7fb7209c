// The remosaic provider's negotiation: the sensor mode chosen from the driver
// name, the UI mode and the mode sizes; the declines and their order; and
// what an accepted selection carries.
#include <NS3Av3/IHal3A.h>

#include <cstring>

#include "remosaic_fixture.h"

namespace remosaictest {
namespace {

struct ModeCase {
    const char* name;
    const char* driver;  // null: the sensor has no driver name
    MINT32 uiMode;       // -1: no UI mode entry
    MSize custom3;
    MINT32 mode;
    const char* line;    // expected log line (null: none of the mode lines)
};

const ModeCase kModeCases[] = {
    {"Jn1HighResolutionLargerCustom3", kJN1, 29, MSize(8000, 6000), 7, "Update full sensor mode to CUSTOM3"},
    {"Jn1NormalUi", kJN1, 0, MSize(8000, 6000), 1, nullptr},
    {"Jn1HighResolutionCustom3OnlyWider", kJN1, 29, MSize(8000, 3000), 1, nullptr},
    {"Jn1NoUiEntry", kJN1, -1, MSize(8000, 6000), 1, nullptr},
    {"Jn1Rev3506", "SENSOR_DRVNAME_S5KJN1SQ03QM3506_MIPI_RAW", 29, MSize(8000, 6000), 7,
     "iss5kjn1sq03qm3506 high resolution mode"},
    {"Gh1SubstringNormalUi", "xx_S5KGH1SM24_yy", 0, MSize(8000, 6000), 9, "Update full sensor mode to CUSTOM5"},
    {"Gh1HighResolutionLargerCustom3", "S5KGH1SM24", 29, MSize(8000, 6000), 7, "GH1 in high resolution mode"},
    {"Gh1HighResolutionSmallCustom3", "S5KGH1SM24", 29, MSize(2000, 1500), 9, "Update full sensor mode to CUSTOM5"},
    {"Gw3Qm3502", "S5KGW3SP13QM3502", 0, MSize(8000, 6000), 9, "iss5kgw3sp13qm3502 Update full sensor mode to CUSTOM5"},
    {"Gw3Qm3503", "SENSOR_DRVNAME_S5KGW3SP13QM3503_MIPI_RAW", 0, MSize(8000, 6000), 9,
     "isGW3 Update full sensor mode to CUSTOM5"},
    {"Gw3Qm3501", "SENSOR_DRVNAME_S5KGW3SP13QM3501_MIPI_RAW", 0, MSize(8000, 6000), 9,
     "iss5kgw3sp13qm3501 Update full sensor mode to CUSTOM5"},
    {"UnlistedAlwaysHighResolution", "SENSOR_DRVNAME_OTHER_MIPI_RAW", 0, MSize(8000, 6000), 7,
     "Update full sensor mode to CUSTOM3"},
    {"UnlistedSizesDecide", "SENSOR_DRVNAME_OTHER_MIPI_RAW", 29, MSize(4000, 6000), 1, nullptr},
    {"NoDriverNameIsPlain", nullptr, 0, MSize(8000, 6000), 7, "Update full sensor mode to CUSTOM3"},
};

class SensorModeTest : public RemosaicTest, public ::testing::WithParamInterface<ModeCase> {};

// Catches a wrong row order, a UI mode read for sensors that are always in high
// resolution, a size rule that needs only one dimension, and a null driver
// name that crashes the classification.
TEST_P(SensorModeTest, ModeFollowsTheDriverNameTable) {
    const ModeCase& c = GetParam();
    if (c.driver)
        camhal::setSensorDriverName(kBack, c.driver);
    else
        camhal::clearSensorDriverName(kBack);
    setHw(kBack, kCapture, c.custom3, NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC);
    camhal::MetaBuilder control = enabled();
    if (c.uiMode >= 0) control.i32(KELO_CONTROL_CURRENT_UI_MODE, c.uiMode);
    Raw::Selection sel = selection(kBack, &control);
    ASSERT_EQ(negotiate(sel), 0);
    EXPECT_EQ(sel.mSensorMode, c.mode);
    if (c.line) {
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
    if (c.mode == 1) {
        EXPECT_FALSE(log.contains("Update full sensor mode"));
    }
    EXPECT_TRUE(log.contains(std::string("get sensor name in remosaic: sensor:") + (c.driver ? c.driver : "(null)")));
}

INSTANTIATE_TEST_SUITE_P(Table, SensorModeTest, ::testing::ValuesIn(kModeCases),
                         [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });

struct DeclineCase {
    const char* name;
    MINT32 pattern;
    bool rawOutput;
    int intent;      // -1: none
    int cshot;       // -1: none
    int enRemosaic;  // -1: none
    const char* threshold;  // property value, null: unset
    MERROR status;
    const char* line;
};

const DeclineCase kDeclineCases[] = {
    {"NotFourCell", 0, false, -1, -1, 1, nullptr, -22, "not a 4-cell sensor"},
    {"RawOutputBeforeControls", 1, true, 4, 1, 1, nullptr, -22, "Binning Size Raw Required for dng"},
    {"VideoRecordIntent", 1, false, 3, -1, 1, nullptr, -22, "disable remosaic for VSS"},
    {"VideoSnapshotEvenWhenEnabled", 1, false, 4, -1, 1, nullptr, -22, "disable remosaic for VSS"},
    {"VssBeforeCshot", 1, false, 4, 1, 1, nullptr, -22, "disable remosaic for VSS"},
    {"ContinuousShot", 1, false, 1, 1, 1, nullptr, -22, "disable remosaic for Cshot"},
    {"ContinuousShotFlagTwoIsNotOne", 1, false, -1, 2, 1, nullptr, 0, "enabled remosaic"},
    {"NotEnabled", 1, false, -1, -1, 0, nullptr, -22, "disable remosaic because AP didn't enable"},
    {"EnableAbsent", 1, false, -1, -1, -1, nullptr, -22, "disable remosaic because AP didn't enable"},
    {"ThresholdAboveTheValueAccepts", 1, false, -1, -1, 0, "1", 0, "enabled remosaic"},
    {"ThresholdZeroDoesNot", 1, false, -1, -1, 0, "0", -22, "disable remosaic because AP didn't enable"},
    {"StillIntentEnabled", 1, false, 2, 0, 1, nullptr, 0, "enabled remosaic"},
    {"HardwareRemosaicEnabled", 2, false, -1, -1, 1, nullptr, 0, "enabled remosaic"},
};

class DeclineTest : public RemosaicTest, public ::testing::WithParamInterface<DeclineCase> {};

// Catches a check out of order (a VSS reported as a continuous shot, a raw
// stream declined only when controls exist) and a declined selection that is
// configured or costs a 3A anyway.
TEST_P(DeclineTest, DeclinesInOrderAndLeavesTheSelectionAlone) {
    const DeclineCase& c = GetParam();
    setHw(kBack, kCapture, kCustom3, c.pattern);
    if (c.threshold) camhal::setProperty("vendor.debug.camera.threshold_4Cell", c.threshold);
    camhal::MetaBuilder control;
    if (c.intent >= 0) control.u8(ANDROID_CONTROL_CAPTURE_INTENT, static_cast<MUINT8>(c.intent));
    if (c.cshot >= 0) control.i32(MTK_CSHOT_FEATURE_CAPTURE, c.cshot);
    if (c.enRemosaic >= 0) control.i32(MTK_CONTROL_CAPTURE_REMOSAIC_EN, c.enRemosaic);
    Raw::Selection sel = selection(kBack, &control);
    sel.mRequestInfo.mHasAppRawOutput = c.rawOutput;
    EXPECT_EQ(negotiate(sel), c.status);
    EXPECT_TRUE(log.contains(c.line)) << c.line;
    if (c.status != 0) {
        EXPECT_EQ(sel.mSensorMode, -1);
        EXPECT_FALSE(sel.mIBufferFull.getRequired());
        EXPECT_EQ(sel.mIMetadataHal.getAddtional(), nullptr);
        EXPECT_EQ(camhal::hal3ACounts(k3AUser).created, 0);
        EXPECT_FALSE(log.contains("enabled remosaic"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DeclineTest, ::testing::ValuesIn(kDeclineCases),
                         [](const ::testing::TestParamInfo<DeclineCase>& i) { return std::string(i.param.name); });

// Catches an accepted capture that asks the HAL for the wrong buffers or
// metadata, adds more than the one request flag, or leaves its 3A behind.
TEST_F(RemosaicTest, AcceptedSelectionCarriesTheWholeContract) {
    camhal::MetaBuilder control = enabled().i32(KELO_CONTROL_CURRENT_UI_MODE, 29);
    Raw::Selection sel = selection(kBack, &control);
    ASSERT_EQ(negotiate(sel), 0);

    EXPECT_EQ(sel.mSensorMode, 7);
    auto add = sel.mIMetadataHal.getAddtional();
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->count(), 1u);
    auto e = add->entryFor(KELO_REMOSAIC_REQUEST);
    ASSERT_EQ(e.count(), 1u);
    EXPECT_EQ(e.type(), NSCam::TYPE_MUINT8);
    EXPECT_EQ(e.itemAt<MUINT8>(0), 1);
    EXPECT_EQ(sel.mIMetadataApp.getAddtional(), nullptr);

    const std::vector<MINT> formats = {0x2213, 0x2201, 0x2217};
    for (const BufferSelection* b : {&sel.mIBufferFull, &sel.mOBufferFull}) {
        EXPECT_TRUE(b->getRequired());
        EXPECT_EQ(b->getFormats(), formats);
        EXPECT_EQ(b->getSizes(), std::vector<MINT>{eImgSize_Full});
    }
    for (const MetadataSelection* m : {&sel.mIMetadataDynamic, &sel.mIMetadataApp, &sel.mIMetadataHal,
                                       &sel.mOMetadataApp, &sel.mOMetadataHal})
        EXPECT_TRUE(m->getRequired());

    auto counts = camhal::hal3ACounts(k3AUser);
    EXPECT_EQ(counts.created, 1);
    EXPECT_EQ(counts.destroyed, 1);
    EXPECT_EQ(camhal::liveHal3AObjects(), 0);
    EXPECT_EQ(camhal::misnamedDestroys(), 0);
    auto calls = camhal::hal3ACalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].cmd, 540u);
    EXPECT_EQ(calls[0].arg1, 0);
    EXPECT_EQ(calls[0].arg2, 0);
    EXPECT_EQ(calls[0].sensorId, kBack);
    EXPECT_TRUE(log.contains("enabled remosaic"));
    EXPECT_EQ(impl().openId(), kBack);
    EXPECT_EQ(impl().remosaicEnabled(), 1);
}

// Catches a capture accepted without the 3A prepared for it (the mended
// decline) and a capture without app controls being refused.
TEST_F(RemosaicTest, WithoutA3ATheCaptureIsDeclinedWithoutControlsItIsAccepted) {
    Raw::Selection sel = selection(kBack, nullptr);
    EXPECT_EQ(negotiate(sel), 0);
    EXPECT_EQ(sel.mSensorMode, 1) << "without controls the UI mode reads 0: no high resolution";
    EXPECT_EQ(impl().remosaicEnabled(), 0);

    camhal::setHal3AAvailable(kBack, false);
    camhal::MetaBuilder control = enabled();
    Raw::Selection sel2 = selection(kBack, &control);
    EXPECT_EQ(negotiate(sel2), -22);
    EXPECT_TRUE(log.contains("create IHal3A instance failed"));
    EXPECT_EQ(sel2.mSensorMode, -1);
    EXPECT_EQ(sel2.mIMetadataHal.getAddtional(), nullptr);
    EXPECT_FALSE(sel2.mOBufferFull.getRequired());
}

// Catches sizes kept from a failed hardware query: the sensor then counts as
// not 4-cell and the capture is declined with the update's error line.
TEST_F(RemosaicTest, FailedHardwareUpdateDeclines) {
    setHw(kBack, kCapture, kCustom3, NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC, false);
    camhal::MetaBuilder control = enabled().i32(KELO_CONTROL_CURRENT_UI_MODE, 29);
    Raw::Selection sel = selection(kBack, &control);
    EXPECT_EQ(negotiate(sel), -22);
    EXPECT_TRUE(log.contains("cannot properly update infos"));
    EXPECT_TRUE(log.contains("sensor capture Size is 0x0"));
    EXPECT_TRUE(log.contains("sensor custom3 Size is 0x0"));
}

// Catches a property rebuilt on every call, and an in-place flag that a later
// hardware-remosaic negotiation turns back on.
TEST_F(RemosaicTest, PropertyIsFilledOnceAndSoftwareRemosaicClearsInPlaceForGood) {
    const Raw::Property& p = driver->property();
    EXPECT_STREQ(p.mName, "KELO_Remosaic");
    EXPECT_EQ(p.mFeatures, 4u);
    EXPECT_EQ(p.mField16, 0);
    EXPECT_EQ(p.mField17, 1);
    EXPECT_EQ(p.mInPlace, 1u);

    setHw(kBack, kCapture, kCustom3, NSCamHW::FOUR_CELL_SENSOR_HW_REMOSAIC);
    camhal::MetaBuilder control = enabled();
    Raw::Selection a = selection(kBack, &control);
    ASSERT_EQ(negotiate(a), 0);
    EXPECT_EQ(driver->property().mInPlace, 1u);

    setHw(kBack, kCapture, kCustom3, NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC);
    Raw::Selection b = selection(kBack, &control);
    ASSERT_EQ(negotiate(b), 0);
    EXPECT_TRUE(log.contains("Update InPlace property for sw-remosaic"));
    EXPECT_EQ(driver->property().mInPlace, 0u);

    setHw(kBack, kCapture, kCustom3, NSCamHW::FOUR_CELL_SENSOR_HW_REMOSAIC);
    Raw::Selection c = selection(kBack, &control);
    ASSERT_EQ(negotiate(c), 0);
    EXPECT_EQ(&driver->property(), &p);
    EXPECT_EQ(p.mInPlace, 0u);
    EXPECT_STREQ(p.mName, "KELO_Remosaic");
}

// Catches operations without their scope lines (tag, thread id and name).
TEST_F(RemosaicTest, OperationsWriteTheirScopeLines) {
    driver->init();
    driver->uninit();
    size_t enter = 0, exit = 0;
    for (const auto& l : log.lines()) {
        if (l.tag != "keloRemosaic") continue;
        if (l.text.find("[init] + ") != std::string::npos || l.text.find("[uninit] + ") != std::string::npos)
            ++enter;
        if (l.text.find("[init] -") != std::string::npos || l.text.find("[uninit] -") != std::string::npos) ++exit;
    }
    EXPECT_EQ(enter, 2u);
    EXPECT_EQ(exit, 2u);
}

}  // namespace
}  // namespace remosaictest
