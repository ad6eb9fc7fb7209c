// Contracts of the night-shot burst that the whole-burst tests do not look at
// and a refactor can break without them turning red: the locks a batch runs
// under, what a request still holds when its outcome is reported, which
// sensor the burst's facts come from, the AE step at its edges, the dump
// timestamp's base, the block's fields the member leaves alone, and the count
// every frame announces by itself.
#include <camhal_testing/Hal3A.h>

#include <cstring>
#include <string>

#include "sns_fixture.h"
#include "support/BlockPattern.h"
#include "support/BurstContracts.h"

namespace snstest {
namespace {

// Sensor ids that are neither their camera index (0 back, 1 front) nor 0.
constexpr MINT32 kBackFive = 5;
constexpr MINT32 kFrontThree = 3;

class SnsContractTest : public SnsTest {
protected:
    void SetUp() override {
        SnsTest::SetUp();
        camhal::registerStaticMetadata(kBackFive, staticFor(1, "Tele"));
        camhal::registerStaticMetadata(kFrontThree, staticFor(0, "Selfie"));
        kelostandin::setRecordBlocks(true);
    }
    void TearDown() override {
        kelostandin::setArrivalHook(Op::ShotStreamProcessV2, {});
        SnsTest::TearDown();
    }
};

// Catches a batch run outside snsprocesslock or the capture lock: the family
// lock dropped from process(), or the member's traits naming another family's
// mutex. Each of the six batches of a 16-frame burst looks from another
// thread while the algorithm call is arriving.
TEST_F(SnsContractTest, EveryBatchRunsUnderTheFamilyMutexAndTheCaptureLock) {
    scriptPlan(16);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    support::expectEachBatchUnderLocks(d, snsprocesslock, "snsprocesslock", g_shot_process_Lock, 6);
}

struct OutcomeCase {
    const char* name;
    camhal::BurstDriver::RunOptions options;
    size_t completed, aborted;
};

// Catches a request reported (completed, or aborted by abort or uninit)
// while one of its buffers is still acquired: the release moved after the
// report, or left to a later step.
TEST_F(SnsContractTest, EveryRequestsBuffersAreReleasedBeforeItsOutcome) {
    OutcomeCase cases[3] = {{"completed", {}, 7, 0}, {"aborted", {}, 3, 4}, {"uninit", {}, 0, 3}};
    cases[1].options.abortAfter = 3;
    cases[1].options.abortFrames = {1};  // ends the burst; frames 4 to 6 then complete as failed
    cases[2].options.uninitAfter = 2;
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        scriptPlan(7);
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        support::expectBuffersReleasedBeforeEachOutcome(d, c.options, c.completed, c.aborted);
    }
}

struct SensorCase {
    MINT32 sensor;         // negotiated
    MINT32 requestSensor;  // what the HAL's requests say
    int instance;          // the camera index of the sensor's facing
    MINT32 facing;
    const char* type;
};

class SnsSensorTest : public SnsContractTest, public ::testing::WithParamInterface<SensorCase> {};

// Catches the block's cameraId taken from the camera index or from the
// request instead of the negotiated sensor, and the plan or the statics asked
// of another sensor than the burst's.
TEST_P(SnsSensorTest, TheBurstsFactsComeFromTheNegotiatedSensor) {
    const SensorCase c = GetParam();
    scriptPlan(7);
    auto d = driver(c.sensor);
    ASSERT_EQ(d.negotiate(), 0);
    for (int i = 0; i < d.count(); ++i) d.frame(i).request->mSensorId = c.requestSensor;
    d.run();
    auto shots = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shots.size(), 1u);
    ASSERT_TRUE(shots[0].params);
    const CameraAlgoParams& p = *shots[0].params;
    EXPECT_EQ(p.cameraId, c.sensor);
    EXPECT_EQ(p.cameraFacingShot, c.facing);
    EXPECT_STREQ(p.cameraTypeShot, c.type);
    EXPECT_EQ(shots[0].index, c.instance);
    support::expectCommandsToSensor(c.sensor);
    for (auto& done : d.completed()) EXPECT_EQ(done.second, 0);
}

INSTANTIATE_TEST_SUITE_P(Sensors, SnsSensorTest,
                         ::testing::Values(SensorCase{kBackFive, kFrontThree, 0, 1, "Tele"},
                                           SensorCase{kFrontThree, kBackFive, 1, 0, "Selfie"}),
                         [](const ::testing::TestParamInfo<SensorCase>& i) {
                             return "Sensor" + std::to_string(i.param.sensor) + "Request" +
                                    std::to_string(i.param.requestSensor);
                         });

// Catches front grab decided on the facing an earlier burst left behind (the
// decision taken before this burst's sensor is read): front, back, front.
TEST_F(SnsContractTest, FrontGrabFollowsTheFacingOfThisBurstsSensor) {
    camhal::setProperty("vendor.debug.camera.sns.frontgrab.enable", "1");
    makeProvider();
    scriptPlan(12);
    const struct {
        MINT32 sensor;
        bool frontGrab;
    } bursts[] = {{kFrontThree, true}, {kBackFive, false}, {kFrontThree, true}};
    for (const auto& b : bursts) {
        SCOPED_TRACE(b.sensor);
        auto d = driver(b.sensor);
        ASSERT_EQ(d.negotiate(), 0);
        EXPECT_EQ(sns().useFrontGrab(), b.frontGrab);
        MINT32 comp = 0;
        // With front grab frames 0 to 6 carry no compensation.
        EXPECT_EQ(item<MINT32>(appAdded(d, 4), ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, comp), !b.frontGrab);
        d.run();
    }
}

struct StepCase {
    MRational step;
    bool sent;
    std::vector<MINT32> comp;  // frames 4..7: EVs -2, -0.5, -3, 1
};

class SnsStepTest : public SnsContractTest, public ::testing::WithParamInterface<StepCase> {};

// Catches a step of denominator 1 taken as missing, a negative denominator
// divided by, and the quotient rounded instead of cut toward zero.
TEST_P(SnsStepTest, TheCompensationStepAtItsEdges) {
    const StepCase c = GetParam();
    camhal::registerStaticMetadata(kBackFive, staticFor(1, "Tele", c.step));
    makeProvider();
    auto d = driver(kBackFive);
    ASSERT_EQ(d.negotiate(), 0);
    for (int i = 4; i < 8; ++i) {
        MINT32 comp = 99;
        ASSERT_EQ(item<MINT32>(appAdded(d, i), ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, comp), c.sent) << i;
        if (c.sent) {
            EXPECT_EQ(comp, c.comp[static_cast<size_t>(i - 4)]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, SnsStepTest,
                         ::testing::Values(StepCase{MRational(1, 1), true, {-2, 0, -3, 1}},
                                           StepCase{MRational(1, 2), true, {-4, -1, -6, 2}},
                                           StepCase{MRational(1, -3), false, {}}),
                         [](const ::testing::TestParamInfo<StepCase>& i) {
                             const MRational& r = i.param.step;
                             return "Step" + std::to_string(r.numerator) + "Over" +
                                    (r.denominator < 0 ? "Minus" + std::to_string(-r.denominator)
                                                       : std::to_string(r.denominator));
                         });

// Catches a member that announces the burst's length on frame 0 only: the
// HAL's selection of a later frame does not carry it (here it is pre-filled
// with another value), so each frame must set it itself.
TEST_F(SnsContractTest, EveryFrameAnnouncesTheCountItself) {
    scriptPlan(10);
    const IMetadata control = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, kNightMode).build();
    EXPECT_EQ(support::announcedCounts(*provider, kBackFive, control), std::vector<int>(10, 10));
}

// Catches a field the night-shot translation should leave as the library had
// it being written after all (another member's field, a shared writer that
// grew, the block cleared instead of copied): the library's block is
// pre-filled with a pattern, and every byte outside the member's own fields
// reaches the last batch unchanged.
TEST_F(SnsContractTest, FieldsOutsideTheMembersOwnKeepTheLibrarysValues) {
    scriptPlan(16);
    support::fillPattern(keloalgointerfacefuncs::getInstance()->ops->get_algo_params(0), 0xA5);
    auto d = driver(kBackFive);
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    auto shots = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shots.size(), 6u);
    ASSERT_TRUE(shots.back().params);
    const std::vector<support::FieldSpan> own = {
        SUPPORT_FIELD(shotMode), SUPPORT_FIELD(jpegOrientation), SUPPORT_FIELD(dumpTimestamp),
        SUPPORT_FIELD(blackLevel), SUPPORT_FIELD(cameraId), SUPPORT_FIELD(cameraFacingShot),
        SUPPORT_FIELD(cameraTypeShot), SUPPORT_FIELD(cameraCompositionShot), SUPPORT_FIELD(faceInfo),
        SUPPORT_FIELD(nightShotReserved), SUPPORT_FIELD(awbRGainNorm), SUPPORT_FIELD(awbBGainNorm),
        SUPPORT_FIELD(awbGGainNorm), SUPPORT_FIELD(ispGain), SUPPORT_FIELD(sensorGain), SUPPORT_FIELD(adrcGain),
        SUPPORT_FIELD(exposureTime), SUPPORT_FIELD(luxIndex), SUPPORT_FIELD(expIndex), SUPPORT_FIELD(sensorGainShot),
        SUPPORT_FIELD(ispGainShot), SUPPORT_FIELD(adrcGainShot), SUPPORT_FIELD(exposureTimeMs),
        SUPPORT_FIELD(multiFrameCount), SUPPORT_FIELD(bayerFilter), SUPPORT_FIELD(remosaicShot),
        SUPPORT_FIELD(shadingGainTable), SUPPORT_FIELD(isRawnrCapture), SUPPORT_FIELD(ispGainShort),
        SUPPORT_FIELD(sensorGainShort), SUPPORT_FIELD(expoTimeShort), SUPPORT_FIELD(supernsExpoInfoForCpu)};
    EXPECT_EQ(support::changedOutside(*shots.back().params, 0xA5, own), "")
        << "bytes changed outside the member's fields";
}

// Catches the member reading the local-time text in base 10 (or its own way)
// instead of as the shared reader does: "0x1f" is 31 and "017" is 15.
TEST_F(SnsContractTest, TheDumpTimestampTextIsReadInBaseZero) {
    support::expectDumpTimestampsReadInBaseZero([this] {
        scriptPlan(7);
        return driver(kBackFive);
    });
}

}  // namespace
}  // namespace snstest
