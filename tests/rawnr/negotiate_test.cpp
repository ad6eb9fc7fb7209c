// Raw NR negotiation, frame by frame. Catches a provider chosen by anything
// but the app's raw NR request or the enable switch, a participation decided
// once per burst instead of on every frame, a 3A object left alive or made on
// frames that do not need it, wrong selection words at 316 / 320 / 328, and
// per-frame metadata that is missing, carries the wrong EV, or leaks the
// low-light settings into an ordinary burst.
#include <NSCam/ImageFormat.h>
#include <cutils/properties.h>

#include <cmath>

#include "rawnr/RawNrFixture.h"

using namespace NSCam;
using rawnrtest::entryOf;
using rawnrtest::MultiFrame;

namespace {

class RawNrNegotiateTest : public rawnrtest::RawNrTest {};

struct Participation {
    MINT32 rawnr;
    const char* enable;  // "vendor.debug.camera.rawnr.enable", null: unset
    MINT32 currentMode;
    bool takesPart;
};

// On every frame of a 4-frame burst, not only the first.
TEST_F(RawNrNegotiateTest, ChosenByTheRawNrRequestOrTheSwitchOnEveryFrame) {
    const Participation table[] = {
        {1, nullptr, 0, true},          {0, "1", 0, true},         {0, nullptr, 0, false},
        {0, "0", 0, false},             {2, nullptr, 0, false},    {0, nullptr, 0x8080000, false},
        {0, nullptr, 0x40000, false},   {1, "0", 0, true},
    };
    ASSERT_TRUE(camhal::scriptTuningCount(4));
    for (const Participation& c : table) {
        SCOPED_TRACE(testing::Message() << "rawnr " << c.rawnr << " enable " << (c.enable ? c.enable : "-")
                                        << " mode " << c.currentMode);
        camhal::clearProperties();
        if (c.enable) camhal::setProperty("vendor.debug.camera.rawnr.enable", c.enable);
        makeProvider();
        IMetadata control = camhal::MetaBuilder()
                                .i32(KELO_CONTROL_RAWNR_CAPTURE, c.rawnr)
                                .i32(KELO_CONTROL_CURRENTMODE, c.currentMode)
                                .build();
        for (int i = 0; i < 4; ++i) {
            MultiFrame::Selection sel;
            EXPECT_EQ(negotiateFrame(sel, i, control, 4), c.takesPart ? 0 : android::BAD_VALUE) << "frame " << i;
        }
        // A frame whose request is dropped in the middle of a burst is declined.
        if (c.takesPart) {
            MultiFrame::Selection sel;
            EXPECT_EQ(negotiateFrame(sel, 2, camhal::MetaBuilder().i32(KELO_CONTROL_RAWNR_CAPTURE, 0).build(), 4),
                      c.enable && std::string(c.enable) == "1" ? 0 : android::BAD_VALUE);
        }
        provider.reset();
    }
}

// Without low-light mode no frame needs the 3A in negotiate: only the plan's
// (frame 0) is made. In low-light mode one per frame. Declines make none.
// Every object goes under its own name.
TEST_F(RawNrNegotiateTest, The3AIsMadeOnlyWhereNeededAndAlwaysReleased) {
    ASSERT_TRUE(camhal::scriptTuningCount(5));
    scriptLowLight(4, {0.f, -1.f, -2.f, 1.f});
    makeProvider();
    {
        auto d = driver(1, 0);
        ASSERT_EQ(d.negotiate(), 0);
        EXPECT_EQ(d.count(), 5);
        d.run();
        EXPECT_EQ(camhal::hal3ACounts("LLSHDR provider").created, 0);
        EXPECT_EQ(camhal::hal3ACounts("RAWNR provider").created, 1);
    }
    {
        auto d = driver(1, 1);
        ASSERT_EQ(d.negotiate(), 0);
        EXPECT_EQ(d.count(), 4);
        d.run();
        EXPECT_EQ(camhal::hal3ACounts("LLSHDR provider").created, 4);
        EXPECT_EQ(camhal::hal3ACounts("RAWNR provider").created, 2);
    }
    for (int i = 0; i < 8; ++i) {
        MultiFrame::Selection sel;
        EXPECT_EQ(negotiateFrame(sel, i % 4, camhal::MetaBuilder().i32(KELO_CONTROL_LLS_MODE, 1).build(), 4),
                  android::BAD_VALUE);
    }
    EXPECT_EQ(camhal::hal3ACounts("LLSHDR provider").created, 4) << "declined frames make no 3A";
    for (const char* user : {"LLSHDR provider", "RAWNR provider"}) {
        auto c = camhal::hal3ACounts(user);
        EXPECT_EQ(c.created, c.destroyed) << user;
    }
    EXPECT_EQ(camhal::halISPCounts("RAWNR provider").destroyed, 2);
    EXPECT_EQ(camhal::liveHal3AObjects(), 0);
    EXPECT_EQ(camhal::liveHalISPObjects(), 0);
    EXPECT_EQ(camhal::misnamedDestroys(), 0);
}

// Low-light mode without a 3A: the frame is declined with the 3A's line.
TEST_F(RawNrNegotiateTest, LowLightWithout3AIsDeclined) {
    ASSERT_TRUE(camhal::scriptTuningCount(5));
    makeProvider();
    MultiFrame::Selection sel;
    ASSERT_EQ(negotiateFrame(sel, 0, camhal::MetaBuilder().i32(KELO_CONTROL_RAWNR_CAPTURE, 1).build()), 0);
    camhal::setHal3AAvailable(-1, false);
    MultiFrame::Selection lls;
    IMetadata control = camhal::MetaBuilder().i32(KELO_CONTROL_RAWNR_CAPTURE, 1).i32(KELO_CONTROL_LLS_MODE, 1).build();
    EXPECT_EQ(negotiateFrame(lls, 1, control, 5), android::BAD_VALUE);
    EXPECT_TRUE(log.contains("LLSHDR create IHal3A instance failed"));
    EXPECT_EQ(camhal::liveHal3AObjects(), 0);
}

// Every frame: the selection words, LTM 14 and the raw14 flag, no raw capture
// type. Low-light frames: the word at 316 is 0, each carries its own EV in
// compensation steps (1/3) truncated toward zero and the tuning hint 5005.
TEST_F(RawNrNegotiateTest, SelectionWordsAndFrameMetadata) {
    const std::vector<float> evs = {0.f, -2.f, -0.5f, 1.4f, 2.f, -1.9f};
    const MINT32 expected[] = {0, -6, -1, 4, 6, -5};
    MINT32 mode = 0;
    scriptLowLight(9, evs, &mode);
    ASSERT_TRUE(camhal::scriptTuningCount(3));
    makeProvider();
    for (MINT32 lls : {0, 1}) {
        SCOPED_TRACE(lls);
        auto d = driver(1, lls);
        ASSERT_EQ(d.negotiate(), 0);
        ASSERT_EQ(d.count(), lls ? 6 : 3);
        if (lls) {
            EXPECT_EQ(mode, 4) << "the low-light EV setting is asked with mode 4";
        }
        for (int i = 0; i < d.count(); ++i) {
            SCOPED_TRACE(i);
            const MultiFrame::Selection& sel = d.frame(i).sel;
            EXPECT_EQ(sel.mRequestCount, d.count());
            EXPECT_EQ(sel.mField316, lls ? 0 : 1);
            EXPECT_EQ(sel.mField320, 0x4010005u);
            EXPECT_EQ(sel.mField328, 1000);
            EXPECT_TRUE(sel.mIBufferFull.getRequired());
            EXPECT_EQ(sel.mIBufferFull.getFormats(), std::vector<MINT>{eImgFmt_BAYER10});
            EXPECT_EQ(sel.mOBufferFull.getRequired(), i == 0);
            if (i == 0) {
                EXPECT_EQ(sel.mOBufferFull.getFormats(), std::vector<MINT>{eImgFmt_BAYER14_UNPAK});
            }
            auto hal = sel.mIMetadataHal.getAddtional();
            auto app = sel.mIMetadataApp.getAddtional();
            ASSERT_TRUE(hal && app);
            MINT32 v = 0;
            EXPECT_TRUE(entryOf<MINT32>(hal, MTK_ISP_LTM_BIT_MODE, &v) && v == 14);
            EXPECT_TRUE(entryOf<MINT32>(hal, MTK_KELO_RAW14_FLAG, &v) && v == 1);
            EXPECT_FALSE(entryOf<MINT32>(hal, MTK_KELO_RAW_CAPTURE_TYPE, &v));
            EXPECT_FALSE(entryOf<MUINT8>(hal, KELO_NOT_LAST_FRAME, reinterpret_cast<MUINT8*>(&v)));
            MINT32 comp = 99, hint = 0;
            EXPECT_EQ(entryOf<MINT32>(app, ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, &comp), lls == 1);
            EXPECT_EQ(entryOf<MINT32>(app, MTK_CONTROL_CAPTURE_TUNING_HINT, &hint), lls == 1);
            if (lls) {
                EXPECT_EQ(comp, expected[i]);
                EXPECT_EQ(hint, 5005);
            }
        }
        d.run();
    }
}

// No app control at the metadata step: still taken part in (result 0), the
// selection words set, no additional metadata.
TEST_F(RawNrNegotiateTest, NoControlStillSetsTheWords) {
    camhal::setProperty("vendor.debug.camera.rawnr.enable", "1");
    ASSERT_TRUE(camhal::scriptTuningCount(2));
    makeProvider();
    MultiFrame::Selection sel;
    sel.mSensorId = 0;
    EXPECT_EQ(provider->negotiate(sel), 0);
    EXPECT_TRUE(log.contains("RAWNR sel.mIMetadataApp.getControl() == NULL!"));
    EXPECT_EQ(sel.mField316, 1);
    EXPECT_EQ(sel.mField320, 0x4010005u);
    EXPECT_EQ(sel.mField328, 1000);
    EXPECT_FALSE(sel.mIMetadataApp.getAddtional());
    EXPECT_FALSE(sel.mIMetadataHal.getAddtional());
}

// A sensor without an AE step: a low-light frame carries no compensation
// (nothing meaningful to send) but still the hint; no step, no static
// provider: error lines, the frame goes on.
TEST_F(RawNrNegotiateTest, MissingStaticsAreLoggedAndTheFrameGoesOn) {
    registerSensor(0, 1, "wide", false);
    scriptLowLight(2, {-1.f, 1.f});
    ASSERT_TRUE(camhal::scriptTuningCount(2));
    makeProvider();
    auto d = driver(1, 1);
    ASSERT_EQ(d.negotiate(), 0);
    EXPECT_TRUE(log.contains("RAWNR !no static info: MTK_CONTROL_AE_COMPENSATION_STEP"));
    MINT32 v = 0;
    EXPECT_FALSE(entryOf<MINT32>(d.frame(0).sel.mIMetadataApp.getAddtional(), ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, &v));
    EXPECT_TRUE(entryOf<MINT32>(d.frame(0).sel.mIMetadataApp.getAddtional(), MTK_CONTROL_CAPTURE_TUNING_HINT, &v));
    d.run();

    MultiFrame::Selection sel;
    sel.mSensorId = 7;  // no static metadata at all
    sel.mIMetadataApp.setControl(camhal::MetaBuilder().i32(KELO_CONTROL_RAWNR_CAPTURE, 0).shared());
    EXPECT_EQ(provider->negotiate(sel), android::BAD_VALUE);
    EXPECT_TRUE(log.contains("RAWNR pMetadataProvider.get() == NULL, cameraId: 7"));
}

}  // namespace

namespace {
// The provider as the HAL builds it: property record of the raw NR member.
TEST_F(RawNrNegotiateTest, PropertyRecord) {
    makeProvider();
    const MultiFrame::Property& p = provider->property();
    EXPECT_STREQ(p.mName, "THIRD_PARTY_RAWNR");
    EXPECT_EQ(p.mFeatures, 0x20000000000000ull);
    EXPECT_EQ(p.mField16, 6);
    EXPECT_EQ(p.mField28, 7);
    EXPECT_EQ(p.mField29, 1);
    EXPECT_EQ(p.mField30, 255);
    EXPECT_TRUE(rawnr().tuningLoaded());
    EXPECT_TRUE(rawnr().tuningFunctionFound());
}
}  // namespace
