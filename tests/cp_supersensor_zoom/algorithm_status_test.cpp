// What the super-resolution zoom delivers for each status of the fusion.
#include <vector>

#include "srzoom_fixture.h"

namespace srztest {
namespace {

using kelostandin::Op;

std::vector<uint8_t> bytesOf(const camhal::HostImageBuffer& img) {
    std::vector<uint8_t> v;
    for (size_t p = 0; p < img.getPlaneCount(); ++p) {
        const auto* b = reinterpret_cast<const uint8_t*>(img.getBufVA(p));
        v.insert(v.end(), b, b + img.getBufSizeInBytes(p));
    }
    return v;
}

struct StatusCase {
    const char* name;
    int status;
    bool failureCopy;  // the first input is delivered instead of the fusion
};

class FusionStatusTest : public SrZoomTest, public ::testing::WithParamInterface<StatusCase> {};

// Catches a status compared with != 0 (2 and -1 are not the failure status:
// the fusion the algorithm wrote is delivered), and a failure copy that runs
// the wrong way (from the output into the first input: both buffers are then
// equal, so the output is compared with a copy of the input saved before the
// burst, and the input must be unchanged).
TEST_P(FusionStatusTest, OnlyTheFailureStatusTakesTheFirstInput) {
    const StatusCase& c = GetParam();
    make();
    runFrames(0, 5);  // a burst whose fusion succeeds: the reference output
    ASSERT_EQ(completed().size(), 6u);
    const std::vector<uint8_t> fused = bytesOf(*frames[0].out);
    frames.clear();

    kelostandin::scriptStatus(Op::ShotStreamProcessV2, c.status, 1);
    IMetadata control = zoomApp().build();
    auto sel = selection(0, &control);
    ASSERT_EQ(drv.negotiate(sel), 0);
    std::vector<uint8_t> firstInput;
    for (int i = 0; i < 6; ++i) {
        frames.push_back(frame(i));
        if (i == 0) firstInput = bytesOf(*frames[0].in);
        EXPECT_EQ(drv.process(frames.back().req), 0);
    }
    ASSERT_NE(fused, firstInput) << "the reference fusion differs from the first input";
    const std::vector<uint8_t> delivered = bytesOf(*frames[0].out);
    if (c.failureCopy)
        EXPECT_TRUE(delivered == firstInput) << "the first input is delivered";
    else
        EXPECT_TRUE(delivered == fused) << "the algorithm's output is delivered";
    EXPECT_TRUE(bytesOf(*frames[0].in) == firstInput) << "the first input is left alone";
    EXPECT_EQ(log.contains("SuperZoom process algo :shot_stream_process_v2 STATE_FAIL!"), c.failureCopy);
    auto done = completed();
    ASSERT_EQ(done.size(), 12u);
    for (const auto& d : done) EXPECT_EQ(d.second, 0);
}

INSTANTIATE_TEST_SUITE_P(Statuses, FusionStatusTest,
                         ::testing::Values(StatusCase{"Failure", STATE_FAIL, true}, StatusCase{"Two", 2, false},
                                           StatusCase{"MinusOne", -1, false}),
                         [](const ::testing::TestParamInfo<StatusCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace srztest
