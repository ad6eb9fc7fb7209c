// Zoom preview frames on the HAL's preview thread while the sensor control
// decides requests on another: both use the library's one zoom block. Catches
// a frame that translates into the block, runs the merge or reads its results
// back without the block's lock (ThreadSanitizer reports the race with the
// decision filling the block), and a translation that sees a binning no
// decision wrote.
#include <atomic>
#include <thread>

#include "customer_sensor_control.h"
#include "sat_fixture.h"
#include "support/Latch.h"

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

// The first frames hold their merge (under the block's lock) inside the
// library until a decision has started on the other thread, so decisions
// meet frames in process by construction; the next frame starts once that
// decision has ended. After them both threads run freely.
TEST_F(SatTest, FramesWhileTheSensorControlDecides) {
    kelostandin::setRecording(false);
    kelostandin::setRecordBlocks(false);
    auto policy = CustomerSensorControl::createInstance(7);
    ASSERT_TRUE(policy);
    configure();
    sat().init();

    constexpr int kHeld = 10;
    testsupport::Latch frameInside[kHeld], decisionStarted[kHeld], decisionDone[kHeld];
    std::atomic<int> merges{0};
    kelostandin::setArrivalHook(kelostandin::Op::PreviewSatProcess, [&] {
        const int n = merges++;
        if (n >= kHeld) return;
        frameInside[n].open();
        EXPECT_TRUE(decisionStarted[n].wait()) << "frame " << n;
    });

    std::atomic<bool> done{false};
    std::atomic<int> decided{0}, decisions{0};
    auto decide = [&](int n) {
        SensorControlParamOut out;
        if (policy->doDecision(out, decisionFor(n))) ++decided;
        ++decisions;
    };
    std::thread sensorControl([&] {
        for (int n = 0; n < kHeld; ++n) {
            if (!frameInside[n].wait()) return;
            decisionStarted[n].open();
            decide(n);
            decisionDone[n].open();
        }
        for (int n = kHeld; !done; ++n) decide(n);
    });
    int frames = 0, ok = 0, strange = 0;
    for (; frames < 200; ++frames) {
        Frame f = frame();
        const MERROR st = process(f);
        if (frames < kHeld) {
            EXPECT_TRUE(decisionDone[frames].wait()) << "frame " << frames;
        }
        if (st == 0) ++ok;
        // The wide camera's sensor crop is its clip scaled by a binning one
        // decision wrote: 1 or 2, the same for all four corners.
        const __tagKeloRect& r = satBlock().satCameraInputs[0].sensorIFEAppliedCrop;
        const int bin = r.left / 10;
        if ((bin != 1 && bin != 2) || r.top != 20 * bin || r.right != 109 * bin || r.bottom != 69 * bin) ++strange;
    }
    done = true;
    sensorControl.join();
    kelostandin::setArrivalHook(kelostandin::Op::PreviewSatProcess, nullptr);
    sat().uninit();
    kelostandin::setRecording(true);
    kelostandin::setRecordBlocks(true);
    EXPECT_EQ(ok, frames);
    EXPECT_EQ(strange, 0);
    EXPECT_EQ(decided.load(), decisions.load());
    EXPECT_GE(decisions.load(), kHeld);
    EXPECT_GE(merges.load(), kHeld);
}

}  // namespace
}  // namespace sattest
