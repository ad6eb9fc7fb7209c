// Checks of the one metadata tag table that the HAL constants, type checks, the simulator's JSON and
// the dumps are generated from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class Type { U8, I32, I64, FLOAT, DOUBLE, RATIONAL, RECT, SIZE, MEMORY };
enum class Container { APP, HAL, STATIC, DYNAMIC };

struct Row {
    const char* name;
    uint32_t value;
    Type type;
    Container container;
};

const std::vector<Row>& table() {
    static const std::vector<Row> rows = {
#define TAG(name, value, type, container) {#name, value, Type::type, Container::container},
#include "NSCam/metadata/tag_table.def"
#undef TAG
    };
    return rows;
}

// The consumer header turns every line into an enumerator; this does the same so that a name that is
// not an identifier, or a value that does not fit 32 bits, fails to build here first.
namespace as_enum {
enum : uint32_t {
#define TAG(name, value, type, container) name = value,
#include "NSCam/metadata/tag_table.def"
#undef TAG
};
}  // namespace as_enum

static_assert(as_enum::KELO_CONTROL_CURRENTMODE == 0xc003000au, "enum form carries the numbers");
static_assert(as_enum::KELO_NOT_LAST_FRAME == as_enum::KELO_CONTROL_EYE_DETECT_ENABLE,
              "one number, two containers");

const Row* find(const std::string& name) {
    for (const Row& r : table())
        if (name == r.name) return &r;
    return nullptr;
}

bool startsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

}  // namespace

// Catches a tag pasted twice, or one number given two meanings in the same container, which would make
// type checks and dumps pick one of them silently.
TEST(TagTable, NamesAndNumberContainerPairsAreUnique) {
    std::set<std::string> names;
    std::map<std::pair<uint32_t, Container>, const char*> slots;
    for (const Row& r : table()) {
        EXPECT_TRUE(names.insert(r.name).second) << "name twice: " << r.name;
        auto [it, fresh] = slots.emplace(std::make_pair(r.value, r.container), r.name);
        EXPECT_TRUE(fresh) << std::hex << "0x" << r.value << " twice in one container: " << it->second << ", "
                           << r.name;
    }
}

// Catches a vendor tag filed in the wrong container: app controls and preview results live in app
// metadata, so a lookup elsewhere would never find them.
TEST(TagTable, AppVendorPrefixesLiveInAppMetadata) {
    for (const Row& r : table()) {
        if (startsWith(r.name, "KELO_CONTROL_") || startsWith(r.name, "KELO_RESULT_")) {
            EXPECT_EQ(r.container, Container::APP) << r.name;
        }
    }
}

// Catches wrong numbers, item types or containers in a sample from every area of the table.
TEST(TagTable, SpotChecks) {
    struct Expect {
        const char* name;
        uint32_t value;
        Type type;
        Container container;
    };
    const Expect cases[] = {
        {"KELO_CONTROL_CURRENTMODE", 0xc003000a, Type::I32, Container::APP},
        {"MTK_SENSOR_INFO_FACING", 0x00080005, Type::U8, Container::STATIC},
        {"ANDROID_SCALER_CROP_REGION", 0x000d0000, Type::RECT, Container::APP},
        {"MTK_SCALER_CROP_REGION", 0x000d0015, Type::RECT, Container::APP},
        {"KELO_CONTROL_EYE_DETECT_ENABLE", 0xc0030038, Type::I32, Container::APP},
        {"KELO_NOT_LAST_FRAME", 0xc0030038, Type::U8, Container::HAL},
        {"KELO_CONTROL_BEAUTY_LEVEL", 0xc003000b, Type::I32, Container::APP},
        {"KELO_CAPTURE_PARAM", 0xc003000b, Type::MEMORY, Container::HAL},
        {"MTK_3A_PRV_CROP_REGION", 0xc003003b, Type::RECT, Container::HAL},
        {"MTK_CONTROL_CAPTURE_HIGH_QUALITY_YUV", 0x800b000b, Type::I32, Container::APP},
        {"KELO_CONTROL_PREVIEW_DETECT", 0xc0030007, Type::I64, Container::APP},
        {"KELO_RESULT_FACE_POSE", 0xc00d0001, Type::FLOAT, Container::APP},
        {"ANDROID_SENSOR_EXPOSURE_TIME", 0x000e0000, Type::I64, Container::DYNAMIC},
        {"MTK_STEREO_SYNC2A_MASTER_SLAVE", 0xc0070006, Type::I32, Container::HAL},
        {"KELO_REMOSAIC_REQUEST", 0xc0000017, Type::U8, Container::HAL},
        {"MTK_CONTROL_AE_COMPENSATION_STEP", 0x00010016, Type::RATIONAL, Container::STATIC},
        {"MTK_ISP_LTM_BIT_MODE", 0xc010000b, Type::I32, Container::HAL},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.name);
        const Row* r = find(e.name);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->value, e.value);
        EXPECT_EQ(r->type, e.type);
        EXPECT_EQ(r->container, e.container);
    }
}
