// Log scopes: entry line at creation, exit line at the end of the scope (the
// last copy for the shared form), the capture beauty scope's property decided
// once at creation, and no output below detail level 5.
#include <camhal_testing/Host.h>
#include <camhal_testing/LogCapture.h>
#include <cutils/properties.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "keloalgo/KeloLog.h"
#include "keloalgo/KeloLogScope.h"

namespace {
// The capture beauty unit's factory reads its property at every creation.
kelo::SharedScope captureFbScope(const char* name) {
    // An unset property counts as 0 and leaves the scope silent; the comparison turns the number
    // into the flag handed to the scope.
    return kelo::makeSharedScope(kelo::kCaptureFbScope, name,
                                 property_get_int32("vendor.debug.camera.tpfb.log", 0) != 0);
}
// The thread id prefix that the capture beauty and remosaic lines carry; it has to be taken on the
// thread that logs.
std::string tidText() { return "(" + std::to_string(kelo::tid()) + ")"; }
}  // namespace

TEST(LogScope, FourUnitsWriteTheirTexts) {
    // Mode 0x3 sends each line to the Android log and to the unified logger.
    camhal::LogCapture cap(5, 0xffffffff, 0x3);
    camhal::setProperty("vendor.debug.camera.tpfb.log", "1");
    { auto s = captureFbScope("process"); }
    { auto s = kelo::makeSharedScope(kelo::kRemosaicScope, "negotiate"); }
    { auto s = kelo::makeUniqueScope(kelo::kBokehScope, "init"); }
    { auto s = kelo::makeUniqueScope(kelo::kDepthScope, "uninit"); }
    camhal::clearProperties();
    const std::string t = tidText();
    // The texts differ by unit: the first two start with the thread id, and the capture beauty
    // lines also name the function that wrote them. Those two entry texts end in a space after the
    // plus, the others do not.
    const struct {
        const char* tag;
        uint32_t module;
        std::string enter, exit;
    } want[] = {
        {"CaptureFBProvider", 0x800200a, t + "[create_scope_logger] [process] + ", t + "[operator()] [process] -"},
        {"keloRemosaic", 0x1002002, t + "[negotiate] + ", t + "[negotiate] -"},
        {"PipelinePlugin/ThirdPartyBokehProvider", 0x8002006, "[init] +", "[init] -"},
        {"PipelinePlugin/TPDepthProvider", 0x8002005, "[uninit] +", "[uninit] -"},
    };
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 16u);  // two lines per scope, each on both paths
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(want[i].tag);
        const auto& a = lines[4 * i];
        const auto& u = lines[4 * i + 1];
        const auto& ax = lines[4 * i + 2];
        EXPECT_EQ(a.tag, want[i].tag);
        EXPECT_EQ(a.priority, ANDROID_LOG_DEBUG);
        EXPECT_EQ(a.text, want[i].enter);
        EXPECT_TRUE(u.unified);
        EXPECT_EQ(u.moduleId, want[i].module);
        // The unified logger has its own scale, where debug is 5, unlike the Android priority
        // checked above.
        EXPECT_EQ(u.priority, 5);
        EXPECT_EQ(ax.text, want[i].exit);
    }
}

TEST(LogScope, CaptureBeautyPropertyIsRememberedAtCreation) {
    camhal::LogCapture cap(6, 0xffffffff, 0x1);
    camhal::setProperty("vendor.debug.camera.tpfb.log", "0");
    {
        // Created while the property is 0; switching it on inside the scope must not produce a
        // lone exit line.
        auto s = captureFbScope("process");
        camhal::setProperty("vendor.debug.camera.tpfb.log", "1");
    }
    EXPECT_TRUE(cap.lines().empty());
    {
        // The property is still 1 from the block before, so this scope starts enabled.
        auto s = captureFbScope("process");
        camhal::setProperty("vendor.debug.camera.tpfb.log", "0");
    }
    EXPECT_EQ(cap.lines().size(), 2u) << "enabled at creation: both lines, whatever happens after";
    camhal::clearProperties();
}

TEST(LogScope, SharedFormEndsWithTheLastCopy) {
    camhal::LogCapture cap(5, 0xffffffff, 0x1);
    std::function<void()> callback;
    {
        auto s = kelo::makeSharedScope(kelo::kRemosaicScope, "process");
        // The explicit capture copies s although the body never uses it, and that copy keeps the
        // scope open past the inner block.
        callback = [s] {};
    }
    EXPECT_EQ(cap.count("[process] -"), 0u);
    // Destroys the lambda and with it the last copy, which is when the exit line is written.
    callback = nullptr;
    EXPECT_EQ(cap.count("[process] -"), 1u);
}

TEST(LogScope, NothingBelowDetailLevelFiveOrWithoutTheFilterBits) {
    {
        camhal::LogCapture cap(4, 0xffffffff, 0x3);
        { auto s = kelo::makeUniqueScope(kelo::kBokehScope, "init"); }
        { auto s = kelo::makeSharedScope(kelo::kRemosaicScope, "init"); }
        EXPECT_TRUE(cap.lines().empty());
    }
    {
        // Level 6 would let the line through, so the mask alone closes the gate.
        camhal::LogCapture cap(6, 0x8000000, 0x3);  // 0x2000 of the filter missing
        { auto s = kelo::makeUniqueScope(kelo::kDepthScope, "init"); }
        EXPECT_TRUE(cap.lines().empty());
    }
}
