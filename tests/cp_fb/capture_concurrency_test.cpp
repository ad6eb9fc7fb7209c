// Captures on the HAL's threads: the next request negotiated while a capture
// is processed (negotiate takes no lock), and two capture providers processing
// at once (their stages share only g_shot_process_Lock). Catches decision
// state shared without synchronisation and one provider's block reaching the
// other's algorithm call.
#include <atomic>
#include <thread>

#include "capture_fixture.h"

namespace cptest {
namespace {

IMetadata stepControls(int step) {
    return camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).i32(KELO_CONTROL_STEP_BEAUTY, step).build();
}

TEST_F(CaptureTest, NegotiationWhileACaptureIsProcessed) {
    kelostandin::setRecording(false);
    IMetadata a = stepControls(100), b = stepControls(7);
    negotiate(kBack, &a);
    std::atomic<bool> stop{false};
    std::thread negotiator([&] {
        for (int i = 0; !stop; ++i) EXPECT_EQ(negotiate(i % 2 ? kFront : kBack, i % 2 ? &a : &b), 0);
    });
    std::vector<Capture> done;
    for (int i = 0; i < 40; ++i) {
        done.push_back(capture(&a));
        EXPECT_EQ(driver->process(done.back().req), 0);
    }
    stop = true;
    negotiator.join();
    kelostandin::setRecording(true);
    EXPECT_EQ(driver->callback()->completed().size(), 40u);
}

TEST_F(CaptureTest, TwoProvidersCaptureAtOnce) {
    camhal::ProviderDriver<Yuv> other(std::make_shared<Wrapper>("KeloCaptureFBProviderImpl"));
    auto withFaces = [](int n) {
        IMetadata m = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).build();
        IMetadata::IEntry e(MTK_STATISTICS_FACE_RECTANGLES);
        for (int i = 0; i < n; ++i) e.push_back(MRect(i, i, i + 8, i + 8));
        m.update(MTK_STATISTICS_FACE_RECTANGLES, e);
        return m;
    };
    IMetadata one = withFaces(1), three = withFaces(3);
    auto worker = [&](camhal::ProviderDriver<Yuv>& d, MINT32 sensor, const IMetadata& app) {
        for (int i = 0; i < 30; ++i) {
            Capture c = capture(&app);
            Yuv::Selection sel;
            sel.mSensorId = sensor;
            sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(app));
            EXPECT_EQ(d.negotiate(sel), 0);
            EXPECT_EQ(d.process(c.req), 0);
        }
    };
    std::thread t1([&] { worker(*driver, kBack, one); });
    std::thread t2([&] { worker(other, kFront, three); });
    t1.join();
    t2.join();
    for (const auto& call : kelostandin::calls(Op::ShotStreamProcessV2)) {
        ASSERT_TRUE(call.params);
        EXPECT_EQ(call.params->faceInfo.faceNum, call.index == 1 ? 3 : 1) << "each provider's own block";
    }
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 60u);
}

}  // namespace
}  // namespace cptest
