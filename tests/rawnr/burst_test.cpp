// Raw NR bursts through the HAL's order, under the ledger. Catches a pass
// run before every frame is collected or more than once, records of the
// wrong formats, a block handed to the algorithm that does not carry the
// values of the frame it runs on (or keeps short-frame values, or lacks the
// defaults without dynamic metadata), and abort / uninit in the middle of a
// burst leaking buffers or losing requests.
#include <camhal_testing/DumpRoot.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "rawnr/RawNrFixture.h"

using namespace NSCam;
using kelostandin::Op;
using rawnrtest::MultiFrame;

namespace {

class RawNrBurstTest : public rawnrtest::RawNrTest {};

// Five frames: frames 0 to 3 each fail the range, frame 4 runs once over
// frames 0 to 4 (input records 9, output 17), every request completes with 0.
TEST_F(RawNrBurstTest, OnePassOnTheFrameThatCompletesTheBurst) {
    ASSERT_TRUE(camhal::scriptTuningCount(5));
    makeProvider();
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    ASSERT_EQ(d.count(), 5);
    d.init();
    for (int i = 0; i < 5; ++i) {
        d.process(i);
        EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), i == 4 ? 1u : 0u) << i;
    }
    d.uninit();
    EXPECT_EQ(log.count("mInputImages.size() dont match! firstIdx(0), lastIdx(4)"), 4u);
    EXPECT_EQ(log.count("RAWNR shotRawProcess index:"), 5u);
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_EQ(shot[0].value, 101);
    ASSERT_EQ(shot[0].in2.size(), 5u);
    for (const auto& r : shot[0].in2) EXPECT_EQ(r.format, 9);
    ASSERT_EQ(shot[0].out2.size(), 1u);
    EXPECT_EQ(shot[0].out2[0].format, 17);
    ASSERT_EQ(d.completed().size(), 5u);
    for (auto& c : d.completed()) EXPECT_EQ(c.second, 0);
    EXPECT_EQ(d.outstandingBuffers(), 0);
    // Merged: the average of 100..104.
    auto out = std::static_pointer_cast<camhal::HostImageBuffer>(d.frame(0).output->image());
    EXPECT_EQ(reinterpret_cast<uint16_t*>(out->plane(0))[0], 102);
}

// The block of the pass carries the last frame's values: its dynamic and
// HAL metadata, the sensor's facts, the plan's black level and shading.
TEST_F(RawNrBurstTest, TheBlockCarriesTheValuesOfTheFrameItRunsOn) {
    ASSERT_TRUE(camhal::scriptTuningCount(3));
    makeProvider();
    auto d = driver();
    d.editDynamic = [](int i, IMetadata& m) {
        m.update(MTK_3A_FEATURE_AWB_CCT, [i] {
            IMetadata::IEntry e(MTK_3A_FEATURE_AWB_CCT);
            e.push_back(MINT32(5000 + i));
            return e;
        }());
    };
    d.editApp = [](int i, IMetadata& m) {
        IMetadata::IEntry e(ANDROID_JPEG_ORIENTATION);
        e.push_back(MINT32(90 * i));
        m.update(ANDROID_JPEG_ORIENTATION, e);
    };
    ASSERT_EQ(d.negotiate(), 0);
    // Values a stale block would carry.
    CameraAlgoParams* lib = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(0);
    lib->ispGainShort = 7.f;
    lib->multiFrameCount = 42;
    d.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    ASSERT_TRUE(shot[0].params);
    const CameraAlgoParams& p = *shot[0].params;
    EXPECT_EQ(p.awbShotCct, 5002);
    EXPECT_EQ(p.jpegOrientation, 180);
    EXPECT_FLOAT_EQ(p.ispGain, 2.0f);
    EXPECT_FLOAT_EQ(p.sensorGain, 4.0f);
    EXPECT_FLOAT_EQ(p.realGain2, 8.0f);
    EXPECT_FLOAT_EQ(p.adrcGain, 1.5f);
    EXPECT_NEAR(p.exposureTime, 66.67f, 0.01f);
    EXPECT_EQ(p.exposureTimeMs, 66);
    EXPECT_FLOAT_EQ(p.ispGainShot, 2.0f);
    EXPECT_FLOAT_EQ(p.ispGainShort, 0.f);
    EXPECT_FLOAT_EQ(p.sensorGainShort, 0.f);
    EXPECT_FLOAT_EQ(p.expoTimeShort, 0.f);
    EXPECT_EQ(p.multiFrameCount, 42) << "not written by raw NR";
    EXPECT_FLOAT_EQ(p.awbRGainNorm, 2.0f);
    EXPECT_FLOAT_EQ(p.awbBGainNorm, 1.5f);
    EXPECT_FLOAT_EQ(p.awbGGainNorm, 1.0f);
    EXPECT_EQ(p.shotMode, 8);
    EXPECT_EQ(p.isRawnrCapture, 1);
    EXPECT_EQ(p.cameraId, 0);
    EXPECT_EQ(p.cameraFacingShot, 1);
    EXPECT_STREQ(std::string(p.cameraTypeShot, 16).c_str(), "wide");
    EXPECT_STREQ(std::string(p.cameraCompositionShot, 65).c_str(), "back_main");
    EXPECT_EQ(p.bayerFilter, 3);
    EXPECT_EQ(p.remosaicShot, 1);
    EXPECT_EQ(p.blackLevel[0], 60);
    EXPECT_EQ(p.blackLevel[3], 63);
    EXPECT_EQ(p.faceInfo.faceNum, 1);
    EXPECT_EQ(p.faceInfo.rect[0].right, 110);
    float plane1 = 0;
    std::memcpy(&plane1, p.shadingGainTable + 4 * 221, sizeof(float));
    EXPECT_FLOAT_EQ(plane1, rawnrtest::shadingValue(1)) << "plane 1 starts with channel 1 of cell (0, 0)";
    EXPECT_EQ(shot[0].index, 0) << "back sensor: instance 0";
}

// Without dynamic or HAL metadata: the defaults.
TEST_F(RawNrBurstTest, DefaultsWithoutDynamicMetadata) {
    ASSERT_TRUE(camhal::scriptTuningCount(1));
    makeProvider();
    auto d = driver();
    d.dynamicBase = IMetadata();
    d.halBase = IMetadata();
    d.withMetadataHandles = false;
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    const CameraAlgoParams& p = *shot[0].params;
    EXPECT_FLOAT_EQ(p.ispGain, 1.0f);
    EXPECT_FLOAT_EQ(p.sensorGain, 1.0f);
    EXPECT_FLOAT_EQ(p.realGain2, 1.0f);
    EXPECT_FLOAT_EQ(p.luxIndex, 100.f);
    EXPECT_FLOAT_EQ(p.exposureTime, 33.f);
    EXPECT_EQ(p.awbShotCct, 4500);
    EXPECT_EQ(p.jpegOrientation, 270);
    EXPECT_EQ(p.isRawnrCapture, 0);
    EXPECT_FLOAT_EQ(p.awbGGainNorm, 0.f);
    EXPECT_EQ(p.faceInfo.faceNum, 0);
}

// A front sensor runs on instance 1, with its facing in the block.
TEST_F(RawNrBurstTest, FrontSensorUsesInstanceOne) {
    registerSensor(0, 0, "front");
    ASSERT_TRUE(camhal::scriptTuningCount(2));
    makeProvider();
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_EQ(shot[0].index, 1);
    EXPECT_EQ(shot[0].params->cameraFacingShot, 0);
}

struct MidBurst {
    const char* name;
    camhal::BurstDriver::RunOptions options;
};

// Abort and uninit in the middle: nothing runs, every buffer goes back, each
// request gets one outcome, and the next burst runs normally.
TEST_F(RawNrBurstTest, AbortAndUninitMidBurst) {
    std::vector<MidBurst> table(3);
    table[0].name = "abort two collected";
    table[0].options.abortAfter = 2;
    table[0].options.abortFrames = {0, 1};
    table[1].name = "uninit after frame 3";
    table[1].options.uninitAfter = 3;
    table[2].name = "frame 2 dropped";
    table[2].options.drop = {2};
    ASSERT_TRUE(camhal::scriptTuningCount(6));
    makeProvider();
    for (const MidBurst& c : table) {
        SCOPED_TRACE(c.name);
        kelostandin::reset();
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        d.run(c.options);
        EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
        EXPECT_EQ(d.outstandingBuffers(), 0);
        for (auto& r : d.completed()) EXPECT_NE(r.second, 0) << "an incomplete burst is not a success";
        testsupport::checkLedger();

        auto next = driver();
        ASSERT_EQ(next.negotiate(), 0);
        next.run();
        EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 1u);
        ASSERT_EQ(next.completed().size(), 6u);
        for (auto& r : next.completed()) EXPECT_EQ(r.second, 0);
        testsupport::checkLedger();
    }
}

// With dumps on, a burst longer than the six low-light EVs names every input
// and the output: frames without an EV of their own are named with EV 0.
TEST_F(RawNrBurstTest, DumpsOfABurstLongerThanTheEVs) {
    char dir[] = "/tmp/rawnr_dump_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    camhal::setDumpRoot(dir);
    camhal::setProperty("vendor.debug.camera.rawnr.dump", "1");
    ASSERT_TRUE(camhal::scriptTuningCount(8));
    makeProvider();
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    int inputs = 0, outputs = 0, evZero = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = f.path().filename().string();
        if (name.find("_Input_") != std::string::npos) ++inputs;
        if (name.find("_Output_") != std::string::npos) ++outputs;
        if (name.find("_rawnr_sensor(0)_ev(0.000000)_Input_") != std::string::npos) ++evZero;
    }
    EXPECT_EQ(inputs, 8);
    EXPECT_EQ(outputs, 1);
    EXPECT_EQ(evZero, 8);
    camhal::setDumpRoot("");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
