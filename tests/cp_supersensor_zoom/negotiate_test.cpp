// Negotiation of the super-resolution zoom provider: who takes part, and what
// each frame of the burst asks of the HAL.
#include <NSCam/FeatureBits.h>

#include "srzoom_fixture.h"

namespace srztest {
namespace {

// Catches: a mode bit or the force switch read wrongly (0 switching a mode
// request off, 1 not forcing), a declined frame reported as taken.
struct Participation {
    const char* enable;  // property value, null = unset
    bool hasControl;
    MINT32 currentmode;
    MERROR expected;
};

class ParticipationTest : public SrZoomTest, public ::testing::WithParamInterface<Participation> {};

TEST_P(ParticipationTest, ModeBitOrForceSwitch) {
    const Participation& c = GetParam();
    if (c.enable) camhal::setProperty("vendor.debug.camera.superzoom.enable", c.enable);
    make();
    IMetadata control = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, c.currentmode).build();
    auto sel = selection(0, c.hasControl ? &control : nullptr);
    EXPECT_EQ(drv.negotiate(sel), c.expected);
    if (c.expected == 0) {
        EXPECT_TRUE(log.contains("SuperZoom ON, m_enable="));
        EXPECT_EQ(sel.mRequestCount, 6);
    } else {
        EXPECT_TRUE(log.contains("SuperZoom OFF, m_enable="));
        EXPECT_TRUE(log.contains("return BAD_VALUE!"));
        EXPECT_EQ(sel.mRequestCount, 0) << "a declined frame is left as the HAL gave it";
        EXPECT_FALSE(sel.mIBufferFull.getRequired());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ParticipationTest,
    ::testing::Values(Participation{nullptr, true, kClearZoom, 0},            // mode alone
                      Participation{nullptr, true, kClearZoom | 0x81, 0},     // other bits too
                      Participation{nullptr, true, 0x0800000, -22},           // the bit below
                      Participation{nullptr, true, 0, -22},                   //
                      Participation{nullptr, false, 0, -22},                  // no control at all
                      Participation{"1", true, 0, 0},                         // forced
                      Participation{"1", false, 0, 0},                        // forced, no control
                      Participation{"0", true, kClearZoom, 0},                // 0 does not switch off
                      Participation{"0", true, 0, -22},                       //
                      Participation{"2", true, 0, -22}));                     // only 1 forces

// Catches: the output asked for on every frame (the HAL would allocate six),
// the count not written on later frames, the ISP smoothing instruction
// missing, the burst's sensor taken from a later frame.
TEST_F(SrZoomTest, EveryFrameAsksForItsInputAndOnlyTheFirstForTheOutput) {
    make();
    IMetadata control = zoomApp().build();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        auto sel = selection(i, &control, i == 0 ? kTele : kFront);
        ASSERT_EQ(drv.negotiate(sel), 0);
        EXPECT_EQ(sel.mRequestCount, 6);
        EXPECT_TRUE(sel.mIBufferFull.getRequired());
        EXPECT_EQ(sel.mIBufferFull.getFormats(), std::vector<MINT>{eImgFmt_NV21});
        EXPECT_EQ(sel.mIBufferFull.getSizes(), std::vector<MINT>{eImgSize_Full});
        EXPECT_TRUE(sel.mIMetadataDynamic.getRequired());
        EXPECT_TRUE(sel.mIMetadataApp.getRequired());
        EXPECT_TRUE(sel.mIMetadataHal.getRequired());
        EXPECT_EQ(sel.mOBufferFull.getRequired(), i == 0);
        EXPECT_EQ(sel.mOMetadataApp.getRequired(), i == 0);
        EXPECT_EQ(sel.mOMetadataHal.getRequired(), i == 0);
        if (i == 0) {
            EXPECT_EQ(sel.mOBufferFull.getFormats(), std::vector<MINT>{eImgFmt_NV21});
            EXPECT_EQ(sel.mOBufferFull.getSizes(), std::vector<MINT>{eImgSize_Full});
        } else {
            EXPECT_TRUE(sel.mOBufferFull.getFormats().empty());
        }
        auto add = sel.mIMetadataHal.getAddtional();
        ASSERT_TRUE(add);
        MINT32 v = 0;
        ASSERT_TRUE(kelo::tryGetMetadata<MINT32>(add.get(), MTK_KELO_DISABLE_ISP_SMOOTH, v));
        EXPECT_EQ(v, 1);
        EXPECT_EQ(add->count(), 1u) << "the additional HAL metadata carries only the instruction";
        EXPECT_FALSE(sel.mIMetadataApp.getAddtional()) << "no additional app metadata";
    }
    EXPECT_EQ(impl().openId(), kTele) << "the sensor of the burst comes from its first frame";
    EXPECT_EQ(log.count("Set MTK_KELO_DISABLE_ISP_SMOOTH to 1!"), 6u);
}

// Catches: an additional metadata attached when the HAL gave no control (the
// instruction goes with the app's request only).
TEST_F(SrZoomTest, ForcedWithoutControlAttachesNothing) {
    camhal::setProperty("vendor.debug.camera.superzoom.enable", "1");
    make();
    auto sel = selection(0, nullptr);
    ASSERT_EQ(drv.negotiate(sel), 0);
    EXPECT_FALSE(sel.mIMetadataHal.getAddtional());
    EXPECT_TRUE(sel.mOBufferFull.getRequired());
}

// Catches: a property byte in the wrong place or left at the HAL's default,
// a record that ends before its byte at offset 32, a second record per
// instance.
TEST_F(SrZoomTest, PropertyRecord) {
    make();
    const auto& p = drv.property();
    EXPECT_STREQ(p.mName, "TP_SRZOOM");
    EXPECT_EQ(p.mFeatures, 0x4000000000000ull);
    EXPECT_EQ(p.mFeatures, NSCam::TP_FEATURE_SRZOOM);
    const auto* b = reinterpret_cast<const uint8_t*>(&p);
    EXPECT_EQ(b[16], 6);
    int32_t w20, w24;
    std::memcpy(&w20, b + 20, 4);
    std::memcpy(&w24, b + 24, 4);
    EXPECT_EQ(w20, 1);
    EXPECT_EQ(w24, 0);
    EXPECT_EQ(b[28], 0);
    EXPECT_EQ(b[29], 0);
    EXPECT_EQ(b[30], 255);
    EXPECT_EQ(b[31], 1);
    // The record reaches past offset 31: its byte at 32 is part of it, and 0.
    ASSERT_GT(sizeof(p), 32u);
    EXPECT_EQ(b[32], 0);
    auto other = Driver::fromRegistry("TP_SRZOOM");
    EXPECT_EQ(&other.property(), &p) << "one record for every instance";
}

}  // namespace
}  // namespace srztest
