// Preview frames on one thread while, on another, the HAL negotiates the next
// requests, reconfigures the running provider and configures a second
// pipeline's provider from the registry (property, configuration and P1
// negotiation, init, config, uninit): catches state that configuration or
// negotiation writes while a frame reads it, a family lock not taken, and
// frames left unprocessed or half-written meanwhile. The first frames hold
// their algorithm call (under the family lock) until the HAL thread has
// started a round of its own, and the next frame waits for that round to
// end, so rounds meet frames by construction; then both run freely.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/ProviderDriver.h>
#include <camhal_testing/Services.h>

#include <atomic>
#include <thread>

#include "preview_fixture.h"
#include "support/Latch.h"

namespace fbtest {
namespace {

TEST_F(PreviewTest, FramesWhileNegotiationAndConfigurationRunElsewhere) {
    kelostandin::setRecording(false);
    kelostandin::setRecordBlocks(false);
    camhal::registerKeloCameraProvider(2);
    configure(kBack);
    fb().init();
    const IMetadata ctrl = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENT_UI_MODE, 5).build();
    std::atomic<bool> done{false};
    std::atomic<int> badAnswers{0}, pipelines{0};
    constexpr int kHeld = 5;
    testsupport::Latch frameInside[kHeld], roundStarted[kHeld], roundDone[kHeld];
    std::atomic<int> calls{0};
    kelostandin::setArrivalHook(kelostandin::Op::PreviewStreamProcess, [&] {
        const int n = calls++;
        if (n >= kHeld) return;
        frameInside[n].open();
        EXPECT_TRUE(roundStarted[n].wait()) << "frame " << n;
    });
    std::thread hal([&] {
        int round = 0;
        Join::ConfigParam cp;
        cp.mHasMain1 = cp.mHasOutput = true;
        cp.mIBufferMain1Info.mFormat = eImgFmt_NV21;
        cp.mIBufferMain1Info.mSize = MSize(64, 32);
        while (!done || round < kHeld) {
            if (round < kHeld) {
                if (!frameInside[round].wait()) return;
                roundStarted[round].open();
            }
            Join::Selection sel;
            sel.mSelStage = eSelStage_P2;
            sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(ctrl));
            if (fb().negotiate(sel) != 0 || sel.mP2Run != 1) ++badAnswers;
            fb().config(cp);

            auto other = camhal::ProviderDriver<Join>::fromRegistry("THIRD_PARTY_PREVIEW");
            if (!other) {
                ++badAnswers;
                if (round < kHeld) roundDone[round].open();
                ++round;
                continue;
            }
            Join::Selection cfg;
            cfg.mSelStage = eSelStage_CFG;
            cfg.mMaxOutputSize = cfg.mStreamingSize = MSize(1920, 1080);
            cfg.mSensorIdList = {static_cast<MUINT32>(kFront)};
            if (other.negotiate(cfg) != 0 || cfg.mCfgRun != 1) ++badAnswers;
            Join::Selection p1;
            p1.mSelStage = eSelStage_P1;
            other.negotiate(p1);
            other.init();
            other.config(cp);
            other.uninit();
            other.reset();
            ++pipelines;
            if (round < kHeld) roundDone[round].open();
            ++round;
        }
    });
    int processed = 0, frames = 0;
    for (; frames < 120; ++frames) {
        Frame f = frame(IMetadata());
        const MERROR st = process(f);
        if (frames < kHeld) {
            EXPECT_TRUE(roundDone[frames].wait()) << "frame " << frames;
        }
        if (st != 0) continue;
        // In place: the stand-in's smoothing of a flat input gives the input's value.
        if (allBytes(*f.out, 0x40)) ++processed;
    }
    done = true;
    hal.join();
    kelostandin::setArrivalHook(kelostandin::Op::PreviewStreamProcess, nullptr);
    fb().uninit();
    kelostandin::setRecording(true);
    kelostandin::setRecordBlocks(true);
    EXPECT_EQ(processed, frames);
    EXPECT_EQ(badAnswers.load(), 0);
    EXPECT_GE(pipelines.load(), kHeld);
}

}  // namespace
}  // namespace fbtest
