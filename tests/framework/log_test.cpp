// The product's log lines: gates by level, module bits and mode; nothing is
// evaluated when the gate is closed; the error suffix; lines longer than the
// unified logger's buffer are cut instead of overrunning it.
#define KELO_LOG_TAG "TestUnit"
// The id reported to the unified logger with each line; the filter below holds the bits that the
// mask is tested against.
#define KELO_LOG_MODULE 0x8002001
// Two bits, 0x8000000 and 0x2000, and both must be set in the mask for debug and info lines to
// pass.
#define KELO_LOG_FILTER 0x8002000
#include "keloalgo/KeloLog.h"

#include <camhal_testing/LogCapture.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Counts how often a log argument was really computed.
int gEvaluated = 0;
int sideEffect() { return ++gEvaluated; }

// One line per level, in the order the tests index them. The function's name is part of the
// expected texts, as the macros put it in the prefix.
void logAll() {
    MY_LOGD("debug %d", 1);
    MY_LOGI("info %d", 2);
    MY_LOGW("warn %d", 3);
    MY_LOGE("error %d", 4);
}

// No field for errors, since they are expected in each row.
struct GateCase {
    int level;
    uint32_t mask;
    bool debug, info, warn;
};

class LogGates : public ::testing::TestWithParam<GateCase> {};

}  // namespace

TEST_P(LogGates, LevelAndModuleBitsDecideWhichLinesPass) {
    const GateCase& c = GetParam();
    camhal::LogCapture cap(c.level, c.mask, 0x1);
    logAll();
    EXPECT_EQ(cap.contains("debug 1"), c.debug);
    EXPECT_EQ(cap.contains("info 2"), c.info);
    EXPECT_EQ(cap.contains("warn 3"), c.warn);
    EXPECT_TRUE(cap.contains("error 4")) << "error lines always pass";
}

// With a full mask, debug needs level 5, info level 3 and warnings level 2. The last row sets
// exactly the filter bits, which is enough.
INSTANTIATE_TEST_SUITE_P(Table, LogGates,
                         ::testing::Values(GateCase{5, 0xffffffff, true, true, true},
                                           GateCase{4, 0xffffffff, false, true, true},
                                           GateCase{3, 0xffffffff, false, true, true},
                                           GateCase{2, 0xffffffff, false, false, true},
                                           GateCase{1, 0xffffffff, false, false, false},
                                           // one filter bit missing: debug and info stop, warnings do not
                                           GateCase{6, 0x8000000, false, false, true},
                                           GateCase{6, 0x8002000, true, true, true}));

TEST(Log, ClosedGateEvaluatesNoArgument) {
    // Level 2 closes the gate for debug and info but leaves it open for warnings, so the counter
    // ends at 1.
    camhal::LogCapture cap(2, 0xffffffff, 0x1);
    gEvaluated = 0;
    MY_LOGD("x %d", sideEffect());
    MY_LOGI("x %d", sideEffect());
    EXPECT_EQ(gEvaluated, 0);
    MY_LOGW("x %d", sideEffect());
    EXPECT_EQ(gEvaluated, 1);
}

TEST(Log, PrefixAndErrorSuffix) {
    camhal::LogCapture cap;
    logAll();
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "[logAll] debug 1");
    EXPECT_EQ(lines[0].tag, "TestUnit");
    EXPECT_EQ(lines[0].priority, ANDROID_LOG_DEBUG);
    EXPECT_EQ(lines[3].priority, ANDROID_LOG_ERROR);
    std::string e = lines[3].text;
    // The suffix holds a source line number that moves with edits, so the test checks the text up
    // to the # and then the file name, not the whole line.
    EXPECT_EQ(e.rfind("[logAll] error 4 (logAll){#", 0), 0u) << e;
    EXPECT_NE(e.find("log_test.cpp}"), std::string::npos) << e;
}

TEST(Log, ModeChoosesAndroidLogUnifiedLoggerOrBoth) {
    // Bit 0x1 selects the Android log, and either 0x2 or 0x8 the unified logger; 0x4 alone selects
    // neither.
    const struct {
        int mode;
        size_t android, unified;
    } cases[] = {{0x0, 0, 0}, {0x1, 1, 0}, {0x2, 0, 1}, {0x8, 0, 1}, {0x3, 1, 1}, {0x4, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        camhal::LogCapture cap(6, 0xffffffff, c.mode);
        MY_LOGI("hello");
        size_t a = 0, u = 0;
        for (const auto& l : cap.lines()) (l.unified ? u : a)++;
        EXPECT_EQ(a, c.android);
        EXPECT_EQ(u, c.unified);
    }
}

TEST(Log, UnifiedLoggerGetsModuleLevelAndLength) {
    camhal::LogCapture cap(6, 0xffffffff, 0x2);
    logAll();
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 4u);
    // Debug, info, warning and error on the unified scale, in the order logAll writes them; no
    // line here uses 4.
    const int levels[] = {5, 3, 2, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(lines[i].unified);
        EXPECT_EQ(lines[i].moduleId, 0x8002001u);
        EXPECT_EQ(lines[i].priority, levels[i]);
    }
    EXPECT_EQ(lines[0].text, "[logAll] debug 1");
}

TEST(Log, LongLineIsCutToTheBuffer) {
    camhal::LogCapture cap(6, 0xffffffff, 0x3);
    // Far longer than the unified buffer, so an unchecked copy would run past its end.
    std::string big(3000, 'a');
    MY_LOGI("%s", big.c_str());
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 2u);
    // The Android log keeps the whole line; the unified logger gets at most 1023 bytes.
    EXPECT_EQ(lines[0].text.size(), 3000u + 11);
    // The prefix "[TestBody] " takes 11 bytes, so 1012 of the 3000 letters remain.
    EXPECT_EQ(lines[1].text.size(), 1023u);
    // The start is intact, which shows that the cut falls at the tail.
    EXPECT_EQ(lines[1].text.substr(0, 12), "[TestBody] a");
}
