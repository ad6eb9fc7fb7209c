// The remosaic provider's stages against the capture lock and the order of
// the algorithm and the output dump.
#include <camhal_testing/DumpRoot.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "remosaic_fixture.h"
#include "support/LockProbe.h"

namespace remosaictest {
namespace {

using kelostandin::Op;

void fillRamp(camhal::HostImageBuffer& b) {
    for (size_t i = 0; i < b.getBufSizeInBytes(0); ++i) b.plane(0)[i] = static_cast<uint8_t>(i * 7 + 1);
}

// Catches stages run outside the capture lock: a capture started while
// another capture holds the lock neither refreshes its block nor calls the
// algorithm until the lock is let go, and the algorithm call itself runs
// with the lock taken.
TEST_F(RemosaicTest, StagesWaitForTheCaptureLockAndRunUnderIt) {
    bool heldInCall = false;
    kelostandin::setArrivalHook(Op::ShotStreamProcessV2,
                                [&] { heldInCall = testsupport::heldElsewhere(g_shot_process_Lock); });
    Capture c = capture(kBack, nullptr, nullptr, nullptr);
    size_t libraryCallsWhileHeld = 0;
    const auto r = testsupport::runWhileHeld(
        g_shot_process_Lock, [&] { driver->process(c.req); },
        [&] {
            libraryCallsWhileHeld =
                kelostandin::callCount(Op::ShotStreamProcessV2) + kelostandin::callCount(Op::GetAlgoParams);
        });
    EXPECT_FALSE(r.returnedWhileHeld) << "the capture ran while another held the lock";
    EXPECT_EQ(libraryCallsWhileHeld, 0u);
    EXPECT_TRUE(r.returnedAfter);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 1u);
    EXPECT_TRUE(heldInCall) << "the algorithm ran without the capture lock";
    EXPECT_FALSE(testsupport::heldElsewhere(g_shot_process_Lock)) << "the lock is given back";
    ASSERT_EQ(driver->callback()->completed().size(), 1u);
}

// Catches the output dumped before the algorithm wrote it: when the
// algorithm is called only the input's dump exists, and the output's dump
// holds the rearranged output, not what the buffer held before.
TEST_F(RemosaicTest, OutputIsDumpedAfterTheAlgorithm) {
    char tmpl[] = "/tmp/remosaic_order_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // The folder goes and the mapping ends however the test ends.
    struct Cleanup {
        const char* root;
        ~Cleanup() {
            camhal::setDumpRoot("");
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    } cleanup{tmpl};
    camhal::setDumpRoot(tmpl);
    const std::string folder = std::string(tmpl) + "/remosaic";
    camhal::setProperty("vendor.debug.camera.RemosaicDump", "1");
    Raw::Selection sel = selection(kBack, nullptr);
    ASSERT_EQ(negotiate(sel), 0);

    std::vector<std::string> atCall;
    kelostandin::setArrivalHook(Op::ShotStreamProcessV2, [&] {
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(folder, ec)) atCall.push_back(e.path().filename().string());
    });
    Capture c = capture(kBack, nullptr, nullptr, nullptr, MSize(16, 8));
    fillRamp(*c.in);
    std::memset(c.out->plane(0), 0x5a, c.out->getBufSizeInBytes(0));
    ASSERT_EQ(driver->process(c.req), 0);

    ASSERT_EQ(atCall.size(), 1u);
    EXPECT_EQ(atCall[0].rfind("4cell-OriginalRawBuf_16x8_", 0), 0u) << atCall[0];
    std::string outName;
    for (auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind("4cell-RemosaicBuf_16x8_", 0) == 0) outName = e.path().string();
    ASSERT_FALSE(outName.empty());
    std::ifstream f(outName, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t size = c.out->getBufSizeInBytes(0);
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(std::memcmp(bytes.data(), c.out->plane(0), size), 0) << "the dump is the delivered output";
    size_t untouched = 0;
    for (size_t i = 0; i < size; ++i) untouched += c.out->plane(0)[i] == 0x5a;
    EXPECT_LT(untouched, size) << "the algorithm wrote the output";
}

}  // namespace
}  // namespace remosaictest
