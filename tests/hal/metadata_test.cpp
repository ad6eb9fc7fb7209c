// IMetadata semantics the providers rely on: a missing tag reads as an empty
// entry with tag -1, reads past the items or with the wrong type never give
// memory garbage, update replaces, copies do not share later writes.
#include <NSCam/IMetadata.h>
#include <NSCam/metadata/TagTable.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MetaBuilder.h>
#include <gtest/gtest.h>

using NSCam::IMetadata;
using NSCam::MRect;

// The tag comes back as an unsigned number, so the cast to int32_t turns 0xffffffff into the -1
// that providers compare against.
TEST(Metadata, MissingTagGivesEmptyEntryWithTagMinusOne) {
    IMetadata m;
    IMetadata::IEntry e = m.entryFor(0xc003000a);
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(e.count(), 0u);
    EXPECT_EQ(static_cast<int32_t>(e.tag()), -1);
}

// The replacement is of the whole entry: one item (1) gives way to two (5, 6) rather than being
// joined by them. The final count of 2 is of entries, not items, so it stays the same although
// three items are now stored.
TEST(Metadata, UpdateReplacesAndKeepsOtherEntries) {
    IMetadata m = camhal::MetaBuilder().i32(0xc003000a, 1).i32(0xc0030018, 7).build();
    IMetadata::IEntry e(0xc003000a);
    e.push_back<MINT32>(5);
    e.push_back<MINT32>(6);
    ASSERT_EQ(m.update(0xc003000a, e), android::OK);
    IMetadata::IEntry got = m.entryFor(0xc003000a);
    ASSERT_EQ(got.count(), 2u);
    EXPECT_EQ(got.itemAt<MINT32>(0), 5);
    EXPECT_EQ(got.itemAt<MINT32>(1), 6);
    EXPECT_EQ(got.tag(), 0xc003000au);
    EXPECT_EQ(m.entryFor(0xc0030018).itemAt<MINT32>(0), 7);
    EXPECT_EQ(m.count(), 2u);
}

TEST(Metadata, WrongTypeAndPastTheEndReadsFailVisibly) {
    camhal::LogCapture cap;
    IMetadata m = camhal::MetaBuilder().i32(0xc003000a, 42).build();
    IMetadata::IEntry e = m.entryFor(0xc003000a);
    // The counter is not reset here, so the checks compare against a baseline instead of an
    // absolute number.
    unsigned long before = camhal::metadataMisuseCount();
    EXPECT_EQ(e.itemAt<MFLOAT>(0), 0.0f);
    EXPECT_EQ(e.itemAt<MINT32>(1), 0);
    EXPECT_EQ(e.itemAt<MRect>(0), MRect());
    // Three bad reads, three counts: a float and a rectangle asked of an int entry, and index 1 of
    // a single item. Each gave a zero value, which alone could pass for real data; the counter and
    // the log line tell them apart. The valid read below must not count.
    EXPECT_EQ(camhal::metadataMisuseCount(), before + 3);
    EXPECT_TRUE(cap.contains("tag 0xc003000a"));
    EXPECT_EQ(e.itemAt<MINT32>(0), 42);
    EXPECT_EQ(camhal::metadataMisuseCount(), before + 3);
}

TEST(Metadata, UpdateRejectsATypeTheTagTableForbids) {
    camhal::LogCapture cap;
    IMetadata m;
    IMetadata::IEntry e(MTK_SENSOR_INFO_FACING);  // a byte in the table
    // The entry itself takes the int, since it does not consult the table when pushed to; the
    // refusal comes from update, which must then store nothing under the tag.
    e.push_back<MINT32>(1);
    EXPECT_EQ(m.update(MTK_SENSOR_INFO_FACING, e), android::BAD_VALUE);
    EXPECT_TRUE(m.entryFor(MTK_SENSOR_INFO_FACING).isEmpty());
    // One number with two meanings accepts either meaning's type.
    IMetadata::IEntry a(KELO_CONTROL_EYE_DETECT_ENABLE), h(KELO_NOT_LAST_FRAME);
    a.push_back<MINT32>(1);
    h.push_back<MUINT8>(1);
    EXPECT_EQ(m.update(a.tag(), a), android::OK);
    // Both tags are the same number, so this byte entry goes over the int entry stored just
    // before. The type already stored must not decide what is accepted.
    EXPECT_EQ(m.update(h.tag(), h), android::OK);
}

// Reserving room must keep an item already stored inline and everything
// pushed after it.
TEST(Metadata, ReserveKeepsItemsAndOrder) {
    IMetadata::IEntry e(0xc003000a);
    e.push_back<MINT32>(7);
    e.reserve(10);
    // Pushes 8, 9, 10 and 11 behind the 7, so five items in all and item k equals 7 + k. A lost or
    // moved first item would break that at k = 0.
    for (MINT32 v = 8; v < 12; ++v) e.push_back<MINT32>(v);
    ASSERT_EQ(e.count(), 5u);
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(e.itemAt<MINT32>(k), static_cast<MINT32>(7 + k));
    IMetadata::IEntry fresh(0xc003000a);
    // Reserved room is not content: the entry stays empty, and the first push lands at index 0,
    // not after three blank items.
    fresh.reserve(3);
    EXPECT_TRUE(fresh.isEmpty());
    fresh.push_back<MINT32>(1);
    EXPECT_EQ(fresh.count(), 1u);
    EXPECT_EQ(fresh.itemAt<MINT32>(0), 1);
}

// The type check is a lookup of its own beside the table: every meaning of
// every tag must get through it, and a type no meaning holds must not.
TEST(Metadata, TypeCheckAgreesWithEveryRowOfTheTagTable) {
    size_t n = 0;
    const NSCam::metadata::TagInfo* t = NSCam::metadata::tagTable(&n);
    // Guards against an empty or truncated table, with which the loops below would pass without
    // checking much.
    ASSERT_GT(n, 100u);
    for (size_t i = 0; i < n; ++i) {
        for (int type = NSCam::TYPE_MUINT8; type <= NSCam::TYPE_Memory; ++type) {
            bool held = false;
            // A tag may have several rows, so the expected answer is gathered from the whole
            // table, not from row i alone. With one row as int and another as byte, both types
            // must be accepted and the others refused.
            for (size_t k = 0; k < n; ++k) held = held || (t[k].tag == t[i].tag && t[k].type == type);
            EXPECT_EQ(NSCam::metadata::tagAcceptsType(t[i].tag, type), held)
                << t[i].name << " as " << NSCam::metadataTypeName(type);
        }
    }
    // Tags with no row in the table are not type-checked, so a type as unlikely as a rectangle
    // must get through.
    for (uint32_t unknown : {0x0u, 0x7fff1234u, 0xc003ffffu, 0xffffffffu})
        EXPECT_TRUE(NSCam::metadata::tagAcceptsType(unknown, NSCam::TYPE_MRect)) << std::hex << unknown;
}

TEST(Metadata, CopiesDoNotShareLaterWrites) {
    IMetadata a = camhal::MetaBuilder().add<MINT32>(0x10, {1, 2, 3}).build();
    IMetadata b = a;
    IMetadata::IEntry e = b.entryFor(0x10);
    // The edit is made on an entry taken from b and written back with update. If a and b still
    // shared storage, the 9 would show up in a as well.
    e.replaceItemAt<MINT32>(0, 9);
    b.update(0x10, e);
    EXPECT_EQ(a.entryFor(0x10).itemAt<MINT32>(0), 1);
    EXPECT_EQ(b.entryFor(0x10).itemAt<MINT32>(0), 9);
}

TEST(Metadata, EveryItemTypeRoundTrips) {
    IMetadata::Memory mem;
    const char bytes[] = "abc";
    // The length of 3 leaves out the string's terminating zero; the builder call below passes the
    // same length, so the two blocks can compare equal.
    mem.append(bytes, 3);
    IMetadata m = camhal::MetaBuilder()
                      .u8(1, 200)
                      .i32(2, -5)
                      .i64(3, INT64_C(1) << 40)
                      .f(4, 1.25f)
                      .d(5, 2.5)
                      .rational(6, NSCam::MRational(1, 3))
                      .rect(7, MRect(1, 2, 3, 4))
                      .size(8, NSCam::MSize(640, 480))
                      .memory(9, bytes, 3)
                      .build();
    EXPECT_EQ(m.entryFor(1).itemAt<MUINT8>(0), 200);
    EXPECT_EQ(m.entryFor(2).itemAt<MINT32>(0), -5);
    // A value of 1 shifted by 40 does not fit in 32 bits, so narrowing on the way in or out would
    // show here.
    EXPECT_EQ(m.entryFor(3).itemAt<MINT64>(0), INT64_C(1) << 40);
    EXPECT_EQ(m.entryFor(4).itemAt<MFLOAT>(0), 1.25f);
    EXPECT_EQ(m.entryFor(5).itemAt<MDOUBLE>(0), 2.5);
    EXPECT_EQ(m.entryFor(6).itemAt<NSCam::MRational>(0), NSCam::MRational(1, 3));
    EXPECT_EQ(m.entryFor(7).itemAt<MRect>(0), MRect(1, 2, 3, 4));
    EXPECT_EQ(m.entryFor(8).itemAt<NSCam::MSize>(0), NSCam::MSize(640, 480));
    EXPECT_EQ(m.entryFor(9).itemAt<IMetadata::Memory>(0), mem);
    EXPECT_EQ(m.entryFor(9).type(), NSCam::TYPE_Memory);
}

TEST(Metadata, PushOfAnotherTypeIsRefused) {
    camhal::LogCapture cap;
    IMetadata::IEntry e(0x10);
    e.push_back<MINT32>(1);
    unsigned long before = camhal::metadataMisuseCount();
    // The first push fixed the entry's type as int. The float is dropped and counted as misuse,
    // not converted.
    e.push_back<MFLOAT>(2.0f);
    EXPECT_EQ(e.count(), 1u);
    EXPECT_EQ(camhal::metadataMisuseCount(), before + 1);
}

TEST(Metadata, MergeAndRemove) {
    IMetadata a = camhal::MetaBuilder().i32(1, 1).i32(2, 2).build();
    IMetadata b = camhal::MetaBuilder().i32(2, 20).i32(3, 30).build();
    // Tag 2 is on both sides and the right-hand value wins, 20 over 2. The union has tags 1, 2 and
    // 3, hence a count of 3, not 4.
    a += b;
    EXPECT_EQ(a.count(), 3u);
    EXPECT_EQ(a.entryFor(2).itemAt<MINT32>(0), 20);
    EXPECT_EQ(a.remove(1), android::OK);
    EXPECT_EQ(a.remove(1), android::NAME_NOT_FOUND);
    // Removing tag 1 moves the later entries down, so positions do not stay valid across a remove.
    // Two entries are left, and index 5 gives the same tag of -1 as a missing tag.
    EXPECT_EQ(a.entryAt(0).tag(), 2u);
    EXPECT_EQ(static_cast<int32_t>(a.entryAt(5).tag()), -1);
}

TEST(Metadata, SingleItemEntryGrowsAndCopiesStayApart) {
    IMetadata::IEntry e(0x10);
    e.push_back<MINT32>(1);
    IMetadata::IEntry copy = e;
    // The copy was taken while the entry held a single item. Growing the original to two items and
    // then overwriting the first must leave the copy with its one item, 1.
    e.push_back<MINT32>(2);
    e.replaceItemAt<MINT32>(0, 7);
    EXPECT_EQ(copy.count(), 1u);
    EXPECT_EQ(copy.itemAt<MINT32>(0), 1);
    ASSERT_EQ(e.count(), 2u);
    EXPECT_EQ(e.itemAt<MINT32>(0), 7);
    EXPECT_EQ(e.itemAt<MINT32>(1), 2);
    e.removeAt(0);
    EXPECT_EQ(e.itemAt<MINT32>(0), 2);
    e.clear();
    EXPECT_TRUE(e.isEmpty());
    // Clearing also releases the type: an entry that held ints now takes a float, which would be
    // refused while an int was still in it.
    e.push_back<MFLOAT>(1.5f);
    EXPECT_EQ(e.itemAt<MFLOAT>(0), 1.5f);
}
