// The sensor control decides requests on one thread while the zoom preview
// provider reads and writes the library's zoom block on another: catches a
// decision that fills the block or reads the library's rectangles without the
// block's lock (the reader then sees a ratio with the rectangles of another,
// and ThreadSanitizer reports the race).
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "SensorControlFixture.h"
#include "keloalgo/SatBlockLock.h"

namespace sctest {
namespace {

TEST_F(SensorControlTest, DecisionsWhileTheZoomPreviewUsesTheBlock) {
    kelostandin::setRecording(false);
    kelostandin::setRecordBlocks(false);
    const float zooms[] = {1.0f, 1.25f, 2.0f, 4.0f, 8.0f};
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread zoomPreview([&] {
        CameraAlgoParams* b = satBlock();
        while (!done) {
            {
                std::lock_guard<std::mutex> g(kelo::satBlockMutex());
                // The wide sensor (role 1, 4000 wide, basic ratio 1.0): its crop
                // width follows the ratio the same decision wrote.
                const float z = b->previewZoomRatio;
                const __tagKeloRect& r = b->previewZoomRects[1];
                if (z >= 1.0f) {
                    const long want = std::lround(4000.0 / z);
                    if (r.right - r.left + 1 != want) ++torn;
                    ++reads;
                }
                b->satShiftX = 0;  // what the zoom preview provider writes per frame
                b->satShiftY = 0;
            }
            std::this_thread::yield();
        }
    });
    // At least 400 decisions, and on until the reader has overlapped them a
    // few times: a reader the scheduler keeps off the cores for a while only
    // makes the loop longer (the bound is for a reader that never runs).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int decided = 0, requests = 0;
    for (; requests < 400 || (reads < 50 && std::chrono::steady_clock::now() < until); ++requests) {
        SensorControlParamOut out;
        if (policy->doDecision(out, threeSensors(zooms[requests % 5], 0, 0))) ++decided;
    }
    done = true;
    zoomPreview.join();
    kelostandin::setRecording(true);
    kelostandin::setRecordBlocks(true);
    EXPECT_EQ(decided, requests);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace sctest
