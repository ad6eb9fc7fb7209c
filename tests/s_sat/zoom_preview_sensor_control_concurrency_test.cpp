// Zoom preview frames on the HAL's preview thread while the sensor control
// decides requests on another: both use the library's one zoom block. Catches
// a frame that translates into the block, runs the merge or reads its results
// back without the block's lock (ThreadSanitizer reports the race with the
// decision filling the block), and a translation that sees a binning no
// decision wrote.
#include <atomic>
#include <chrono>
#include <thread>

#include "customer_sensor_control.h"
#include "sat_fixture.h"

namespace sattest {
namespace {

using namespace NSCam::v3::pipeline::policy::sensorcontrol;

std::shared_ptr<SensorControlInfo> sensorInfo(MUINT32 role, float basic, MINT32 bin) {
    auto i = std::make_shared<SensorControlInfo>();
    i->activeSize = MSize(4000, 3000);
    i->minCropSize = MSize(0, 0);
    i->binValue = bin;
    i->enable = 1;
    i->cameraRole = role;
    i->basicZoomRatio = basic;
    return i;
}

// The device of the fixture: wide (role 1), tele (role 2), ultra-wide (role 0);
// the wide sensor's binning alternates between decisions.
SensorControlParamIn decisionFor(int n) {
    static const float zooms[] = {1.0f, 1.5f, 2.0f, 4.0f, 0.8f};
    SensorControlParamIn in;
    in.sensorIds = {kWide, kTele, kUltra};
    in.sensorInfoMap[kWide] = sensorInfo(1, 1.0f, 1 + n % 2);
    in.sensorInfoMap[kTele] = sensorInfo(2, 3.0f, 1);
    in.sensorInfoMap[kUltra] = sensorInfo(0, 0.6f, 1);
    in.defaultCropRegion = MRect(0, 0, 4000, 3000);
    in.zoomRatio = zooms[n % 5];
    in.zoomRatioList = {0.6f, 1.0f, 3.0f, 10.0f};
    return in;
}

TEST_F(SatTest, FramesWhileTheSensorControlDecides) {
    kelostandin::setRecording(false);
    kelostandin::setRecordBlocks(false);
    auto policy = CustomerSensorControl::createInstance(7);
    ASSERT_TRUE(policy);
    configure();
    sat().init();

    std::atomic<bool> done{false}, inFrame{false};
    std::atomic<int> overlaps{0}, decided{0}, decisions{0};
    std::thread sensorControl([&] {
        for (int n = 0; !done; ++n) {
            SensorControlParamOut out;
            const bool during = inFrame;
            if (policy->doDecision(out, decisionFor(n))) ++decided;
            ++decisions;
            if (during && inFrame) ++overlaps;
        }
    });
    // At least 200 frames, and on until decisions have run during frames a
    // few times (bounded by two seconds).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int frames = 0, ok = 0, strange = 0;
    for (; frames < 200 || (overlaps < 20 && std::chrono::steady_clock::now() < until); ++frames) {
        Frame f = frame();
        inFrame = true;
        const MERROR st = process(f);
        inFrame = false;
        if (st == 0) ++ok;
        // The wide camera's sensor crop is its clip scaled by a binning one
        // decision wrote: 1 or 2, the same for all four corners.
        const __tagKeloRect& r = satBlock().satCameraInputs[0].sensorIFEAppliedCrop;
        const int bin = r.left / 10;
        if ((bin != 1 && bin != 2) || r.top != 20 * bin || r.right != 109 * bin || r.bottom != 69 * bin) ++strange;
    }
    done = true;
    sensorControl.join();
    sat().uninit();
    kelostandin::setRecording(true);
    kelostandin::setRecordBlocks(true);
    EXPECT_EQ(ok, frames);
    EXPECT_EQ(strange, 0);
    EXPECT_EQ(decided.load(), decisions.load());
    EXPECT_GT(decisions.load(), 0);
}

}  // namespace
}  // namespace sattest
