// The HAL negotiates the next request's P2 stage while the provider still
// processes an earlier frame (negotiate takes no lock): catches the
// per-request decision state (UI mode, video beauty level, detail flag)
// shared between the two without synchronisation. The first frames hold
// their algorithm call until a whole negotiation has run on the other
// thread, so the two meet by construction; then both run freely.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Services.h>

#include <atomic>
#include <thread>

#include "preview_fixture.h"
#include "support/Latch.h"

namespace fbtest {
namespace {

TEST_F(PreviewTest, P2NegotiationWhileAFrameIsProcessed) {
    auto service = camhal::registerKeloCameraProvider(3);
    configure(kBack);
    IMetadata ctrl = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENT_UI_MODE, 5).build();
    fb().mdebug_on = true;  // keeps the detail flag written by every process()
    p2(&ctrl);
    constexpr int kHeld = 10;
    testsupport::Latch frameInside[kHeld], negotiated[kHeld];
    std::atomic<int> calls{0};
    kelostandin::setArrivalHook(kelostandin::Op::PreviewStreamProcess, [&] {
        const int n = calls++;
        if (n >= kHeld) return;
        frameInside[n].open();
        EXPECT_TRUE(negotiated[n].wait()) << "frame " << n;
    });
    std::atomic<bool> stop{false};
    std::thread negotiator([&] {
        for (int n = 0; n < kHeld; ++n) {
            if (!frameInside[n].wait()) return;
            Join::Selection sel = p2(&ctrl);
            EXPECT_EQ(sel.mP2Run, 1);
            negotiated[n].open();
        }
        while (!stop) {
            Join::Selection sel = p2(&ctrl);
            EXPECT_EQ(sel.mP2Run, 1);
        }
    });
    for (int i = 0; i < 50; ++i) {
        Frame f = frame(IMetadata());
        EXPECT_EQ(process(f), 0);
    }
    stop = true;
    negotiator.join();
    kelostandin::setArrivalHook(kelostandin::Op::PreviewStreamProcess, nullptr);
    EXPECT_GE(calls.load(), kHeld);
    CameraAlgoParams* b = block(fb().pipelineCameraId);
    EXPECT_EQ(b->currentUiMode, 5);
    EXPECT_EQ(b->mVideoBeautyLevel, 3);
}

}  // namespace
}  // namespace fbtest
