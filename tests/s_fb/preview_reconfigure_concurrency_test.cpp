// Preview frames on one thread while, on another, the HAL negotiates the next
// requests, reconfigures the running provider and configures a second
// pipeline's provider from the registry (property, configuration and P1
// negotiation, init, config, uninit): catches state that configuration or
// negotiation writes while a frame reads it, a family lock not taken, and
// frames left unprocessed or half-written meanwhile.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/ProviderDriver.h>
#include <camhal_testing/Services.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "preview_fixture.h"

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
    std::thread hal([&] {
        Join::ConfigParam cp;
        cp.mHasMain1 = cp.mHasOutput = true;
        cp.mIBufferMain1Info.mFormat = eImgFmt_NV21;
        cp.mIBufferMain1Info.mSize = MSize(64, 32);
        while (!done) {
            Join::Selection sel;
            sel.mSelStage = eSelStage_P2;
            sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(ctrl));
            if (fb().negotiate(sel) != 0 || sel.mP2Run != 1) ++badAnswers;
            fb().config(cp);

            auto other = camhal::ProviderDriver<Join>::fromRegistry("THIRD_PARTY_PREVIEW");
            if (!other) {
                ++badAnswers;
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
        }
    });
    // At least 120 frames, and on until a few pipelines were configured
    // meanwhile (bounded by two seconds).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int processed = 0, frames = 0;
    for (; frames < 120 || (pipelines < 3 && std::chrono::steady_clock::now() < until); ++frames) {
        Frame f = frame(IMetadata());
        if (process(f) != 0) continue;
        // In place: the stand-in's smoothing of a flat input gives the input's value.
        if (allBytes(*f.out, 0x40)) ++processed;
    }
    done = true;
    hal.join();
    fb().uninit();
    kelostandin::setRecording(true);
    kelostandin::setRecordBlocks(true);
    EXPECT_EQ(processed, frames);
    EXPECT_EQ(badAnswers.load(), 0);
    EXPECT_GT(pipelines.load(), 0);
}

}  // namespace
}  // namespace fbtest
