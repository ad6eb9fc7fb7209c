// Contracts of the low-light HDR burst that the whole-burst tests do not look
// at and a refactor can break without them turning red: the locks the batch
// runs under, what a request still holds at its outcome, the statics of each
// burst's own sensor, the dump timestamp's base, the block's fields the
// member leaves alone, and the count every frame announces by itself. Every
// test runs under the ledger.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <ostream>
#include <string>
#include <vector>

#include "llhdr/KeloLLHDRImp.h"
#include "llhdr/LLHdrTestSupport.h"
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
const std::vector<float> kEvs = {0.f, -1.5f, 1.f, -2.f, 2.f, -3.f, 0.5f};

struct SensorFacts {
    MINT32 id;
    MUINT8 facing;
    MUINT8 bayer;
    const char* type;
    const char* composition;
    int instance;  // the camera index of the facing
};
void PrintTo(const SensorFacts& s, std::ostream* os) { *os << "sensor " << s.id; }

const SensorFacts kBack = {kBackFive, 1, 2, "wide", "back_main", 0};
const SensorFacts kFront = {kFrontThree, 0, 3, "selfie", "front_main_camera", 1};

class LLHdrContractTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelostandin::reset();
        kelostandin::resetBlocks();
        kelostandin::setRecordBlocks(true);
        camhal::resetHal3A();
        camhal::clearProperties();
        for (const SensorFacts& s : {kBack, kFront})
            camhal::registerStaticMetadata(s.id, camhal::MetaBuilder()
                                                     .u8(MTK_SENSOR_INFO_FACING, s.facing)
                                                     .u8(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, s.bayer)
                                                     .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, s.type)
                                                     .text(KELO_CAMERA_COMPOSITION, s.composition)
                                                     .build());
        llhdrtest::scriptPlan(7, kEvs);
        provider = camhal::ProviderDriver<MultiFrame>::fromRegistry("THIRD_PARTY_LLHDR").provider();
        ASSERT_TRUE(provider);
    }
    void TearDown() override {
        provider.reset();
        kelostandin::reset();
        kelostandin::resetBlocks();
        EXPECT_EQ(camhal::liveHal3AObjects(), 0) << "every 3A object destroyed";
        EXPECT_EQ(camhal::liveHalISPObjects(), 0) << "every ISP object destroyed";
        camhal::resetHal3A();
        camhal::clearStaticMetadata();
        camhal::clearProperties();
    }
    camhal::BurstDriver driver(MINT32 sensor = kBackFive) {
        camhal::BurstDriver d(provider);
        d.sensorId = sensor;
        d.appControl = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x40000).build();
        return d;
    }

    std::shared_ptr<PipelinePlugin<MultiFrame>::IProvider> provider;
};

// Catches the batch run outside llhdrprocesslock or the capture lock: the
// family lock dropped from process(), or the member's traits naming another
// family's mutex.
TEST_F(LLHdrContractTest, TheBatchRunsUnderTheFamilyMutexAndTheCaptureLock) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    support::expectEachBatchUnderLocks(d, llhdrprocesslock, "llhdrprocesslock", g_shot_process_Lock, 1);
}

struct OutcomeCase {
    const char* name;
    int abortAfter, uninitAfter;
    size_t completed, aborted;
};

// Catches a request reported (completed, or aborted by abort or uninit)
// while one of its buffers is still acquired: the release moved after the
// report, or left to a later step.
TEST_F(LLHdrContractTest, EveryRequestsBuffersAreReleasedBeforeItsOutcome) {
    const OutcomeCase cases[] = {{"completed", -1, -1, 7, 0},
                                 // the abort ends the burst; frames 4 to 6 then complete as failed
                                 {"aborted", 3, -1, 3, 4},
                                 {"uninit", -1, 4, 0, 5}};
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        camhal::BurstDriver::RunOptions o;
        o.abortAfter = c.abortAfter;
        o.abortFrames = {2};
        o.uninitAfter = c.uninitAfter;
        support::expectBuffersReleasedBeforeEachOutcome(d, o, c.completed, c.aborted);
    }
}

class LLHdrSensorTest : public LLHdrContractTest,
                        public ::testing::WithParamInterface<std::pair<SensorFacts, SensorFacts>> {};

// Catches the second burst's statics read from the first burst's sensor (or
// from the request's), kept from the first burst, or the plan asked of
// another sensor: two bursts on different sensors, the second one's requests
// naming the first sensor.
TEST_P(LLHdrSensorTest, TheSecondBurstCarriesItsOwnSensorsStatics) {
    const SensorFacts first = GetParam().first, second = GetParam().second;
    {
        auto d = driver(first.id);
        ASSERT_EQ(d.negotiate(), 0);
        d.run();
    }
    kelostandin::reset();
    camhal::resetHal3A();
    llhdrtest::scriptPlan(7, kEvs);
    auto d = driver(second.id);
    ASSERT_EQ(d.negotiate(), 0);
    for (int i = 0; i < d.count(); ++i) d.frame(i).request->mSensorId = first.id;
    d.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    ASSERT_TRUE(shot[0].params);
    const CameraAlgoParams& p = *shot[0].params;
    EXPECT_EQ(p.cameraId, second.id);
    EXPECT_EQ(p.cameraFacingShot, second.facing);
    EXPECT_EQ(p.bayerFilter, second.bayer);
    EXPECT_STREQ(p.cameraTypeShot, second.type);
    EXPECT_STREQ(p.cameraCompositionShot, second.composition);
    EXPECT_EQ(shot[0].index, second.instance);
    EXPECT_EQ(d.frame(0).output->image()->getColorArrange(),
              ChiKeloAlgoNode::convertBayerFilter2SensorFormatOrder(second.bayer));
    support::expectCommandsToSensor(second.id);
    for (auto& done : d.completed()) EXPECT_EQ(done.second, 0);
}

INSTANTIATE_TEST_SUITE_P(Sensors, LLHdrSensorTest,
                         ::testing::Values(std::make_pair(kBack, kFront), std::make_pair(kFront, kBack)),
                         [](const ::testing::TestParamInfo<std::pair<SensorFacts, SensorFacts>>& i) {
                             return "Sensor" + std::to_string(i.param.first.id) + "ThenSensor" +
                                    std::to_string(i.param.second.id);
                         });

// Catches a member that announces the burst's length on frame 0 only: the
// HAL's selection of a later frame does not carry it (here it is pre-filled
// with another value), so each frame must set it itself.
TEST_F(LLHdrContractTest, EveryFrameAnnouncesTheCountItself) {
    const IMetadata control = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x40000).build();
    EXPECT_EQ(support::announcedCounts(*provider, kBackFive, control), std::vector<int>(7, 7));
}

// Catches a field the low-light HDR translation should leave as the library
// had it being written after all (night shot's own fields through a shared
// writer, the block cleared instead of copied): the library's block is
// pre-filled with a pattern, and every byte outside the member's own fields
// reaches the batch unchanged.
TEST_F(LLHdrContractTest, FieldsOutsideTheMembersOwnKeepTheLibrarysValues) {
    support::fillPattern(keloalgointerfacefuncs::getInstance()->ops->get_algo_params(0), 0xA5);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    ASSERT_TRUE(shot[0].params);
    const std::vector<support::FieldSpan> own = {
        SUPPORT_FIELD(shotMode), SUPPORT_FIELD(jpegOrientation), SUPPORT_FIELD(dumpTimestamp),
        SUPPORT_FIELD(blackLevel), SUPPORT_FIELD(cameraId), SUPPORT_FIELD(cameraFacingShot),
        SUPPORT_FIELD(cameraTypeShot), SUPPORT_FIELD(cameraCompositionShot), SUPPORT_FIELD(faceInfo),
        SUPPORT_FIELD(awbRGainNorm), SUPPORT_FIELD(awbBGainNorm), SUPPORT_FIELD(awbGGainNorm),
        SUPPORT_FIELD(ispGain), SUPPORT_FIELD(sensorGain), SUPPORT_FIELD(adrcGain), SUPPORT_FIELD(exposureTime),
        SUPPORT_FIELD(luxIndex), SUPPORT_FIELD(expIndex), SUPPORT_FIELD(sensorGainShot), SUPPORT_FIELD(ispGainShot),
        SUPPORT_FIELD(adrcGainShot), SUPPORT_FIELD(exposureTimeMs), SUPPORT_FIELD(multiFrameCount),
        SUPPORT_FIELD(bayerFilter), SUPPORT_FIELD(remosaicShot), SUPPORT_FIELD(shadingGainTable),
        SUPPORT_FIELD(ispGainShort), SUPPORT_FIELD(sensorGainShort), SUPPORT_FIELD(expoTimeShort)};
    EXPECT_EQ(support::changedOutside(*shot[0].params, 0xA5, own), "") << "bytes changed outside the member's fields";
}

// Catches the member reading the local-time text in base 10 (or its own way)
// instead of as the shared reader does: "0x1f" is 31 and "017" is 15.
TEST_F(LLHdrContractTest, TheDumpTimestampTextIsReadInBaseZero) {
    support::expectDumpTimestampsReadInBaseZero([this] { return driver(); });
}

}  // namespace
