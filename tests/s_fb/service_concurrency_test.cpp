// The process-wide pointer to the maker's camera provider service is shared
// by every preview provider: catches a lookup or a drop of that pointer that
// races with another provider's (a torn strong pointer, a use after release).
// The churn starts once every worker has queried at least once, so the
// workers query while the service comes and goes by construction.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "s_fb/streaming_fb.h"
#include "support/Latch.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

TEST(PreviewServiceConcurrency, ProvidersQueryWhileTheServiceComesAndGoes) {
    camhal::clearProperties();
    auto failing = camhal::registerKeloCameraProvider(3);
    failing->setFailing(true);
    std::atomic<bool> stop{false};
    constexpr int kWorkers = 3;
    std::atomic<int> queried{0};
    testsupport::Latch allQueried;
    std::thread churn([&] {
        EXPECT_TRUE(allQueried.wait());
        for (int i = 0; i < 200; ++i) {
            if (i % 2)
                camhal::registerKeloCameraProvider(i);
            else
                camhal::unregisterKeloCameraProvider();
        }
        stop = true;
    });
    auto ctrl = std::make_shared<IMetadata>(camhal::MetaBuilder().i32(KELO_CONTROL_CURRENT_UI_MODE, 13).build());
    std::vector<std::thread> workers;
    std::atomic<int> answered{0}, bad{0};
    for (int t = 0; t < kWorkers; ++t) {
        workers.emplace_back([&] {
            Algorithm_Preview fb;
            fb.mdebuglog = false;
            for (bool first = true; first || !stop; first = false) {
                Join::Selection sel;
                sel.mSelStage = 2;
                sel.mIMetadataApp.setControl(ctrl);
                fb.negotiate(sel);
                int level = fb.mVideoBeautyLevel;
                // Only a registered, working service answers: odd levels, or none yet.
                if (level >= 1 && level % 2 == 1 && level < 200)
                    ++answered;
                else if (level != -2)
                    ++bad;
                if (first && ++queried == kWorkers) allQueried.open();
            }
        });
    }
    churn.join();
    for (auto& w : workers) w.join();
    camhal::unregisterKeloCameraProvider();
    EXPECT_EQ(bad.load(), 0) << answered.load() << " answers";
}

}  // namespace
