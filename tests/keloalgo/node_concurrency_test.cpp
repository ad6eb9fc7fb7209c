// Node construction, destruction, stages and depth callbacks from many
// threads: the shot count and its release stay one step, capture stages never
// overlap, and exactly one depth duplicate survives.
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/LogCapture.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "support/TestAlgoNode.h"

namespace {

using kelostandin::Op;
using support::TestAlgoNode;

// Catches a count update and release that can interleave: with a capture node
// alive throughout, no other node's destruction may release the instances.
TEST(NodeConcurrency, CountAndReleaseAreOneStep) {
    camhal::LogCapture quiet(0, 0, 1);  // keeps the per-node error lines off the console
    kelostandin::reset();
    kelostandin::setRecordBlocks(false);
    {
        TestAlgoNode keeper(NODE_INSTANCE_ID_SHOT_RAW);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([t] {
                const int ids[] = {101, 103, 104, 112, 100, 107};
                for (int i = 0; i < 200; ++i) {
                    TestAlgoNode n(ids[(t + i) % 6]);
                    (void)n;
                }
            });
        for (auto& th : threads) th.join();
        EXPECT_EQ(ChiKeloAlgoNode::shotNodeCount(), 1);
        EXPECT_EQ(kelostandin::callCount(Op::ReleaseShotInstance), 0u);
    }
    EXPECT_EQ(ChiKeloAlgoNode::shotNodeCount(), 0);
    EXPECT_EQ(kelostandin::callCount(Op::ReleaseShotInstance), 4u);
    EXPECT_EQ(kelostandin::callCount(Op::NodeDestroyed), 8u * 200u + 1u);
    kelostandin::setRecordBlocks(true);
    kelostandin::reset();
}

// Catches capture stages of two nodes running at once.
TEST(NodeConcurrency, CaptureStagesNeverOverlap) {
    camhal::LogCapture quiet(0, 0, 1);
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    auto make = [&](int id) {
        auto n = std::make_unique<TestAlgoNode>(id);
        n->during = [&] {
            int now = ++inside;
            int seen = maxInside.load();
            while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::yield();
            --inside;
        };
        return n;
    };
    std::vector<std::unique_ptr<TestAlgoNode>> nodes;
    for (int id : {101, 103, 104, 107, 112, 105}) nodes.push_back(make(id));
    std::vector<std::thread> threads;
    for (auto& n : nodes)
        threads.emplace_back([&n] {
            for (int i = 0; i < 300; ++i) n->ProcessRequest(nullptr, nullptr);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(maxInside.load(), 1);
    for (auto& n : nodes) EXPECT_EQ(n->order.size(), 900u);
    nodes.clear();
    kelostandin::reset();
}

// Catches a close-and-replace of the depth descriptor that two callbacks can
// interleave (leaking one duplicate or closing one twice).
TEST(NodeConcurrency, DepthCallbacksLeaveExactlyOneDuplicate) {
    TestAlgoNode node(NODE_INSTANCE_ID_RTB_SHOT_DEPTH);
    auto img = camhal::allocImage(NSCam::eImgFmt_Y8, {8, 8});
    const int fd = img->getFD(0);
    auto openFds = [] {
        int n = 0;
        for (int f = 0; f < 4096; ++f) n += fcntl(f, F_GETFD) != -1;
        return n;
    };
    node.mAlgoCallbacks.onDualDepthCallback(&node, fd, 64);
    const int before = openFds();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) node.mAlgoCallbacks.onDualDepthCallback(&node, fd, 64);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(openFds(), before);
    int held = gDualDepthFd.load();
    ASSERT_GE(held, 1);
    EXPECT_NE(fcntl(held, F_GETFD), -1);
    node.mAlgoCallbacks.onDualDepthCallback(&node, -1, 0);  // closes the last one
    EXPECT_EQ(openFds(), before - 1);
    kelostandin::reset();
}

}  // namespace
