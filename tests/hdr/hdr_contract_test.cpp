// Contracts of the HDR burst that the whole-burst tests do not look at and a
// refactor can break without them turning red: the locks the merge runs
// under, the end-of-burst 3A command's sensor and its place before every
// release and completion, what a request still holds at its outcome, gains of
// ISOs below 100, the AE step at its edges, the dump timestamp's base, the
// block's fields the member leaves alone, and the count every frame announces
// by itself. Every test runs under the ledger.
#include <NS3Av3/IHal3A.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <string>
#include <vector>

#include "hdr/KeloHDRImpl.h"
#include "support/BlockPattern.h"
#include "support/BurstContracts.h"
#include "support/Ledger.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using kelostandin::Op;

namespace {

// Sensor ids that are neither their camera index (0 back, 1 front) nor 0.
constexpr MINT32 kBackFive = 5;
constexpr MINT32 kFrontThree = 3;
const std::vector<float> kEvs = {0.f, -2.f, 2.f, -1.f, 1.f, -3.f};

IMetadata staticFor(MUINT8 facing, MRational step = MRational(1, 3)) {
    return camhal::MetaBuilder()
        .u8(MTK_SENSOR_INFO_FACING, facing)
        .rational(MTK_CONTROL_AE_COMPENSATION_STEP, step)
        .add<MINT32>(MTK_CONTROL_AE_COMPENSATION_RANGE, {-12, 12})
        .build();
}

class HdrContractTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelostandin::reset();
        kelostandin::resetBlocks();
        kelostandin::setRecordBlocks(true);
        camhal::resetHal3A();
        camhal::clearProperties();
        camhal::clearFaces();
        camhal::registerStaticMetadata(kBackFive, staticFor(1));
        camhal::registerStaticMetadata(kFrontThree, staticFor(0));
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, camhal::reply::customEV(6, kEvs));
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetDelayedFrameCount, camhal::reply::delayedFrames(2));
        makeProvider();
    }
    void TearDown() override {
        provider.reset();
        kelostandin::reset();
        kelostandin::resetBlocks();
        EXPECT_EQ(camhal::liveHal3AObjects(), 0) << "every 3A object destroyed";
        camhal::resetHal3A();
        camhal::clearStaticMetadata();
        camhal::clearProperties();
    }
    void makeProvider() {
        provider = camhal::ProviderDriver<MultiFrame>::fromRegistry("THIRD_PARTY_HDR").provider();
        ASSERT_TRUE(provider);
    }
    camhal::BurstDriver driver(MINT32 sensor = kBackFive) {
        camhal::BurstDriver d(provider);
        d.sensorId = sensor;
        d.appControl = camhal::MetaBuilder().i32(KELO_CONTROL_HDR_STATE, 1).build();
        return d;
    }

    std::shared_ptr<PipelinePlugin<MultiFrame>::IProvider> provider;
};

// Catches the merge run outside hdrprocesslock or the capture lock: the family
// lock dropped from process(), or the member's traits naming another family's
// mutex.
TEST_F(HdrContractTest, TheMergeRunsUnderTheFamilyMutexAndTheCaptureLock) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    support::expectEachBatchUnderLocks(d, hdrprocesslock, "hdrprocesslock", g_shot_process_Lock, 1);
}

// Catches the end-of-burst command sent to the request's sensor or to the
// camera index instead of the burst's own, sent after a release or a
// completion, or not at all; and a request completed while it still holds a
// buffer. The HAL's requests here name another sensor than the negotiated one.
TEST_F(HdrContractTest, EndOfBurstCommandGoesToTheBurstsSensorBeforeAnyReleaseOrCompletion) {
    for (MINT32 sensor : {kBackFive, kFrontThree}) {
        SCOPED_TRACE(sensor);
        camhal::resetHal3A();
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, camhal::reply::customEV(6, kEvs));
        auto d = driver(sensor);
        ASSERT_EQ(d.negotiate(), 0);
        ASSERT_EQ(d.count(), 6);
        const MINT32 other = sensor == kBackFive ? kFrontThree : kBackFive;
        for (int i = 0; i < d.count(); ++i) d.frame(i).request->mSensorId = other;
        support::OutcomeProbe probe(d);
        struct Seen {
            MINT32 sensor;
            int heldBuffers;
            size_t outcomes;
        };
        std::vector<Seen> commands;
        camhal::script3ACtrl(NS3Av3::E3ACtrl_HdrBurstDone, [&](const camhal::CtrlCall& call) {
            commands.push_back({call.sensorId, d.outstandingBuffers(), probe.outcomes().size()});
            return 0;
        });
        std::vector<size_t> commandsAtOutcome;
        probe.each([&](const support::OutcomeProbe::Outcome&) { commandsAtOutcome.push_back(commands.size()); });
        d.run();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].sensor, sensor);
        EXPECT_EQ(commands[0].heldBuffers, 7) << "six inputs and the output, none released yet";
        EXPECT_EQ(commands[0].outcomes, 0u) << "no request completed yet";
        EXPECT_EQ(commandsAtOutcome, std::vector<size_t>(6, 1));
        ASSERT_EQ(probe.outcomes().size(), 6u);
        for (const auto& o : probe.outcomes()) {
            EXPECT_EQ(o.heldBuffers, 0) << "frame " << o.index;
            EXPECT_EQ(o.status, 0);
        }
        EXPECT_EQ(d.outstandingBuffers(), 0);
    }
}

// Catches an abort or uninit that reports a request before its buffers are
// released.
TEST_F(HdrContractTest, AnAbortedRequestsBuffersAreReleasedBeforeItIsReported) {
    for (bool byUninit : {false, true}) {
        SCOPED_TRACE(byUninit ? "uninit" : "abort");
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        camhal::BurstDriver::RunOptions o;
        if (byUninit) {
            o.uninitAfter = 2;
        } else {
            o.abortAfter = 2;
            o.abortFrames = {0};
        }
        // The abort ends the burst; the three frames after it then complete as failed.
        support::expectBuffersReleasedBeforeEachOutcome(d, o, byUninit ? 0u : 3u, 3u);
    }
}

// Catches a gain cut to a whole number below the cap: ISO 50 is 0.5, ISO 150
// is 1.5, as they reach the block.
TEST_F(HdrContractTest, GainsOfIsosBelowOneHundredKeepTheirFraction) {
    auto d = driver();
    d.editDynamic = [](int i, IMetadata& dyn) {
        IMetadata::IEntry iso(MTK_SENSOR_SENSITIVITY);
        iso.push_back<MINT32>(50 * (i + 1));
        dyn.update(iso.tag(), iso);
    };
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    ASSERT_TRUE(shot[0].params);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(shot[0].params->hdrGains[i], 0.5f * float(i + 1)) << i;
}

struct StepCase {
    const char* name;
    MRational step;
    std::vector<MINT32> comp;  // empty: none sent; else frames 0..5, EVs 0, -2, 2, -1, 1, -3
};

class HdrStepTest : public HdrContractTest, public ::testing::WithParamInterface<StepCase> {};

// Catches a step of denominator 1 taken as missing, and a negative step or
// denominator divided by.
TEST_P(HdrStepTest, TheCompensationStepAtItsEdges) {
    const StepCase& c = GetParam();
    camhal::registerStaticMetadata(kBackFive, staticFor(1, c.step));
    makeProvider();
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    ASSERT_EQ(d.count(), 6);
    for (int i = 0; i < 6; ++i) {
        auto app = d.frame(i).sel.mIMetadataApp.getAddtional();
        ASSERT_TRUE(app);
        IMetadata::IEntry e = app->entryFor(ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION);
        ASSERT_EQ(e.isEmpty(), c.comp.empty()) << i;
        if (!c.comp.empty()) {
            EXPECT_EQ(e.itemAt<MINT32>(0), c.comp[static_cast<size_t>(i)]) << i;
        }
    }
    d.run();
}

INSTANTIATE_TEST_SUITE_P(Steps, HdrStepTest,
                         ::testing::Values(StepCase{"OneOverOne", MRational(1, 1), {0, -2, 2, -1, 1, -3}},
                                           StepCase{"OneOverTwo", MRational(1, 2), {0, -4, 4, -2, 2, -6}},
                                           StepCase{"NegativeStep", MRational(-1, 3), {}},
                                           StepCase{"NegativeDenominator", MRational(1, -3), {}}),
                         [](const ::testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

// Catches a member that announces the burst's length on frame 0 only: the
// HAL's selection of a later frame does not carry it (here it is pre-filled
// with another value), so each frame must set it itself.
TEST_F(HdrContractTest, EveryFrameAnnouncesTheCountItself) {
    const IMetadata control = camhal::MetaBuilder().i32(KELO_CONTROL_HDR_STATE, 1).build();
    EXPECT_EQ(support::announcedCounts(*provider, kBackFive, control), std::vector<int>(6, 6));
}

// Catches a field the HDR translation should leave as the library had it
// being written after all (a raw member's fields through a shared writer, the
// block cleared instead of copied): the library's block is pre-filled with a
// pattern, and every byte outside the member's own fields reaches the merge
// unchanged.
TEST_F(HdrContractTest, FieldsOutsideTheMembersOwnKeepTheLibrarysValues) {
    support::fillPattern(keloalgointerfacefuncs::getInstance()->ops->get_algo_params(0), 0xA5);
    auto d = driver();
    d.appControl += camhal::MetaBuilder().rect(MTK_STATISTICS_FACE_RECTANGLES, MRect(10, 20, 110, 120)).build();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    ASSERT_TRUE(shot[0].params);
    const std::vector<support::FieldSpan> own = {
        SUPPORT_FIELD(cameraFacingShot), SUPPORT_FIELD(cameraTypeShot), SUPPORT_FIELD(jpegOrientation),
        SUPPORT_FIELD(faceInfo), SUPPORT_FIELD(portraitShotState), SUPPORT_FIELD(styleShotParams),
        SUPPORT_FIELD(genderShotType), SUPPORT_FIELD(beautyShotState), SUPPORT_FIELD(hdrGains),
        SUPPORT_FIELD(hdrShutters), SUPPORT_FIELD(shotMode), SUPPORT_FIELD(dumpTimestamp),
        SUPPORT_FIELD(hdrFrameMode)};
    EXPECT_EQ(support::changedOutside(*shot[0].params, 0xA5, own), "") << "bytes changed outside the member's fields";
}

// Catches the member reading the local-time text in base 10 (or its own way)
// instead of as the shared reader does: "0x1f" is 31 and "017" is 15.
TEST_F(HdrContractTest, TheDumpTimestampTextIsReadInBaseZero) {
    support::expectDumpTimestampsReadInBaseZero([this] { return driver(); });
}

}  // namespace
