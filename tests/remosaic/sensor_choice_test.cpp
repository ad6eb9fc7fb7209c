// Which sensor each part of a remosaic capture asks about, on sensors whose
// ids are neither 0 nor their camera's index and a request whose sensor is
// not the negotiated one: the bypass follows the request's sensor; the
// static facts, the calibration and the 3A follow the negotiated sensor.
#include <cstring>

#include "remosaic_fixture.h"

namespace remosaictest {
namespace {

using kelostandin::Op;

constexpr MINT32 kTele = 5;   // back: camera index 0
constexpr MINT32 kSelfie = 3; // front: camera index 1
constexpr MUINT32 kTeleDev = 0x10, kSelfieDev = 0x4;

struct SensorCase {
    const char* name;
    MINT32 negotiated;
    MINT32 requested;
    MINT32 negotiatedPattern;  // the sensors' 4-cell patterns
    MINT32 requestedPattern;
    bool bypass;
};

const SensorCase kSensorCases[] = {
    // The request's sensor rearranges on chip: no stages, whatever was negotiated.
    {"RequestOnAHardwareSensorBypasses", kTele, kSelfie, NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC,
     NSCamHW::FOUR_CELL_SENSOR_HW_REMOSAIC, true},
    // The negotiated sensor rearranges on chip, the request's does not: stages run.
    {"RequestOnASoftwareSensorRuns", kSelfie, kTele, NSCamHW::FOUR_CELL_SENSOR_HW_REMOSAIC,
     NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC, false},
    {"OtherSoftwareSensorRuns", kTele, kSelfie, NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC, NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC, false},
    {"SameSensorRuns", kSelfie, kSelfie, NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC, NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC, false},
};

class SensorChoiceTest : public RemosaicTest, public ::testing::WithParamInterface<SensorCase> {
protected:
    void SetUp() override {
        RemosaicTest::SetUp();
        camhal::clearStaticMetadata();
        camhal::clearSensorHwInfo();
        camhal::resetHal3A();
        camhal::registerStaticMetadata(kTele, staticFor(1, "Tele5", 1));
        camhal::registerStaticMetadata(kSelfie, staticFor(0, "Selfie3", 2));
        for (MINT32 s : {kTele, kSelfie}) {
            camhal::setSensorDriverName(s, kJN1);
            setHw(s, kCapture, kCustom3, NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC);
        }
        camhal::setSensorCalibration(kTele, calibration(4, ramp(4, 0x10)));
        camhal::setSensorCalibration(kSelfie, calibration(4, ramp(4, 0x80)));
        camhal::setSensorDevIdx(kTele, kTeleDev);
        camhal::setSensorDevIdx(kSelfie, kSelfieDev);
    }
};

// Catches the bypass decided on the negotiated sensor, and the static facts,
// calibration or 3A taken from the request's sensor, from sensor 0 or from
// the camera index.
TEST_P(SensorChoiceTest, EachReadGoesToItsOwnSensor) {
    const SensorCase& c = GetParam();
    setHw(c.negotiated, kCapture, kCustom3, c.negotiatedPattern);
    setHw(c.requested, kCapture, kCustom3, c.requestedPattern);
    camhal::MetaBuilder control = enabled();
    Raw::Selection sel = selection(c.negotiated, &control);
    ASSERT_EQ(negotiate(sel), 0);
    EXPECT_EQ(impl().openId(), c.negotiated);
    bool found540 = false;
    for (const auto& call : camhal::hal3ACalls()) {
        if (call.cmd != 540) continue;
        found540 = true;
        EXPECT_EQ(call.sensorId, c.negotiated) << "the 3A of the negotiated sensor";
    }
    EXPECT_TRUE(found540);
    EXPECT_EQ(camhal::hal3ACounts(k3AUser).created, 1);

    Capture cap = capture(c.requested, nullptr, nullptr, nullptr);
    ASSERT_EQ(driver->process(cap.req), 0);
    auto done = driver->callback()->completed();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].second, 0);
    if (c.bypass) {
        EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
        EXPECT_EQ(cap.inHandle->acquires(), 0);
        EXPECT_TRUE(camhal::sensorCommands().empty());
        return;
    }
    auto p = lastShotBlock();
    ASSERT_NE(p, nullptr) << "the stages ran";
    const bool tele = c.negotiated == kTele;
    EXPECT_EQ(p->cameraFacingShot, tele ? 1 : 0);
    EXPECT_STREQ(p->cameraTypeShot, tele ? "Tele5" : "Selfie3");
    EXPECT_EQ(p->bayerFilter, tele ? 1 : 2);
    EXPECT_EQ(kelostandin::calls(Op::ShotStreamProcessV2).back().index, tele ? 0 : 1) << "index from the facing";
    EXPECT_EQ(cap.out->getColorArrange(), tele ? 2 : 1);
    const unsigned char first = tele ? 0x10 : 0x80;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p->remosaicEeprom[i], first + i) << i;
    auto cmds = camhal::sensorCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].sensorId, c.negotiated);
    EXPECT_EQ(cmds[0].devIdx, tele ? kTeleDev : kSelfieDev);
}

INSTANTIATE_TEST_SUITE_P(Table, SensorChoiceTest, ::testing::ValuesIn(kSensorCases),
                         [](const ::testing::TestParamInfo<SensorCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace remosaictest
