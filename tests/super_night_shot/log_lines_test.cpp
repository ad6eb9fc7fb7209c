// The night shot's lines name the operation they belong to. Fault caught: a
// line written by a helper of negotiate or updateParameters (statics, burst
// parameters, short frames) carrying the helper's name in its prefix and error
// suffix instead of the operation's.
#include "sns_fixture.h"

#include <string>

namespace snstest {
namespace {

// fn is the operation expected in the brackets that open the line, and text is what must follow
// them. A text may stop early where the rest of the line is not being tested.
struct LineCase {
    const char* fn;
    const char* text;
};

TEST_F(SnsTest, HelperLinesCarryTheOperationsName) {
    scriptPlan(7);
    auto d = driver();
    // These values fix the numbers in the expected lines: a sensor gain of 4096 is logged as 4.0
    // (divided by 1024), an ISP gain of 8192 as 2.0 (divided by 4096), and 20000000 ns as 20.0 ms.
    d.dynamicBase = camhal::MetaBuilder()
                        .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 4096)
                        .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 8192)
                        .i64(ANDROID_SENSOR_EXPOSURE_TIME, 20000000)
                        .build();
    // The blue gain is left out on purpose of the check: its lines must show 0.000000, while red
    // 2048 and green 1024 become 2.0 and 1.0.
    d.halBase = camhal::MetaBuilder().i32(KELO_AWB_R_GAIN, 2048).i32(KELO_AWB_G_GAIN, 1024).build();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    // Lines with short gains come from the later frames of the seven, so the list covers the
    // normal and the short frame helpers as well as the statics read in negotiate.
    const LineCase cases[] = {
        {"negotiate", "SNS mAECompensationStep(1/3), mfExpCompStep: 0.333333 "},
        {"negotiate", "SNS mAECompensationRange[1]: 12, count=2"},
        {"negotiate", "bayerFilter : "},
        {"negotiate", "cameraFacingShot : 1, mOpenId: 0"},
        {"negotiate", "cameraTypeShot: Wideophoto, count="},
        {"negotiate", "cameraCompositionShot: composition_of_the_sensor, count="},
        {"updateParameters", "SNS sensorGain: 4.000000, tempSensorGain: 4096"},
        {"updateParameters", "SNS ispGain: 2.000000, tempIspGain: 8192"},
        {"updateParameters", "SNS exposureTime: 20.000000"},
        {"updateParameters", "SNS request(1/7) sensorGainNormal: 4.000000, expoTimeNormal: 20.000000"},
        {"updateParameters", "SNS orignal awbRGain: 2048.000000, awbBGain: 0.000000, awbGGain: 1024.000000"},
        {"updateParameters", "SNS modify awbRGain: 2.000000, awbBGain: 0.000000, awbGGain: 1.000000"},
        {"updateParameters", "SNS Cant get p1 timestamp meta. (updateParameters){#"},
        {"updateParameters", "SNS cameraId:0, cameraFacingShot:1, cameraTypeShot:Wideophoto"},
        {"updateParameters", "SNS sensorGainShort: 4.000000, tempSensorGainShort: 4096"},
        {"updateParameters", "SNS request(5/7) sensorGainShort: 4.000000, expoTimeShort: 20.000000"},
        {"updateParameters", "SNS sensorGainSenondShort: 4.000000, tempSensorGainSenondShort: 4096"},
        {"updateParameters", "SNS request(7/7) supernsExpoInfoForCpu: 20000000.000000, 4.000000, 20000000.000000"},
    };
    // The count must be exactly one: zero means the line is missing or names its helper, and two
    // means it was written twice.
    for (const LineCase& c : cases)
        EXPECT_EQ(log.count(std::string("[") + c.fn + "] " + c.text, "SuperNightShotProvider"), 1u) << c.text;
}

TEST_F(SnsTest, MissingStaticLinesNameNegotiate) {
    // The back camera is registered again with its facing alone, before the driver negotiates, so
    // each of the four lookups below finds nothing. Negotiate must still succeed.
    camhal::registerStaticMetadata(kBack, camhal::MetaBuilder().u8(MTK_SENSOR_INFO_FACING, 1).build());
    scriptPlan(7);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    // Each text runs up to the opening of the error suffix, so the operation's name is checked
    // twice in one line, in the prefix and in the parentheses.
    for (const char* text : {"SNS !no static info: MTK_CONTROL_AE_COMPENSATION_STEP (negotiate){#",
                             "SNS !no static info: MTK_CONTROL_AE_COMPENSATION_RANGE (negotiate){#",
                             "cameraTypeShot !no static info: COM_KELO_CHI_OVERRIDE_CAMERATYPE (negotiate){#",
                             "cameraCompositionShot !no static info: KELO_CAMERA_COMPOSITION (negotiate){#"})
        EXPECT_EQ(log.count(std::string("[negotiate] ") + text), 1u) << text;
    d.run();
}

}  // namespace
}  // namespace snstest
