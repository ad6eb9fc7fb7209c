// The night shot's exposure plan and selection. Faults caught: a plan count
// that indexes past the EV list or announces an empty burst, an EV sent
// through a zero step, the built-in shading table picked for the wrong sensor
// (or cells of other channels overwritten), 3A or ISP objects left alive or
// destroyed under another name.
#include "sns_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace snstest {
namespace {

// One scripted plan reply and what negotiation must make of it. frames is compared only when
// result is 0, so the declined rows leave it at 0.
struct CountCase {
    MINT32 reply;
    MINT32 sensor;
    MINT32 raw14;
    MERROR result;
    int frames;
};

class PlanCount : public SnsTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PlanCount, ReplyCountsAreCappedAndEmptyPlansDeclined) {
    const CountCase c = GetParam();
    scriptPlan(c.reply);
    auto d = driver(c.sensor);
    // This assignment replaces the control metadata that driver() built, so the night mode has to
    // be put in again beside the raw14 flag; with mode 0 and no switch the selection itself would
    // be declined.
    d.appControl = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, kNightMode).i32(KELO_CONTROL_RAW14_CAPTURE, c.raw14).build();
    EXPECT_EQ(d.negotiate(), c.result);
    if (c.result == 0) {
        EXPECT_EQ(d.count(), c.frames);
        EXPECT_EQ(sns().frameCount(), c.frames);
        // The scripted custom-EV reply was given the address of evMode, which starts at -1, so a 3
        // here shows that the plan's query reached that reply.
        EXPECT_EQ(evMode, 3);
    } else {
        EXPECT_TRUE(log.contains("get capture param fail."));
    }
}

// Replies of 0 and below are declined with -22 (BAD_VALUE), 16 passes unchanged and 20 is cut to
// 16, the length of the scripted EV list. Raw14 on the back camera overrides even a reply of 0
// with 10 frames.
INSTANTIATE_TEST_SUITE_P(Counts, PlanCount,
                         ::testing::Values(CountCase{0, kBack, 0, -22, 0}, CountCase{-4, kBack, 0, -22, 0},
                                           CountCase{1, kBack, 0, 0, 1}, CountCase{7, kBack, 0, 0, 7},
                                           CountCase{10, kBack, 0, 0, 10}, CountCase{16, kBack, 0, 0, 16},
                                           CountCase{20, kBack, 0, 0, 16},
                                           // raw14 on the back camera: 10 whatever the reply
                                           CountCase{12, kBack, 1, 0, 10}, CountCase{3, kBack, 1, 0, 10},
                                           CountCase{0, kBack, 1, 0, 10},
                                           // raw14 on the front camera is no raw14 burst
                                           CountCase{12, kFront, 1, 0, 12}));

TEST_F(SnsTest, EVsBecomeCompensationStepsTruncatedTowardZero) {
    scriptPlan(10);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    // Each step count is the frame's EV divided by the 1/3 step, with the fraction dropped: -2
    // gives -6, -0.5 gives -1.5 and so -1, 0.3 gives 0.9 and so 0. Rounding to nearest would turn
    // that 0.9 into 1.
    const std::vector<MINT32> expected = {0, 0, 0, 0, -6, -1, -9, 3, 0, 0};
    for (int i = 0; i < 10; ++i) {
        MINT32 comp = 99;
        ASSERT_TRUE(item<MINT32>(appAdded(d, i), ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, comp)) << i;
        EXPECT_EQ(comp, expected[static_cast<size_t>(i)]) << i;
        // Preset to a value that is neither answer, so a flag that was not read cannot pass.
        // Frames 0 to 8 must carry 1 and frame 9 must carry 0.
        MUINT8 notLast = 9;
        ASSERT_TRUE(item<MUINT8>(halAdded(d, i), KELO_NOT_LAST_FRAME, notLast));
        EXPECT_EQ(notLast, i == 9 ? 0 : 1);
    }
    EXPECT_FLOAT_EQ(sns().frameEVAt(6), -3.f);
    EXPECT_FLOAT_EQ(sns().frameEVAt(12), 0.f);  // outside the plan
}

TEST_F(SnsTest, AZeroOrNegativeCompensationStepSendsNoCompensation) {
    // The three steps are a zero numerator, a zero denominator and a negative value.
    for (MRational step : {MRational(0, 1), MRational(1, 0), MRational(-1, 3)}) {
        camhal::registerStaticMetadata(kBack, staticFor(1, "Wide", step));
        makeProvider();
        // Cleared in each round, so the message found below belongs to this step and not to the
        // one before it.
        log.clear();
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        MINT32 comp = 0;
        // Frame 4 plans EV -2, which a 1/3 step would send as -6. The tag has to be missing
        // altogether here, not present with 0.
        EXPECT_FALSE(item<MINT32>(appAdded(d, 4), ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, comp));
        EXPECT_TRUE(log.contains("SNS no usable AE compensation step"));
        MINT32 type = 0;
        EXPECT_TRUE(item<MINT32>(halAdded(d, 4), MTK_KELO_RAW_CAPTURE_TYPE, type));  // the rest still goes
    }
}

struct ModeCase {
    const char* enable;  // property value, null: unset
    MINT32 mode;
    MERROR result;
};

class Selection : public SnsTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(Selection, TheModeOrTheSwitchSelectsNightShot) {
    const ModeCase c = GetParam();
    // SetUp has already built a provider, so the property takes effect only through the rebuild on
    // the next line.
    if (c.enable) camhal::setProperty("vendor.debug.camera.sns.enable", c.enable);
    makeProvider();
    auto d = driver(kBack, c.mode);
    EXPECT_EQ(d.negotiate(), c.result);
}

// Either mode value selects without the property, and "1" selects even with mode 0. A "0" does not
// veto the night mode, and an unrelated mode bit is declined like no mode.
INSTANTIATE_TEST_SUITE_P(Modes, Selection,
                         ::testing::Values(ModeCase{nullptr, 0x80000, 0}, ModeCase{nullptr, 0x8000000, 0},
                                           ModeCase{"1", 0, 0}, ModeCase{"0", 0x80000, 0},
                                           ModeCase{nullptr, 0, -22}, ModeCase{nullptr, 0x40000, -22}));

TEST_F(SnsTest, WithoutAppControlTheFrameRunsWithoutItsExtraMetadata) {
    // With no control metadata there is no mode to read, so the switch is what gets this frame
    // selected.
    camhal::setProperty("vendor.debug.camera.sns.enable", "1");
    makeProvider();
    auto d = driver();
    d.controlMissing = true;
    ASSERT_EQ(d.negotiate(), 0);
    EXPECT_EQ(halAdded(d, 0), nullptr);
    EXPECT_TRUE(log.contains("SNS sel.mIMetadataApp.getControl() == NULL!"));
}

struct ShadeCase {
    const char* driverName;  // null: the sensor list has no name
    const float* table;      // null: the 3A's table
};

class Shading : public SnsTest, public ::testing::WithParamInterface<ShadeCase> {};

TEST_P(Shading, TheDriverNamePicksTheTableIntoChannelOneCells) {
    const ShadeCase c = GetParam();
    // SetUp registers a name for the back sensor, so the null row has to remove it; an empty name
    // is a separate row.
    if (c.driverName)
        camhal::setSensorDriverName(kBack, c.driverName);
    else
        camhal::clearSensorDriverName(kBack);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    // Kept in a local because src may point into it for the whole loop; the data of a temporary
    // would be gone after this statement.
    const std::vector<float> t3A = table3A();
    const float* src = c.table ? c.table : t3A.data();
    const float* g = sns().shadingGain();
    for (int r = 0; r < 13; ++r)
        for (int col = 0; col < 17; ++col) {
            // The source has 68 floats per row with the gains at even positions, while the result
            // packs 17 cells of four channels per row. For r = 1 and col = 2 the cell starts at
            // (17 + 2) * 4 = 76, so g[77] must equal src[72].
            const int cell = (r * 17 + col) * 4;
            EXPECT_FLOAT_EQ(g[cell + 1], src[68 * r + 2 * col]) << r << "," << col;
            EXPECT_EQ(g[cell + 0], 0.f);
            EXPECT_EQ(g[cell + 2], 0.f);
            EXPECT_EQ(g[cell + 3], 0.f);
        }
    if (!c.driverName) {
        EXPECT_TRUE(log.contains("SNS no sensor driver name: no row matches"));
    }
}

// The third name has extra text on both sides and still picks its table, so a key only has to
// occur inside the name. "IMX355" without the "QM3505" part contains no key, and like the empty
// and missing names it falls back to the 3A's table.
INSTANTIATE_TEST_SUITE_P(
    Tables, Shading,
    ::testing::Values(ShadeCase{"SENSOR_DRVNAME_IMX355QM3505_MIPI_RAW", qm3505_imx355_sns_shadetable.v},
                      ShadeCase{"SENSOR_DRVNAME_S5KGM1STQM3504_MIPI_RAW", qm3504_s5kgm1st_sns_shadetable.v},
                      ShadeCase{"x_SENSOR_DRVNAME_S5KGW3SP13QM3503_MIPI_RAW_y", qm3503_s5kgw3sp13_sns_shadetable.v},
                      ShadeCase{"SENSOR_DRVNAME_IMX355_MIPI_RAW", nullptr}, ShadeCase{"", nullptr},
                      ShadeCase{nullptr, nullptr}));

// The tables' contents: the measured wide-sensor rows, the fill value and the
// four distinct contents among the eight.
TEST(SnsShadeTables, LayoutRowsAndSharedContents) {
    const float* w = qm3503_s5kgw3sp13_sns_shadetable.v;
    EXPECT_FLOAT_EQ(w[0], 2.5514f);
    // Row 6, column 8 is the middle of the 13 by 17 grid, and its gain is also the minimum that
    // the loop below finds.
    EXPECT_FLOAT_EQ(w[68 * 6 + 2 * 8], 1.0037f);
    EXPECT_FLOAT_EQ(w[68 * 12 + 2 * 16], 2.5655f);
    EXPECT_FLOAT_EQ(w[1], 0.000001f);
    // The gains of a row end at position 2 * 16 = 32, so 34 lies past the last one and must hold
    // the fill value, as position 1 does between two gains.
    EXPECT_FLOAT_EQ(w[68 * 3 + 34], 0.000001f);
    float lo = 10, hi = 0;
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 17; ++c) {
            lo = std::min(lo, w[68 * r + 2 * c]);
            hi = std::max(hi, w[68 * r + 2 * c]);
        }
    EXPECT_FLOAT_EQ(lo, 1.0037f);
    EXPECT_FLOAT_EQ(hi, 2.5711f);
    // Compares whole tables byte by byte, fill values included.
    auto same = [](const SnsShadeTable& a, const SnsShadeTable& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    EXPECT_TRUE(same(qm3503_s5k3p9sp_sns_shadetable, qm3505_imx355_sns_shadetable));
    EXPECT_TRUE(same(qm3503_s5k3p9sp_sns_shadetable, qm3506_imx355_sns_shadetable));
    EXPECT_TRUE(same(qm3503_s5k3p9sp_sns_shadetable, qm3506_hi1634q_sns_shadetable));
    EXPECT_TRUE(same(qm3505_s5kjn1sq03_sns_shadetable, qm3506_s5kjn1sq03_sns_shadetable));
    EXPECT_FALSE(same(qm3503_s5k3p9sp_sns_shadetable, qm3505_s5kjn1sq03_sns_shadetable));
    EXPECT_FALSE(same(qm3504_s5kgm1st_sns_shadetable, qm3503_s5kgw3sp13_sns_shadetable));
    EXPECT_EQ(sizeof(sns_shadetable_list), 8u * 64u);
    EXPECT_STREQ(sns_shadetable_list[4].key, "SENSOR_DRVNAME_IMX355QM3505_MIPI_RAW");
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            if (i != j) {
                // Keys are matched as substrings of the driver name, so a key contained in another
                // one would match that sensor's name too and make the pick depend on list order.
                EXPECT_EQ(std::strstr(sns_shadetable_list[i].key, sns_shadetable_list[j].key), nullptr);
            }
}

TEST_F(SnsTest, PlanReadsBlackLevelsAndRefreshesTheBlock) {
    CameraAlgoParams* lib = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(0);
    // Written before negotiation, so finding 1234 through sns().params() afterwards shows that
    // planning brought the library's value into the provider's block.
    lib->luxIndex = 1234.f;
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    // Elements 0 and 3 are the first and last of the four offsets scripted in SetUp, 64 to 67.
    EXPECT_EQ(sns().blackLevel()[0], 64);
    EXPECT_EQ(sns().blackLevel()[3], 67);
    EXPECT_FLOAT_EQ(sns().params()->luxIndex, 1234.f);
    EXPECT_EQ(camhal::hal3ACounts("SNS provider").created, 1);
    EXPECT_EQ(camhal::hal3ACounts("SNS provider").destroyed, 1);
    EXPECT_EQ(camhal::halISPCounts("SNS provider").destroyed, 1);
    // Later frames do not plan again.
    EXPECT_EQ(camhal::hal3ACounts("SNS provider").created, 1);
}

TEST_F(SnsTest, MissingISPOr3AFailsThePlanAndLeavesNothingAlive) {
    camhal::setHalISPAvailable(kBack, false);
    auto d = driver();
    EXPECT_EQ(d.negotiate(), -22);
    EXPECT_TRUE(log.contains("SNS create pHalISP instance failed"));
    camhal::setHalISPAvailable(kBack, true);
    camhal::setHal3AAvailable(kBack, false);
    log.clear();
    // The second attempt has the ISP back but no 3A, so it fails one step later than the first.
    EXPECT_EQ(d.negotiate(), -22);
    EXPECT_TRUE(log.contains("SNS create IHal3A instance failed"));
    // One creation over both attempts: the first got no ISP object, and the second got one that
    // must be destroyed on the way out, although the plan failed.
    EXPECT_EQ(camhal::halISPCounts("SNS provider").created, 1);
    EXPECT_EQ(camhal::halISPCounts("SNS provider").destroyed, 1);
}

TEST_F(SnsTest, MissingStaticMetadataKeepsTheMembersAndStillPlans) {
    camhal::clearStaticMetadata();
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    EXPECT_TRUE(log.contains("SNS pMetadataProvider.get() == NULL, mOpenId: 0"));
    // An empty metadata object is a different case from none: the lookup succeeds and the single
    // tags are what is missing, so other messages are expected.
    camhal::registerStaticMetadata(kBack, IMetadata());
    log.clear();
    ASSERT_EQ(d.negotiate(), 0);
    EXPECT_TRUE(log.contains("SNS !no static info: MTK_CONTROL_AE_COMPENSATION_STEP"));
    EXPECT_TRUE(log.contains("cameraCompositionShot !no static info: KELO_CAMERA_COMPOSITION"));
}

}  // namespace
}  // namespace snstest
