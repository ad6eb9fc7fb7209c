// The super-resolution zoom provider driven through whole bursts as the HAL
// drives them (negotiate frame by frame, the additional HAL metadata carried
// into the frames, then process frame by frame), with the HAL's mishaps.
#include <camhal_testing/BurstDriver.h>

#include "srzoom_fixture.h"

namespace srztest {
namespace {

using kelostandin::Op;

// Catches: a mishap of the HAL (a frame never processed, callbacks missing,
// an abort or uninit in the middle) leaving buffers held, requests without
// an outcome or with two, or a failed capture reported as a success.
struct DriverCase {
    const char* name;
    camhal::BurstDriver::RunOptions options;
    size_t completed, aborted;
    bool success;  // completions with status 0
    size_t algorithmCalls;
};

class DriverTest : public SrZoomTest, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(DriverTest, EveryRequestOneOutcomeNothingHeld) {
    const DriverCase& c = GetParam();
    make(false);  // the run initialises it, so that its uninit reaches the provider
    camhal::BurstDriver burst(drv.provider());
    burst.sensorId = kTele;
    burst.appControl = zoomApp().build();
    ASSERT_EQ(burst.negotiate(), 0);
    ASSERT_EQ(burst.count(), 6);
    for (int i = 0; i < 6; ++i) {
        MINT32 smooth = 0;
        ASSERT_TRUE(burst.frame(i).hal);
        EXPECT_TRUE(kelo::tryGetMetadata<MINT32>(burst.frame(i).hal->meta().get(), MTK_KELO_DISABLE_ISP_SMOOTH, smooth));
        EXPECT_EQ(smooth, 1);
        EXPECT_EQ(bool(burst.frame(i).output), i == 0);
    }
    burst.run(c.options);
    EXPECT_EQ(burst.completed().size(), c.completed);
    EXPECT_EQ(burst.aborted().size(), c.aborted);
    for (const auto& d : burst.completed()) EXPECT_EQ(d.second == 0, c.success);
    EXPECT_EQ(burst.outstandingBuffers(), 0);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), c.algorithmCalls);
}

camhal::BurstDriver::RunOptions opts(std::set<int> drop, std::set<int> noCallback, int abortAfter = -1,
                                     std::vector<int> abortFrames = {}, int uninitAfter = -1) {
    camhal::BurstDriver::RunOptions o;
    o.drop = drop;
    o.noCallback = noCallback;
    o.abortAfter = abortAfter;
    o.abortFrames = abortFrames;
    o.uninitAfter = uninitAfter;
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Mishaps, DriverTest,
    ::testing::Values(DriverCase{"whole", opts({}, {}), 6, 0, true, 1},
                      DriverCase{"lastWithoutCallback", opts({}, {5}), 6, 0, true, 1},
                      DriverCase{"middleWithoutCallbacks", opts({}, {1, 2, 3}), 6, 0, true, 1},
                      DriverCase{"frameDropped", opts({3}, {}), 5, 0, false, 0},
                      DriverCase{"abortCollected", opts({}, {}, 3, {2}), 2, 4, false, 0},  // 4, 5 lack frame 0
                      DriverCase{"abortStranger", opts({}, {}, 2, {40}), 6, 0, true, 1},
                      DriverCase{"uninitMidBurst", opts({}, {}, -1, {}, 2), 0, 3, true, 0}),
    [](const ::testing::TestParamInfo<DriverCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace srztest
