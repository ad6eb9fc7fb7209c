// Decisions of one policy instance from several HAL threads: catches an
// unserialised decision (the shared zoom block of the library and the last
// accepted role written by two requests at once, crops of one request
// computed from another's zoom).
#include <atomic>
#include <thread>

#include "SensorControlFixture.h"

namespace sctest {
namespace {

TEST_F(SensorControlTest, ConcurrentDecisionsAreSerialised) {
    struct Request {
        float zoom;
        MINT32 master;  // the ratio's master, also reported by the HAL
    };
    const Request requests[] = {{0.8f, 2}, {1.5f, 0}, {2.5f, 1}, {5.0f, 1}};
    std::vector<SensorControlParamOut> reference;
    for (const Request& r : requests) {
        SensorControlParamOut out;
        ASSERT_TRUE(policy->doDecision(out, threeSensors(r.zoom, r.master, r.master)));
        ASSERT_EQ(masterOf(out), r.master);
        reference.push_back(out);
    }
    kelostandin::setRecording(false);
    kelostandin::setRecordBlocks(false);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const SensorControlParamIn in = threeSensors(requests[t].zoom, requests[t].master, requests[t].master);
            for (int i = 0; i < 300; ++i) {
                SensorControlParamOut out;
                if (!policy->doDecision(out, in) || masterOf(out) != requests[t].master) {
                    ++mismatches;
                    continue;
                }
                for (const auto& kv : reference[t].resultMap) {
                    const SensorControlResult& got = *out.resultMap.at(kv.first);
                    if (!(got.previewCrop == kv.second->previewCrop) || !(got.captureCrop == kv.second->captureCrop) ||
                        got.status != kv.second->status)
                        ++mismatches;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    kelostandin::setRecording(true);
    kelostandin::setRecordBlocks(true);
    EXPECT_EQ(mismatches.load(), 0);
    const MUINT32 role = policy->getLastCameraRole();
    EXPECT_TRUE(role == 0 || role == 1 || role == 2);
}

}  // namespace
}  // namespace sctest
