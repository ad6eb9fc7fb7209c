// The remosaic provider's process: the hardware-remosaic bypass, the
// algorithm call and its records, the colour order on the output, the
// missing-image and failed-acquire paths, and the completion of each request.
#include <camhal_testing/DumpRoot.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>

#include "remosaic_fixture.h"

namespace remosaictest {
namespace {

using kelostandin::Op;

// Quad-Bayer samples: colour of the 2x2 cell in the top bits.
void fillQuad(camhal::HostImageBuffer& b) {
    const int w = b.getImgSize().w, h = b.getImgSize().h;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(b.plane(0) + y * b.getBufStridesInBytes(0));
        for (int x = 0; x < w; ++x) row[x] = static_cast<uint16_t>(((((y / 2) % 2) * 2 + (x / 2) % 2) << 8) | x);
    }
}

int colourAt(camhal::HostImageBuffer& b, int x, int y) {
    return reinterpret_cast<uint16_t*>(b.plane(0) + y * b.getBufStridesInBytes(0))[x] >> 8;
}

// Catches stages run (or buffers taken) for a sensor that rearranges on chip,
// and a bypassed request left without its completion.
TEST_F(RemosaicTest, HardwareRemosaicBypassesTheStagesAndCompletes) {
    setHw(kBack, kCapture, kCustom3, NSCamHW::FOUR_CELL_SENSOR_HW_REMOSAIC);
    Capture c = capture(kBack, nullptr, nullptr, nullptr);
    EXPECT_EQ(driver->process(c.req), 0);
    EXPECT_TRUE(log.contains(" by-pass emplace buffer for HW-remosaic"));
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
    EXPECT_EQ(c.inHandle->acquires(), 0);
    auto done = driver->callback()->completed();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].second, 0);
}

struct OrderCase {
    int bayerFilter;
    int sensorOrder;
};

class ColourOrderTest : public RemosaicTest, public ::testing::WithParamInterface<OrderCase> {};

// Catches a wrong conversion of the static colour filter into the output's
// colour order, an output that is not rearranged, records with more than
// plane 0 or another format code, and a cache left unsynchronised.
TEST_P(ColourOrderTest, SoftwareRemosaicRunsTypeFourAndTagsTheOutput) {
    camhal::registerStaticMetadata(kBack, staticFor(1, "Wide", GetParam().bayerFilter));
    Capture c = capture(kBack, nullptr, nullptr, nullptr, MSize(16, 8));
    fillQuad(*c.in);
    EXPECT_EQ(driver->process(c.req), 0);

    auto calls = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(calls.size(), 1u);
    const auto& call = calls[0];
    EXPECT_EQ(call.value, KELO_ALGO_REMOSAIC);
    EXPECT_EQ(call.index, 0);
    EXPECT_EQ(call.paramsAddress, &impl().params());
    ASSERT_EQ(call.in2.size(), 1u);
    ASSERT_EQ(call.out2.size(), 1u);
    for (const auto* r : {&call.in2[0], &call.out2[0]}) {
        EXPECT_EQ(r->width, 16);
        EXPECT_EQ(r->height, 8);
        EXPECT_EQ(r->stride[0], 32);
        EXPECT_EQ(r->scanline[0], 8);
        EXPECT_EQ(r->planeSize[0], 32 * 8);
        EXPECT_EQ(r->format, 9);
        EXPECT_EQ(r->stride[1] | r->scanline[1] | r->planeSize[1] | r->fd[1] | r->reserved | r->extra, 0);
    }
    EXPECT_EQ(call.in2[0].fd[0], c.in->getFD(0));
    EXPECT_EQ(call.out2[0].fd[0], c.out->getFD(0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(colourAt(*c.out, x, y), (y % 2) * 2 + x % 2) << x << "," << y;

    EXPECT_EQ(c.out->getColorArrange(), GetParam().sensorOrder);
    EXPECT_EQ(c.out->colorArrangeSets(), 1);
    EXPECT_TRUE(c.out->syncedAfterArrange());
    EXPECT_EQ(c.in->colorArrangeSets(), 0);
    EXPECT_TRUE(log.contains("Remosaic setColorArrangement sensor_order=" + std::to_string(GetParam().sensorOrder)));
    EXPECT_TRUE(log.contains("fcell process finish, time: "));
    auto done = driver->callback()->completed();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].second, 0);
    EXPECT_EQ(c.inHandle->acquires(), 1);
    EXPECT_EQ(c.outHandle->acquires(), 1);
}

INSTANTIATE_TEST_SUITE_P(Filters, ColourOrderTest,
                         ::testing::Values(OrderCase{0, 3}, OrderCase{1, 2}, OrderCase{2, 1}, OrderCase{3, 0}));

// Catches a definite but unfounded colour order written when the sensor's
// static metadata has no colour filter entry.
TEST_F(RemosaicTest, WithoutTheStaticColourFilterTheOutputOrderIsLeftAlone) {
    camhal::registerStaticMetadata(kBack, staticFor(1, "Wide", -1));
    Capture c = capture(kBack, nullptr, nullptr, nullptr);
    c.out->setColorArrange(2);
    EXPECT_EQ(driver->process(c.req), 0);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 1u);
    EXPECT_EQ(c.out->getColorArrange(), 2);
    EXPECT_EQ(c.out->colorArrangeSets(), 1) << "only the test's own";
    EXPECT_EQ(c.out->cacheSyncs(), 1);
    EXPECT_TRUE(log.contains("!no static info: MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT"));
    EXPECT_TRUE(log.contains("output colour order left as it was"));
}

enum class Miss { NoInput, NoOutput, InputAcquireFails, OutputAcquireFails };

class MissingImageTest : public RemosaicTest, public ::testing::WithParamInterface<Miss> {};

// Catches a request without its images run anyway, reported as a success, or
// completed more than once; the ledger catches a buffer taken and not given
// back on this path.
TEST_P(MissingImageTest, SkipsTheStagesAndCompletesOnceWithAFailure) {
    IMetadata app = enabled().build();
    Capture c = capture(kBack, nullptr, &app, nullptr);
    switch (GetParam()) {
        case Miss::NoInput: c.req->mIBufferFull.reset(); break;
        case Miss::NoOutput: c.req->mOBufferFull.reset(); break;
        case Miss::InputAcquireFails: c.inHandle->setFailAcquire(true); break;
        case Miss::OutputAcquireFails: c.outHandle->setFailAcquire(true); break;
    }
    EXPECT_EQ(driver->process(c.req), -22);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
    EXPECT_EQ(kelostandin::callCount(Op::GetAlgoParams), 0u);
    EXPECT_EQ(c.app->acquires(), 0);
    auto done = driver->callback()->completed();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].first, c.req);
    EXPECT_EQ(done[0].second, -22);
    EXPECT_TRUE(log.contains("remosaic skipped"));
}

INSTANTIATE_TEST_SUITE_P(Paths, MissingImageTest,
                         ::testing::Values(Miss::NoInput, Miss::NoOutput, Miss::InputAcquireFails,
                                           Miss::OutputAcquireFails));

enum class MetaMiss { Dynamic, App, Hal };

class MissingMetadataTest : public RemosaicTest, public ::testing::WithParamInterface<MetaMiss> {};

// Catches a capture whose metadata handle is there but cannot be acquired run
// with the defaults of an absent metadata (unit gains, 33 ms, no AWB) and
// reported as a success; the images and the other metadata go back.
TEST_P(MissingMetadataTest, FailedAcquireSkipsTheStagesAndCompletesOnceWithAFailure) {
    IMetadata dyn = camhal::MetaBuilder().i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 2048).build();
    IMetadata app = enabled().build();
    IMetadata hal = camhal::MetaBuilder().i32(KELO_AWB_G_GAIN, 512).build();
    Capture c = capture(kBack, &dyn, &app, &hal);
    camhal::TestMetadataHandle* failing =
        GetParam() == MetaMiss::Dynamic ? c.dyn.get() : GetParam() == MetaMiss::App ? c.app.get() : c.hal.get();
    failing->setFailAcquire(true);
    EXPECT_EQ(driver->process(c.req), -22);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
    EXPECT_EQ(kelostandin::callCount(Op::GetAlgoParams), 0u);
    auto done = driver->callback()->completed();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].first, c.req);
    EXPECT_EQ(done[0].second, -22);
    EXPECT_EQ(c.out->colorArrangeSets(), 0);
    for (auto* h : {c.dyn.get(), c.app.get(), c.hal.get()}) EXPECT_EQ(h->outstanding(), 0);
    EXPECT_EQ(c.inHandle->outstanding() + c.outHandle->outstanding(), 0);
    EXPECT_TRUE(log.contains("remosaic skipped"));
}

INSTANTIATE_TEST_SUITE_P(Roles, MissingMetadataTest, ::testing::Values(MetaMiss::Dynamic, MetaMiss::App, MetaMiss::Hal));

// Catches a fallback copy over a failed algorithm's output (the output is
// delivered as the algorithm left it) and a failure reported to the HAL.
TEST_F(RemosaicTest, AlgorithmFailureDeliversTheOutputAsLeft) {
    Capture c = capture(kBack, nullptr, nullptr, nullptr);
    fillQuad(*c.in);
    std::memset(c.out->plane(0), 0x5a, c.out->getBufSizeInBytes(0));
    kelostandin::scriptStatus(Op::ShotStreamProcessV2, STATE_FAIL);
    EXPECT_EQ(driver->process(c.req), 0);
    EXPECT_TRUE(log.contains("Remosaic shot_stream_process_v2 STATE_FAIL!"));
    for (size_t i = 0; i < c.out->getBufSizeInBytes(0); ++i) ASSERT_EQ(c.out->plane(0)[i], 0x5a) << i;
    auto done = driver->callback()->completed();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].second, 0);
}

// Catches a completion attempted through a missing callback, and handles kept
// across requests (every metadata handle is acquired and released once).
TEST_F(RemosaicTest, WithoutACallbackNothingIsCompletedAndEveryHandleIsReturned) {
    IMetadata dyn = camhal::MetaBuilder().i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 1024).build();
    IMetadata app = enabled().build();
    IMetadata hal = camhal::MetaBuilder().i32(KELO_AWB_G_GAIN, 512).build();
    Capture c = capture(kBack, &dyn, &app, &hal);
    EXPECT_EQ(driver->process(c.req, false), 0);
    EXPECT_TRUE(driver->callback()->completed().empty());
    EXPECT_FALSE(log.contains("callback request"));
    for (auto* h : {c.dyn.get(), c.app.get(), c.hal.get()}) {
        EXPECT_EQ(h->acquires(), 1);
        EXPECT_EQ(h->outstanding(), 0);
    }
    EXPECT_EQ(c.outApp->acquires(), 0);
    EXPECT_EQ(c.inHandle->outstanding() + c.outHandle->outstanding(), 0);
    EXPECT_TRUE(log.contains("[IN] Dynamic metadata count: 1"));
}

// Catches the stages reaching a request other than the one in process, and a
// null request "completed".
TEST_F(RemosaicTest, StagesOutsideProcessDoNothing) {
    EXPECT_EQ(driver->provider()->process(nullptr, driver->callback()), -22);
    EXPECT_TRUE(driver->callback()->completed().empty());
    Capture c = capture(kBack, nullptr, nullptr, nullptr);
    EXPECT_EQ(impl().processFrame(c.req.get(), nullptr), -1);
    EXPECT_EQ(impl().updateParameters(c.req.get(), nullptr), -1);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 0u);
    EXPECT_EQ(c.inHandle->acquires(), 0);
}

}  // namespace
}  // namespace remosaictest

namespace remosaictest {
namespace {

// Catches dumps written outside the dump root, a folder others can read, a
// second capture overwriting the first one's files, and dumps without the
// property.
TEST_F(RemosaicTest, DumpsLandInTheirOwnFolderAndNeverOverwrite) {
    char tmpl[] = "/tmp/remosaic_dump_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    camhal::setDumpRoot(tmpl);
    const std::string folder = std::string(tmpl) + "/remosaic";

    Capture none = capture(kBack, nullptr, nullptr, nullptr);
    Raw::Selection sel = selection(kBack, nullptr);
    ASSERT_EQ(negotiate(sel), 0);
    ASSERT_EQ(driver->process(none.req), 0);
    EXPECT_FALSE(std::filesystem::exists(folder)) << "dump property off";

    camhal::setProperty("vendor.debug.camera.RemosaicDump", "1");
    for (int i = 0; i < 2; ++i) {
        Raw::Selection s = selection(kBack, nullptr);
        ASSERT_EQ(negotiate(s), 0);
        Capture c = capture(kBack, nullptr, nullptr, nullptr, MSize(16, 8));
        ASSERT_EQ(driver->process(c.req), 0);
    }
    camhal::setDumpRoot("");

    ASSERT_TRUE(std::filesystem::is_directory(folder));
    auto perms = std::filesystem::status(folder).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    int inputs = 0, outputs = 0;
    for (auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(e.file_size(), 16u * 8u * 2u) << name;
        if (name.rfind("4cell-OriginalRawBuf_16x8_", 0) == 0) ++inputs;
        if (name.rfind("4cell-RemosaicBuf_16x8_", 0) == 0) ++outputs;
        EXPECT_EQ(name.substr(name.size() - 4), ".raw");
    }
    EXPECT_EQ(inputs, 2);
    EXPECT_EQ(outputs, 2);
    std::filesystem::remove_all(tmpl);
}

}  // namespace
}  // namespace remosaictest
