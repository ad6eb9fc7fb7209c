// The HDR member's own steps. Catches a selection rule that takes other mode
// bits for HDR, compensation divided by a zero step, dummy frames announced
// before the last frame, an ISO gain that stops at 64 or loses its fraction
// (ISO 50 is a gain of 0.5, not 0), faces taken from the
// container on devices that do not need it or outside the window, and last
// frame fields left from a longer text.
#include <NSCam/IMetadata.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "hdr/HdrSteps.h"
#include "support/Ledger.h"

namespace {

using camhal::MetaBuilder;
using NSCam::IMetadata;
using NSCam::MRect;
namespace hdr = kelo::hdr;

MINT32 i32Of(const IMetadata& m, MUINT32 tag, MINT32 absent = -12345) {
    IMetadata::IEntry e = m.entryFor(tag);
    return e.isEmpty() ? absent : e.itemAt<MINT32>(0);
}

struct SelectionCase {
    bool hasControl;
    MINT32 hdrState, currentMode, enable;
    bool selected;
};

class HdrSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(HdrSelectionTest, StateModeBitOrSwitch) {
    const SelectionCase& c = GetParam();
    auto control = MetaBuilder()
                       .i32(KELO_CONTROL_HDR_STATE, c.hdrState)
                       .i32(KELO_CONTROL_CURRENTMODE, c.currentMode)
                       .build();
    hdr::Controls ctl = hdr::readControls(c.hasControl ? &control : nullptr);
    EXPECT_EQ(hdr::selected(ctl, c.enable), c.selected);
    EXPECT_EQ(ctl.flicker, 1) << "flicker defaults to 1";
}

INSTANTIATE_TEST_SUITE_P(Rule, HdrSelectionTest,
                         ::testing::Values(SelectionCase{true, 1, 0, -1, true},
                                           SelectionCase{true, 0, 2, -1, true},
                                           SelectionCase{true, 0, 0x40000, -1, false},
                                           SelectionCase{true, 0, 0x8080000, -1, false},
                                           SelectionCase{true, 2, 0, -1, false},
                                           SelectionCase{true, 0, 3, 0, true},
                                           SelectionCase{true, 0, 0, 1, true},
                                           SelectionCase{true, 0, 0, 0, false},
                                           SelectionCase{false, 1, 2, -1, false},
                                           SelectionCase{false, 0, 0, 1, true}));

TEST(HdrControls, FlickerIsReadAndLogged) {
    camhal::LogCapture log;
    auto control = MetaBuilder().i32(ANDROID_STATISTICS_SCENE_FLICKER, 2).build();
    EXPECT_EQ(hdr::readControls(&control).flicker, 2);
    EXPECT_TRUE(log.contains("flickmode mode =2", "KeloHDRProvider"));
}

TEST(HdrGain, FromSensitivityAboveAndBelowTheCap) {
    const struct {
        MINT32 iso;
        float gain;
    } cases[] = {{0, 0.f},       {50, 0.5f},      {150, 1.5f},     {100, 1.f},
                 {3200, 32.f},   {6400, 64.f},    {12800, 128.f},  {25600, 256.f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(hdr::gainFromSensitivity(c.iso), c.gain) << c.iso;
}

TEST(HdrGain, FrameExposureFromDynamicMetadataOrDefaults) {
    hdr::FrameExposure none = hdr::frameExposure(nullptr, 0, 3);
    EXPECT_FLOAT_EQ(none.gain, 1.0f);
    EXPECT_FLOAT_EQ(none.shutterMs, 33.0f);
    auto dyn = MetaBuilder()
                   .i64(ANDROID_SENSOR_EXPOSURE_TIME, 66666666)
                   .i32(MTK_SENSOR_SENSITIVITY, 12800)
                   .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 2048)
                   .build();
    camhal::LogCapture log;
    hdr::FrameExposure e = hdr::frameExposure(&dyn, 1, 3);
    EXPECT_FLOAT_EQ(e.gain, 128.0f);
    EXPECT_NEAR(e.shutterMs, 66.666666f, 1e-4);
    EXPECT_TRUE(log.contains("HDR mRequestIndex 1, mRequestCount 3, sensorGain: 2.000000, tempSensorGain: 2048"));
}

// The frame's compensation when there is one, the HDR scene mode, raw
// capture type 3, and nothing of night shot's.
TEST(HdrFrameSettings, CompensationSceneModeAndRawType) {
    for (bool withComp : {true, false}) {
        IMetadata app, hal;
        const MINT32 comp = -6;
        hdr::addFrameSettings(&app, &hal, withComp ? &comp : nullptr);
        EXPECT_EQ(i32Of(app, ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION), withComp ? -6 : -12345);
        EXPECT_EQ(app.entryFor(ANDROID_CONTROL_SCENE_MODE).itemAt<MUINT8>(0), 18);
        EXPECT_EQ(i32Of(hal, MTK_KELO_RAW_CAPTURE_TYPE), 3);
        EXPECT_TRUE(hal.entryFor(MTK_KELO_SUPER_NIGHT_ON).isEmpty());
    }
}

TEST(HdrDummyFrames, AnnouncedOnTheLastFrameOnly) {
    for (bool last : {false, true}) {
        NSCam::NSPipelinePlugin::MultiFrame::Selection sel;
        hdr::attachDummyFrames(sel, 2, last);
        ASSERT_TRUE(sel.mIMetadataApp.getDummy());
        ASSERT_TRUE(sel.mIMetadataHal.getDummy());
        EXPECT_TRUE(sel.mIMetadataApp.getDummy()->isEmpty());
        EXPECT_EQ(sel.mDummyFrameCount, last ? 2 : 0);
        EXPECT_EQ(i32Of(*sel.mIMetadataHal.getDummy(), KELO_HDR_DUMMY_FRAME), last ? 1 : -12345);
    }
    NSCam::NSPipelinePlugin::MultiFrame::Selection sel;
    hdr::attachDummyFrames(sel, 300, true);
    EXPECT_EQ(sel.mDummyFrameCount, 255) << "an 8-bit count is capped, not wrapped";
}

class HdrFacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        camhal::clearProperties();
        camhal::clearFaces();
    }
    void TearDown() override {
        camhal::clearProperties();
        camhal::clearFaces();
    }
};

TEST_F(HdrFacesTest, AppRectanglesKeepTheFirstTen) {
    IMetadata::IEntry e(MTK_STATISTICS_FACE_RECTANGLES);
    for (int i = 0; i < 12; ++i) e.push_back(MRect(10 * i, 20 * i, 10 * i + 5, 20 * i + 5));
    IMetadata app;
    app.update(MTK_STATISTICS_FACE_RECTANGLES, e);
    _tagKeloFaceInfo f = hdr::burstFaces(&app, nullptr, 500000000);
    EXPECT_EQ(f.faceNum, 10);
    EXPECT_EQ(f.rect[9].left, 90);
    EXPECT_EQ(f.rect[9].top, 180);
    EXPECT_EQ(f.rect[9].right, 95);
    EXPECT_EQ(f.rect[9].bottom, 185);
}

// Without app faces the container is asked only on the two models, for the
// newest result of the window [p1 - tolerance, p1], and given back.
TEST_F(HdrFacesTest, ContainerWindowOnlyOnTheModelsThatNeedIt) {
    camhal::publishFaces(0, 1000, {{1, 2, 3, 4, 90, 1}});
    camhal::publishFaces(0, 5000, {{5, 6, 7, 8, 90, 1}, {9, 10, 11, 12, 80, 2}});
    camhal::publishFaces(0, 9000, {{50, 60, 70, 80, 90, 1}});  // after p1
    auto hal = MetaBuilder().i64(MTK_P1NODE_FRAME_TIMESTAMP, 6000).build();
    IMetadata app;

    const long locksBefore = camhal::faceQueryCounts().locks;
    EXPECT_EQ(hdr::burstFaces(&app, &hal, 5500).faceNum, 0) << "model unknown";
    EXPECT_EQ(camhal::faceQueryCounts().locks, locksBefore) << "the container is not asked";

    for (const char* model : {"QM3503R_ZN", "QM3504R_ZN"}) {
        camhal::setProperty("ro.product.model.qzt", model);
        _tagKeloFaceInfo f = hdr::burstFaces(&app, &hal, 5500);
        EXPECT_EQ(f.faceNum, 2) << model;
        EXPECT_EQ(f.rect[1].left, 9);
        EXPECT_EQ(f.rect[1].bottom, 12);
        camhal::FaceQueryCounts q = camhal::faceQueryCounts();
        EXPECT_EQ(q.lastStart, 500);
        EXPECT_EQ(q.lastEnd, 6000);
        EXPECT_EQ(q.held, 0) << "every query is unlocked";
    }
    camhal::setProperty("ro.product.model.qzt", "QM3503R_ZNX");
    EXPECT_EQ(hdr::burstFaces(&app, &hal, 5500).faceNum, 0) << "exact model only";

    // No P1 time: the window ends at 0 and finds nothing, with an error line.
    camhal::setProperty("ro.product.model.qzt", "QM3503R_ZN");
    camhal::LogCapture log;
    IMetadata noP1;
    EXPECT_EQ(hdr::burstFaces(&app, &noP1, 5500).faceNum, 0);
    EXPECT_TRUE(log.contains("kelo hdr Cant get p1 timestamp meta."));
    EXPECT_EQ(camhal::faceQueryCounts().lastEnd, 0);
}

TEST(HdrLastFrame, FieldsFromAppMetadataOrDefaults) {
    auto params = CameraAlgoParams::create();
    std::memcpy(params->cameraTypeShot, "Wideophoto_long", 15);
    auto app = MetaBuilder()
                   .i32(ANDROID_JPEG_ORIENTATION, 90)
                   .add<MINT32>(KELO_CONTROL_LOCALTIME, {'1', '2', '3', '4'})
                   .build();
    hdr::writeLastFrameFields(params.get(), &app);
    EXPECT_EQ(params->shotMode, 2);
    EXPECT_EQ(std::memcmp(params->cameraTypeShot, "Master\0\0\0\0\0\0\0\0\0\0", 16), 0);
    EXPECT_EQ(params->cameraFacingShot, -1);
    EXPECT_EQ(params->jpegOrientation, 90);
    EXPECT_EQ(params->portraitShotState + params->styleShotParams + params->genderShotType +
                  params->beautyShotState,
              4);
    EXPECT_EQ(params->dumpTimestamp, 1234u);

    hdr::writeLastFrameFields(params.get(), nullptr);
    EXPECT_EQ(params->jpegOrientation, 270);
    EXPECT_EQ(params->dumpTimestamp, 0u);
    EXPECT_EQ(hdr::frameModeFor(3), 4);
    EXPECT_EQ(hdr::frameModeFor(6), 0);
    EXPECT_EQ(hdr::frameModeFor(1), 0);
}

IMetadata dynamicFor(MINT32 iso, MINT64 exposureNs) {
    return MetaBuilder().i32(MTK_SENSOR_SENSITIVITY, iso).i64(ANDROID_SENSOR_EXPOSURE_TIME, exposureNs).build();
}

// Runs the translation over a whole burst as the frame does, one frame at a time.
void translateBurst(CameraAlgoParams* p, hdr::BurstExposures& b, int count, const IMetadata* app,
                    MINT32 isoBase) {
    for (int i = 0; i < count; ++i) {
        IMetadata dyn = dynamicFor(isoBase * (i + 1), 10000000LL * (i + 1));
        hdr::translateFrame(p, b, i, count, app, nullptr, &dyn, 500000000);
    }
}

// Gains and shutters land per frame and reach the block on the last frame; a
// shorter burst after a longer one leaves no entries of the longer one.
TEST(HdrTranslation, GainsAndShuttersPerFrameAndAShorterBurstStartsClean) {
    auto p = CameraAlgoParams::create();
    hdr::BurstExposures b;
    translateBurst(p.get(), b, 6, nullptr, 100);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(p->hdrGains[i], float(i + 1)) << i;
        EXPECT_FLOAT_EQ(p->hdrShutters[i], 10.0f * (i + 1)) << i;
    }
    EXPECT_EQ(p->hdrFrameMode, 0);

    translateBurst(p.get(), b, 3, nullptr, 3200);
    EXPECT_FLOAT_EQ(p->hdrGains[0], 32.0f);
    EXPECT_FLOAT_EQ(p->hdrGains[2], 96.0f);
    EXPECT_FLOAT_EQ(p->hdrShutters[2], 30.0f);
    for (int i = 3; i < 6; ++i) {
        EXPECT_FLOAT_EQ(p->hdrGains[i], 0.0f) << i;
        EXPECT_FLOAT_EQ(p->hdrShutters[i], 0.0f) << i;
    }
    EXPECT_EQ(p->hdrFrameMode, 4);

    // Without dynamic metadata: gain 1, 33 ms.
    hdr::translateFrame(p.get(), b, 0, 1, nullptr, nullptr, nullptr, 0);
    EXPECT_FLOAT_EQ(p->hdrGains[0], 1.0f);
    EXPECT_FLOAT_EQ(p->hdrShutters[0], 33.0f);
    EXPECT_FLOAT_EQ(p->hdrGains[1], 0.0f);
}

// Frame 0 takes the faces, the last frame the last-frame fields, also when
// the burst has one frame; the frames between write neither.
TEST(HdrTranslation, FacesOnFrameZeroLastFrameFieldsOnTheLastEvenAlone) {
    auto app = MetaBuilder().rect(MTK_STATISTICS_FACE_RECTANGLES, MRect(1, 2, 3, 4)).i32(ANDROID_JPEG_ORIENTATION, 180).build();
    for (int count : {1, 3}) {
        auto p = CameraAlgoParams::create();
        p->shotMode = 77;
        p->jpegOrientation = 5;
        hdr::BurstExposures b;
        for (int i = 0; i < count; ++i) {
            hdr::translateFrame(p.get(), b, i, count, &app, nullptr, nullptr, 0);
            if (i == 0) {
                EXPECT_EQ(p->faceInfo.faceNum, 1);
            }
            if (i + 1 < count) {
                EXPECT_EQ(p->shotMode, 77) << "not before the last frame";
            }
            if (i > 0) p->faceInfo.faceNum = 9;  // frames after 0 leave the faces alone
        }
        EXPECT_EQ(p->shotMode, 2) << count;
        EXPECT_EQ(p->jpegOrientation, 180) << count;
        EXPECT_EQ(p->cameraFacingShot, -1);
        EXPECT_EQ(p->faceInfo.faceNum, count == 1 ? 1 : 9);
    }
}

// Whatever index the HAL sends, nothing is written past the six entries.
TEST(HdrTranslation, IndexesPastTheEntriesAreNotStored) {
    auto p = CameraAlgoParams::create();
    hdr::BurstExposures b;
    IMetadata dyn = dynamicFor(800, 5000000);
    camhal::LogCapture log;
    for (int i : {6, 7, 200, -1}) hdr::translateFrame(p.get(), b, i, 255, nullptr, nullptr, &dyn, 0);
    EXPECT_EQ(log.count("outside the 6 gain and shutter entries"), 4u);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(b.gains[i], 0.0f);
    hdr::translateFrame(p.get(), b, 254, 255, nullptr, nullptr, &dyn, 0);  // last frame of 255
    EXPECT_FLOAT_EQ(p->hdrGains[0], 0.0f);
    EXPECT_EQ(p->shotMode, 2);
}

// The end-of-burst command reaches the sensor's 3A with both arguments 0, and
// the object is destroyed under its own name; a missing 3A only logs.
TEST(HdrBurstDone, CommandSentAndObjectDestroyedByName) {
    camhal::resetHal3A();
    hdr::notifyBurstDone(2);
    auto calls = camhal::hal3ACalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].cmd, 0x200u);
    EXPECT_EQ(calls[0].sensorId, 2);
    EXPECT_EQ(calls[0].arg1, 0);
    EXPECT_EQ(calls[0].arg2, 0);
    EXPECT_EQ(camhal::hal3ACounts("HDR provider").created, 1);
    EXPECT_EQ(camhal::hal3ACounts("HDR provider").destroyed, 1);
    EXPECT_EQ(camhal::misnamedDestroys(), 0);

    camhal::setHal3AAvailable(-1, false);
    camhal::LogCapture log;
    hdr::notifyBurstDone(2);
    EXPECT_TRUE(log.contains("HDR create IHal3A instance failed"));
    EXPECT_EQ(camhal::liveHal3AObjects(), 0);
    camhal::resetHal3A();
}

}  // namespace
