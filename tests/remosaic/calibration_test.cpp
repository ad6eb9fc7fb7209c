// The calibration read: the sensor's reply (a 16-bit count, then the bytes)
// into the block's calibration field, bounded by the reply, the count and the
// field; rejected replies leave the field alone; the sensor object is created
// and destroyed once under one name on every path.
#include <cstring>

#include "remosaic_fixture.h"

namespace remosaictest {
namespace {

constexpr size_t kField = sizeof(CameraAlgoParams::remosaicEeprom);
constexpr unsigned char kMarker = 0xEE;  // what the field held before

struct CalCase {
    const char* name;
    int count;
    size_t dataBytes;   // bytes after the count
    long replySize;     // -1: count bytes + data bytes
    int result;
    size_t copied;      // bytes of the field replaced
};

const CalCase kCalCases[] = {
    {"SizeZero", 0, 0, 0, -1, 0},
    {"SizeOne", 5, 0, 1, -1, 0},
    {"SizeTwoOnlyTheCount", 5, 0, 2, 0, 0},
    {"SizeTenCountEight", 8, 8, 10, 0, 8},
    {"SizeTenCountAboveTheData", 100, 8, 10, 0, 8},
    {"SizeTenCountBelowTheData", 3, 8, 10, 0, 3},
    {"ExactlyTheBuffer", 3072, 3072, 3074, 0, 3072},
    {"CountAboveTheBuffer", 65535, 3072, 3074, 0, 3072},
    {"OneByteTooMany", 3073, 3072, 3075, -1, 0},
    {"FarTooMany", 100, 3072, 100000, -1, 0},
};

class CalibrationTest : public RemosaicTest, public ::testing::WithParamInterface<CalCase> {
protected:
    void SetUp() override {
        RemosaicTest::SetUp();
        std::memset(field, kMarker, sizeof(field));
    }
    unsigned char field[kField];
};

// Catches the count's two bytes taken as data, a copy past the reply or the
// field, a rejected reply that still overwrites the field, and a sensor
// object destroyed under another name or not at all.
TEST_P(CalibrationTest, ReplyIsBoundedByItsSizeItsCountAndTheField) {
    const CalCase& c = GetParam();
    camhal::setSensorCalibration(kBack, calibration(c.count, ramp(c.dataBytes, 7), c.replySize));
    EXPECT_EQ(impl().updateRemosaicEeprom(kBack, field), c.result);
    for (size_t i = 0; i < kField; ++i) {
        if (i < c.copied)
            ASSERT_EQ(field[i], static_cast<unsigned char>(7 + i)) << i;
        else
            ASSERT_EQ(field[i], kMarker) << i;
    }
    auto counts = camhal::halSensorCounts("keloRemosaic");
    EXPECT_EQ(counts.created, 1);
    EXPECT_EQ(counts.destroyed, 1);
    EXPECT_EQ(camhal::liveHalSensorObjects(), 0);
    EXPECT_EQ(camhal::misnamedDestroys(), 0);
    auto cmds = camhal::sensorCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].cmd, 0x4014u);
    EXPECT_EQ(cmds[0].devIdx, 1u) << "the list's device index of sensor 0";
    EXPECT_EQ(cmds[0].bufferType, 0);
    EXPECT_EQ(cmds[0].sizeIn, 3074u);
    if (c.result != 0) {
        EXPECT_TRUE(log.contains("buffer size not match"));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CalibrationTest, ::testing::ValuesIn(kCalCases),
                         [](const ::testing::TestParamInfo<CalCase>& i) { return std::string(i.param.name); });

enum class Unavailable { NoList, NoSensorObject, CommandFails, NoDestination };

class CalibrationUnavailableTest : public RemosaicTest, public ::testing::WithParamInterface<Unavailable> {};

// Catches a missing list, sensor object or reply reported as success, and a
// sensor object left alive on those paths.
TEST_P(CalibrationUnavailableTest, FailsWithoutTouchingTheField) {
    unsigned char field[kField];
    std::memset(field, kMarker, sizeof(field));
    camhal::SensorCalibration cal = calibration(4, ramp(4));
    unsigned char* dst = field;
    switch (GetParam()) {
        case Unavailable::NoList: camhal::setModuleAvailable(MODULE_ID_DRV_HAL_SENSOR, false); break;
        case Unavailable::NoSensorObject: camhal::setHalSensorAvailable(kBack, false); break;
        case Unavailable::CommandFails: cal.status = -1; break;
        case Unavailable::NoDestination: dst = nullptr; break;
    }
    camhal::setSensorCalibration(kBack, cal);
    EXPECT_EQ(impl().updateRemosaicEeprom(kBack, dst), -1);
    for (unsigned char b : field) ASSERT_EQ(b, kMarker);
    EXPECT_EQ(camhal::liveHalSensorObjects(), 0);
    EXPECT_EQ(camhal::misnamedDestroys(), 0);
    if (GetParam() == Unavailable::NoList) {
        EXPECT_TRUE(log.contains("pHalSensorList == NULL"));
    }
    if (GetParam() == Unavailable::NoSensorObject) {
        EXPECT_TRUE(log.contains("pIHalSensor is NULL"));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, CalibrationUnavailableTest,
                         ::testing::Values(Unavailable::NoList, Unavailable::NoSensorObject, Unavailable::CommandFails,
                                           Unavailable::NoDestination));

// Catches the calibration missing from the block the algorithm is given, and
// a rejected reply that wipes the library's calibration bytes.
TEST_F(RemosaicTest, CaptureCarriesTheCalibrationOrTheLibrarysBytes) {
    std::memset(block(0)->remosaicEeprom, 0x33, kField);
    camhal::setSensorCalibration(kBack, calibration(5, ramp(5, 0x40)));
    Capture c = capture(kBack, nullptr, nullptr, nullptr);
    ASSERT_EQ(driver->process(c.req), 0);
    auto p = lastShotBlock();
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(p->remosaicEeprom[i], 0x40 + i);
    EXPECT_EQ(p->remosaicEeprom[5], 0x33);

    camhal::setSensorCalibration(kBack, calibration(5, ramp(5, 0x40), 3075));
    Capture d = capture(kBack, nullptr, nullptr, nullptr);
    ASSERT_EQ(driver->process(d.req), 0);
    p = lastShotBlock();
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < kField; ++i) ASSERT_EQ(p->remosaicEeprom[i], 0x33) << i;
    EXPECT_TRUE(log.contains("buffer size not match: return size(3073+2) need smaller than alloc size(3074) "));
}

}  // namespace
}  // namespace remosaictest
