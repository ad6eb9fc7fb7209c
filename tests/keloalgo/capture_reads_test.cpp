// The reads every capture provider shares: the sensor's static texts, facing
// and active array, the face rectangles and the dump timestamp. Catches texts
// cut at the wrong length or left unterminated where they must be, faces past
// ten, a corner rectangle taken as origin and size, and a timestamp parsed
// from too many characters or in one base only.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "keloalgo/DumpTimestamp.h"
#include "keloalgo/FaceRects.h"
#include "keloalgo/SensorStatic.h"

namespace {

using NSCam::IMetadata;
using NSCam::MRect;

// The tests build metadata by hand, run it through the shared readers and compare the returned
// structs field by field, including what stays zero when an entry is absent, empty or too long.
// Static metadata goes through a process-wide registry keyed by sensor or device number, so the
// fixture clears it after each test. Face rectangles and the timestamp are read straight from a
// metadata object passed by pointer, which may be null.
class SensorStaticTest : public ::testing::Test {
protected:
    void TearDown() override { camhal::clearStaticMetadata(); }
};

// Three sensors separate the ways a field can be missing: 3 has every entry, 4 is registered but
// empty, and 9 is not registered. Only hasProvider tells the last two apart.
TEST_F(SensorStaticTest, EveryFieldFoundOrDefaulted) {
    camhal::registerStaticMetadata(3, camhal::MetaBuilder()
                                          .u8(MTK_SENSOR_INFO_FACING, 0)
                                          .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "wide")
                                          .text(KELO_CAMERA_COMPOSITION, "front_main")
                                          .rect(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, MRect(0, 0, 4000, 3000))
                                          .u8(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, 2)
                                          .build());
    camhal::registerStaticMetadata(4, IMetadata());
    kelo::SensorStatic s = kelo::readSensorStatic(3);
    EXPECT_TRUE(s.hasProvider && s.hasFacing && s.hasType && s.hasComposition && s.hasActiveArray && s.hasColorFilter);
    EXPECT_EQ(s.facing, 0);
    EXPECT_STREQ(s.type, "wide");
    EXPECT_EQ(s.typeCount, 5) << "the count includes the terminating zero item";
    EXPECT_STREQ(s.composition, "front_main");
    EXPECT_EQ(s.activeArray, MRect(0, 0, 4000, 3000));
    EXPECT_EQ(s.colorFilter, 2);
    // The mapping is inverted: facing 0 gives pipeline camera 1, while facings 1 and 2 both give
    // 0.
    EXPECT_EQ(kelo::pipelineCameraIdForFacing(s.facing), 1);
    EXPECT_EQ(kelo::pipelineCameraIdForFacing(1), 0);
    EXPECT_EQ(kelo::pipelineCameraIdForFacing(2), 0) << "external";

    kelo::SensorStatic empty = kelo::readSensorStatic(4);
    EXPECT_TRUE(empty.hasProvider);
    EXPECT_FALSE(empty.hasFacing || empty.hasType || empty.hasComposition || empty.hasActiveArray ||
                 empty.hasColorFilter);
    kelo::SensorStatic none = kelo::readSensorStatic(9);
    EXPECT_FALSE(none.hasProvider || none.hasFacing);
    // Building the string with an explicit size compares all 16 bytes; a C string comparison would
    // stop at the first zero and miss leftovers behind it.
    EXPECT_EQ(std::string(none.type, sizeof(none.type)), std::string(16, '\0'));
}

TEST_F(SensorStaticTest, DeviceLookupIsSeparateFromSensorLookup) {
    // Number 7 exists only as a device, so a reader that mixed up the two lookups would find a
    // provider in the second check.
    camhal::registerDeviceStaticMetadata(7, camhal::MetaBuilder().u8(MTK_SENSOR_INFO_FACING, 1).build());
    EXPECT_TRUE(kelo::readDeviceStatic(7).hasFacing);
    EXPECT_FALSE(kelo::readSensorStatic(7).hasProvider);
}

// Texts at their limits: the field gets at most its length, the rest zeros,
// and a full field has no terminator.
TEST_F(SensorStaticTest, TextsAtTheirLimits) {
    // The lengths sit around both limits, 16 for the type and 65 for the composition: one below,
    // exact and one above, plus no text at all.
    for (size_t n : {0u, 15u, 16u, 17u, 64u, 65u, 66u}) {
        std::string text;
        for (size_t i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
        // Passing false leaves out the terminating zero item, so the item count equals n. Sensor 5
        // is registered again on every pass and must return the newest text.
        camhal::registerStaticMetadata(5, camhal::MetaBuilder()
                                              .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, text, false)
                                              .text(KELO_CAMERA_COMPOSITION, text, false)
                                              .build());
        kelo::SensorStatic s = kelo::readSensorStatic(5);
        SCOPED_TRACE(n);
        EXPECT_EQ(s.hasType, n > 0) << "an entry without items is absent";
        // The expected field is the text cut to the limit and then padded with zeros: 15
        // characters leave one zero, while 16 and 17 leave none.
        std::string typeWant = text.substr(0, 16) + std::string(16 - std::min<size_t>(n, 16), '\0');
        std::string compWant = text.substr(0, 65) + std::string(65 - std::min<size_t>(n, 65), '\0');
        // From 16 characters on the type has no terminator, so it must be read with its size;
        // treating it as a C string would run past the field.
        EXPECT_EQ(std::string(s.type, sizeof(s.type)), typeWant);
        EXPECT_EQ(std::string(s.composition, sizeof(s.composition)), compWant);
        if (n > 0) {
            // The count reports the items in the metadata, not what was stored: 66 characters give
            // 66 although the fields keep 16 and 65. It must not be used as a length for reading
            // them.
            EXPECT_EQ(s.typeCount, static_cast<int>(n));
            EXPECT_EQ(s.compositionCount, static_cast<int>(n));
        }
    }
}

TEST(FaceRects, CountsFormsAndBadEntries) {
    IMetadata::IEntry e(MTK_STATISTICS_FACE_RECTANGLES);
    // Eleven faces are one more than fits. The second corner is kept different from a plausible
    // size so that the two forms below give different numbers.
    for (int i = 0; i < 11; ++i) e.push_back(MRect(10 * i, 20 * i, 10 * i + 5, 20 * i + 7));
    IMetadata meta;
    meta.update(MTK_STATISTICS_FACE_RECTANGLES, e);
    kelo::FaceRects r = kelo::readFaceRects(&meta, MTK_STATISTICS_FACE_RECTANGLES);
    // total counts the faces in the metadata and count those kept, so callers loop over count.
    EXPECT_EQ(r.total, 11);
    EXPECT_EQ(r.count, 10);
    _tagKeloFaceInfo corners = kelo::faceInfoFrom(r);
    EXPECT_EQ(corners.faceNum, 10);
    EXPECT_EQ(corners.rect[9].left, 90);
    EXPECT_EQ(corners.rect[9].top, 180);
    EXPECT_EQ(corners.rect[9].right, 95) << "xmax taken as it comes";
    EXPECT_EQ(corners.rect[9].bottom, 187);
    // In this form the rectangle's last two values are a width and a height, added to the origin:
    // 90 + 95 = 185 and 180 + 187 = 367.
    _tagKeloFaceInfo sized = kelo::faceInfoFrom(r, kelo::FaceForm::OriginSize);
    EXPECT_EQ(sized.rect[9].right, 90 + 95);
    EXPECT_EQ(sized.rect[9].bottom, 180 + 187);
    // 2147483000 + 1000 is 353 above the largest 32-bit value; wrapping would turn the right edge
    // negative, left of the origin.
    EXPECT_EQ(kelo::faceRectFrom(MRect(2147483000, 0, 1000, 1), kelo::FaceForm::OriginSize).right, 2147483647)
        << "saturated, not wrapped";

    IMetadata one = camhal::MetaBuilder().rect(MTK_STATISTICS_FACE_RECTANGLES, MRect(1, 2, 3, 4)).build();
    _tagKeloFaceInfo f1 = kelo::faceInfoFrom(kelo::readFaceRects(&one, MTK_STATISTICS_FACE_RECTANGLES));
    EXPECT_EQ(f1.faceNum, 1);
    _tagKeloFaceInfo zero{};
    zero.faceNum = 1;
    zero.rect[0] = __tagKeloRect{1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(&f1, &zero, sizeof(zero)), 0) << "slots after the faces and the trailing values stay 0";

    // An entry that exists but holds no items, a null metadata pointer and a tag that is not there
    // must all read as no faces.
    IMetadata emptyEntry;
    emptyEntry.update(MTK_STATISTICS_FACE_RECTANGLES, IMetadata::IEntry(MTK_STATISTICS_FACE_RECTANGLES));
    EXPECT_EQ(kelo::readFaceRects(&emptyEntry, MTK_STATISTICS_FACE_RECTANGLES).total, 0);
    EXPECT_EQ(kelo::readFaceRects(nullptr, MTK_STATISTICS_FACE_RECTANGLES).count, 0);
    EXPECT_EQ(kelo::faceInfoFrom(kelo::readFaceRects(&meta, MTK_FEATURE_FACE_RECTANGLES)).faceNum, 0);
}

// Each character is stored as one 32-bit item with an extra bit above its low byte: '2' (0x32)
// becomes 0x132. A reader that used the whole item instead of the low byte would get wrong digits.
IMetadata localtime(const std::string& s) {
    IMetadata::IEntry e(KELO_CONTROL_LOCALTIME);
    for (char c : s) e.push_back(static_cast<MINT32>(0x100 | static_cast<unsigned char>(c)));  // low byte only
    IMetadata m;
    m.update(KELO_CONTROL_LOCALTIME, e);
    return m;
}

// The prefix picks the base: 0x1f is 31, and 017 is octal, 8 + 7 = 15. Parsing stops at the first
// character that is no digit, so 12ab gives 12, while the kept text still holds all of it. The
// 20-character text is cut to 15 before parsing, and its value needs 64 bits.
TEST(DumpTimestamp, FifteenCharactersAnyBase) {
    struct Case {
        const char* text;
        MUINT64 value;
        const char* kept;
    } cases[] = {
        {"20261223180501123456", 202612231805011ull, "202612231805011"},
        {"0x1f", 31, "0x1f"},
        {"017", 15, "017"},
        {"123456789012345", 123456789012345ull, "123456789012345"},
        {"12ab", 12, "12ab"},
    };
    for (const Case& c : cases) {
        IMetadata m = localtime(c.text);
        kelo::DumpTimestamp t = kelo::readDumpTimestamp(&m);
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(t.present);
        EXPECT_EQ(t.value, c.value);
        EXPECT_STREQ(t.text, c.kept);
        // count is the length before the cut, 20 for the first case although only 15 characters
        // are kept.
        EXPECT_EQ(t.count, static_cast<int>(std::strlen(c.text)));
    }
    IMetadata none;
    EXPECT_FALSE(kelo::readDumpTimestamp(&none).present);
    EXPECT_EQ(kelo::readDumpTimestamp(nullptr).value, 0u);
}

}  // namespace
