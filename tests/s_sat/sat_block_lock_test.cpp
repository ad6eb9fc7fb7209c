// The zoom preview against the lock of the library's one zoom block: the
// translation into the block, the merge and the read-back, and uninit's
// release and clearing all hold it, so the sensor control's decision never
// sees half of a frame's block.
#include <cstring>

#include "keloalgo/SatBlockLock.h"
#include "sat_fixture.h"
#include "support/LockProbe.h"

namespace sattest {
namespace {

using kelostandin::Op;

// Catches a translation or a merge run without the block's lock: the 3A
// query of every camera (inside the translation) and the merge itself find
// the lock taken.
TEST_F(SatTest, TranslationAndMergeRunUnderTheBlockLock) {
    configure();
    std::vector<std::pair<MINT32, bool>> inTranslation;
    camhal::script3ACtrl(0x288, [&](const camhal::CtrlCall& c) {
        inTranslation.emplace_back(c.sensorId, testsupport::heldElsewhere(kelo::satBlockMutex()));
        return 0;
    });
    std::vector<bool> inMerge;
    kelostandin::setArrivalHook(Op::PreviewSatProcess,
                                [&] { inMerge.push_back(testsupport::heldElsewhere(kelo::satBlockMutex())); });
    Frame f = frame();
    ASSERT_EQ(process(f), 0);
    ASSERT_EQ(inTranslation.size(), 2u) << "one 3A query per camera";
    for (const auto& t : inTranslation) EXPECT_TRUE(t.second) << "camera " << t.first;
    ASSERT_EQ(inMerge.size(), 1u);
    EXPECT_TRUE(inMerge[0]);
    EXPECT_FALSE(testsupport::heldElsewhere(kelo::satBlockMutex())) << "given back after the frame";
}

enum class Step { Frame, Uninit };

class SatBlockWaitTest : public SatTest, public ::testing::WithParamInterface<Step> {};

// Catches a frame or an uninit that writes the block while another holder
// (the sensor control) has it: started while the test holds the lock,
// neither writes a camera record, merges, releases or clears anything until
// it is let go.
TEST_P(SatBlockWaitTest, WaitsForTheBlockLock) {
    configure();
    sat().init();
    Frame f = frame();
    CameraAlgoParams& b = satBlock();
    std::memset(static_cast<void*>(&b.satCameraInputs[0]), 0x3c, sizeof(b.satCameraInputs[0]));
    const MINT32 zoomSensor = 0x5a5a5a5a;
    b.zoomMainSensorId = zoomSensor;
    const size_t before = kelostandin::callTotal();
    size_t libraryWhileHeld = 0;
    size_t queriesWhileHeld = 0;
    bool untouchedWhileHeld = false;
    const auto r = testsupport::runWhileHeld(
        kelo::satBlockMutex(),
        [&] {
            if (GetParam() == Step::Frame)
                EXPECT_EQ(process(f), 0);
            else
                sat().uninit();
        },
        [&] {
            size_t lib = 0;
            for (const auto& c : kelostandin::callsFrom(before))
                lib += c.op == Op::PreviewSatProcess || c.op == Op::SatRelease;
            libraryWhileHeld = lib;
            queriesWhileHeld = camhal::hal3ACalls().size();
            untouchedWhileHeld = b.satCameraInputs[0].cameraId == 0x3c3c3c3c && b.zoomMainSensorId == zoomSensor;
        });
    EXPECT_FALSE(r.returnedWhileHeld);
    EXPECT_EQ(libraryWhileHeld, 0u);
    EXPECT_EQ(queriesWhileHeld, 0u);
    EXPECT_TRUE(untouchedWhileHeld);
    EXPECT_TRUE(r.returnedAfter);
    if (GetParam() == Step::Frame) {
        EXPECT_EQ(kelostandin::callCount(Op::PreviewSatProcess), 1u);
        EXPECT_EQ(b.satCameraInputs[0].cameraId, kWide);
    } else {
        EXPECT_EQ(kelostandin::callCount(Op::SatRelease), 1u);
        EXPECT_EQ(b.zoomMainSensorId, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, SatBlockWaitTest, ::testing::Values(Step::Frame, Step::Uninit),
                         [](const ::testing::TestParamInfo<Step>& i) {
                             return std::string(i.param == Step::Frame ? "Frame" : "Uninit");
                         });

}  // namespace
}  // namespace sattest
