// Property parsing as Android does it: a value that does not parse falls back
// to the default instead of turning into 0 or garbage.
#include <camhal_testing/Host.h>
#include <cutils/properties.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {
// Gives each property test an empty property store, clearing it before and after so that no value
// leaks into another test. Values enter through setProperty or loadPropertiesFile and are read
// back with the property_get functions. Most defaults differ from the value a successful parse
// would give, which makes a fallback recognisable.
class Properties : public ::testing::Test {
protected:
    void SetUp() override { camhal::clearProperties(); }
    void TearDown() override { camhal::clearProperties(); }
};
}  // namespace

TEST_F(Properties, BoolAcceptsTheAndroidSpellings) {
    const struct {
        const char* value;
        int expected;
    } cases[] = {{"1", 1},    {"y", 1},   {"yes", 1},  {"true", 1}, {"on", 1},  {"0", 0},
                 {"n", 0},    {"no", 0},  {"false", 0}, {"off", 0}, {"YES", -1}, {"2", -1},
                 {"yes ", -1}, {"", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        camhal::setProperty("t.bool", c.value);
        // The default -1 is neither true nor false, so it marks a rejected spelling. Matching is
        // exact: "YES" fails on case and "yes " on its trailing space.
        EXPECT_EQ(property_get_bool("t.bool", -1), c.expected);
    }
    EXPECT_EQ(property_get_bool("t.unset", 1), 1);
}

TEST_F(Properties, IntegersParseWholeValuesOnly) {
    const struct {
        const char* value;
        int32_t i32;
        int64_t i64;
    } cases[] = {{"42", 42, 42},
                 {"-7", -7, -7},
                 {"0x10", 16, 16},
                 {"12abc", -1, -1},
                 {"abc", -1, -1},
                 {"4294967296", -1, 4294967296LL},
                 {"800000000", 800000000, 800000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        camhal::setProperty("t.int", c.value);
        // 4294967296 is 2^32, so the 32-bit read must return the default rather than a truncated
        // 0, while the 64-bit read succeeds.
        EXPECT_EQ(property_get_int32("t.int", -1), c.i32);
        EXPECT_EQ(property_get_int64("t.int", -1), c.i64);
    }
}

TEST_F(Properties, GetCopiesValueOrDefaultAndCutsAtTheBufferSize) {
    char buf[PROPERTY_VALUE_MAX];
    EXPECT_EQ(property_get("ro.product.model.qzt", buf, "unknown"), 7);
    EXPECT_STREQ(buf, "unknown");
    camhal::setProperty("ro.product.model.qzt", "QM3501R_ZN");
    property_get("ro.product.model.qzt", buf, "unknown");
    EXPECT_STREQ(buf, "QM3501R_ZN");
    camhal::setProperty("t.long", std::string(200, 'x'));
    // The result is the length actually copied, not the 200 characters stored; one byte of the
    // buffer is kept for the terminating zero.
    EXPECT_EQ(property_get("t.long", buf, ""), PROPERTY_VALUE_MAX - 1);
    EXPECT_EQ(std::string(buf), std::string(PROPERTY_VALUE_MAX - 1, 'x'));
}

TEST_F(Properties, FileOfKeyValueLines) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array.
    char path[] = "/tmp/camhal-props-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "# comment\n\nvendor.a=1\nvendor.b = x=y\n";
    ASSERT_EQ(write(fd, text, sizeof(text) - 1), static_cast<ssize_t>(sizeof(text) - 1));
    close(fd);
    std::string err;
    ASSERT_TRUE(camhal::loadPropertiesFile(path, &err)) << err;
    EXPECT_EQ(property_get_int32("vendor.a", 0), 1);
    char buf[PROPERTY_VALUE_MAX];
    property_get("vendor.b", buf, "");
    // The line splits at its first equals sign. The space before it is dropped from the key, but
    // the value keeps its leading space and the second sign.
    EXPECT_STREQ(buf, " x=y");

    // Mode "w" empties the file first, so the earlier keys are not read again.
    FILE* f = std::fopen(path, "w");
    std::fputs("vendor.c=1\nno equals sign\n", f);
    std::fclose(f);
    EXPECT_FALSE(camhal::loadPropertiesFile(path, &err));
    EXPECT_NE(err.find(":2:"), std::string::npos);
    // The valid line comes before the bad one, so the loader must not store values until the whole
    // file has parsed.
    EXPECT_EQ(property_get_int32("vendor.c", 0), 0) << "a malformed file sets nothing";
    unlink(path);
    EXPECT_FALSE(camhal::loadPropertiesFile("/nonexistent/props", &err));
}
