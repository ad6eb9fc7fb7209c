#include "support/MetaGen.h"

#include <algorithm>

namespace kfuzz {

using NSCam::IMetadata;
using NSCam::MRational;
using NSCam::MRect;
using NSCam::MSize;

namespace {

UsualEntry makeGenericUsual(int type) {
    UsualEntry u;
    u.type = type;
    switch (type) {
        case NSCam::TYPE_MRational: u.numbers = {1, 1}; break;
        case NSCam::TYPE_MRect: u.numbers = {0, 0, 1920, 1080}; break;
        case NSCam::TYPE_MSize: u.numbers = {1920, 1080}; break;
        case NSCam::TYPE_Memory: u.numbers = {}; break;
        case NSCam::TYPE_MFLOAT:
        case NSCam::TYPE_MDOUBLE: u.numbers = {1}; break;
        default: u.numbers = {0}; break;  // modes and switches off
    }
    return u;
}

// One shared ordinary entry per item type (types 0..8).
constexpr int kTypes = 9;

std::shared_ptr<const UsualEntry> genericUsual(int type) {
    static const std::vector<std::shared_ptr<const UsualEntry>> usual = [] {
        std::vector<std::shared_ptr<const UsualEntry>> v;
        for (int t = 0; t < kTypes; ++t) v.push_back(std::make_shared<const UsualEntry>(makeGenericUsual(t)));
        return v;
    }();
    return type >= 0 && type < kTypes ? usual[static_cast<size_t>(type)]
                                      : std::make_shared<const UsualEntry>(makeGenericUsual(type));
}

// What an entry of an arbitrary tag is made from, per item type.
const UsualEntry& extraUsual(int type) {
    static const std::vector<UsualEntry> usual = [] {
        std::vector<UsualEntry> v(kTypes);
        for (int t = 0; t < kTypes; ++t) {
            v[static_cast<size_t>(t)].type = t;
            v[static_cast<size_t>(t)].numbers = {1, 1, 16, 16};
        }
        return v;
    }();
    return usual[static_cast<size_t>(type)];
}

// `numbers` is a flat list, so this is the stride between items: four numbers are one rectangle,
// two sizes or four integers.
size_t numbersPerItem(int type) {
    switch (type) {
        case NSCam::TYPE_MRational:
        case NSCam::TYPE_MSize: return 2;
        case NSCam::TYPE_MRect: return 4;
        default: return 1;
    }
}

// One item of `type` whose ordinary value is built from `u` (numbers from
// position `at`).
void pushItem(FuzzInput& in, IMetadata::IEntry& e, int type, const std::vector<double>& u, size_t at) {
    // Positions past the list read as 0, so an item can be built from a short or empty list.
    auto num = [&](size_t k) { return at + k < u.size() ? u[at + k] : 0.0; };
    auto i32 = [&](size_t k) { return in.i32(static_cast<int32_t>(num(k))); };
    switch (type) {
        // The cast keeps the low eight bits: a drawn -1 is stored as 255, and 256 as 0.
        case NSCam::TYPE_MUINT8: e.push_back(static_cast<MUINT8>(i32(0)), NSCam::Type2Type<MUINT8>()); break;
        case NSCam::TYPE_MINT32: e.push_back(static_cast<MINT32>(i32(0)), NSCam::Type2Type<MINT32>()); break;
        case NSCam::TYPE_MINT64:
            e.push_back(static_cast<MINT64>(in.i64(static_cast<int64_t>(num(0)))), NSCam::Type2Type<MINT64>());
            break;
        case NSCam::TYPE_MFLOAT: e.push_back(in.f32(static_cast<float>(num(0))), NSCam::Type2Type<MFLOAT>()); break;
        case NSCam::TYPE_MDOUBLE: e.push_back(in.f64(num(0)), NSCam::Type2Type<MDOUBLE>()); break;
        case NSCam::TYPE_MRational: {
            // The parts are drawn into variables first because C++ does not fix the order in which
            // arguments are evaluated. Drawn inside the constructor call, the same bytes could
            // give different values under another compiler.
            MINT32 n = i32(0), d = i32(1);
            e.push_back(MRational(n, d), NSCam::Type2Type<MRational>());
            break;
        }
        case NSCam::TYPE_MRect: {
            MINT32 x = i32(0), y = i32(1), w = i32(2), h = i32(3);
            e.push_back(MRect(x, y, w, h), NSCam::Type2Type<MRect>());
            break;
        }
        case NSCam::TYPE_MSize: {
            MINT32 w = i32(0), h = i32(1);
            e.push_back(MSize(w, h), NSCam::Type2Type<MSize>());
            break;
        }
        default: {
            IMetadata::Memory m;
            std::vector<uint8_t> b = in.bytes(256);
            m.append(b.data(), b.size());
            e.push_back(m, NSCam::Type2Type<IMetadata::Memory>());
            break;
        }
    }
}

// Item counts that array readers check against.
constexpr size_t kCounts[] = {0, 2, 3, 4, 5, 7, 8, 10, 11, 21, 22, 23, 64};

// The HAL refuses an item type the tag cannot hold (and counts the attempt as
// misuse); such an entry is left out, as the HAL would never hand it over.
void put(std::vector<IMetadata::IEntry>& made, IMetadata::IEntry e) {
    if (e.isEmpty() || NSCam::metadata::tagAcceptsType(e.tag(), e.type())) made.push_back(std::move(e));
}

}  // namespace

MetaProfile MetaProfile::of(NSCam::metadata::Container c) {
    static const std::map<NSCam::metadata::Container, MetaProfile> built = [] {
        std::map<NSCam::metadata::Container, MetaProfile> m;
        size_t n = 0;
        const NSCam::metadata::TagInfo* t = NSCam::metadata::tagTable(&n);
        for (size_t i = 0; i < n; ++i) m[t[i].container].row(t[i].tag).usual = genericUsual(t[i].type);
        return m;
    }();
    auto it = built.find(c);
    return it == built.end() ? MetaProfile() : it->second;
}

const std::vector<MetaProfile::Row>& MetaProfile::rows() const {
    static const std::vector<Row> none;
    return mRows ? mRows->rows : none;
}

std::vector<MetaProfile::Row>& MetaProfile::editable() {
    if (!mRows)
        mRows = std::make_shared<Rows>();
    else if (mRows.use_count() > 1)
        mRows = std::make_shared<Rows>(Rows{mRows->rows, nullptr});
    else
        mRows->ordinary.reset();
    return mRows->rows;
}

MetaProfile::Row& MetaProfile::row(MUINT32 tag) {
    std::vector<Row>& rows = editable();
    for (Row& r : rows)
        if (r.tag == tag) return r;
    rows.push_back(Row{tag, std::make_shared<const UsualEntry>(), false});
    return rows.back();
}

MetaProfile& MetaProfile::set(MUINT32 tag, int type, std::vector<double> numbers) {
    auto u = std::make_shared<UsualEntry>();
    u->type = type;
    u->numbers = std::move(numbers);
    row(tag).usual = std::move(u);
    return *this;
}

MetaProfile& MetaProfile::text(MUINT32 tag, const std::string& s) {
    auto u = std::make_shared<UsualEntry>();
    u->type = NSCam::TYPE_MUINT8;
    u->isText = true;
    u->text = s;
    row(tag).usual = std::move(u);
    return *this;
}

MetaProfile& MetaProfile::rare(MUINT32 tag) {
    // A tag not yet in the profile gets a row here with a default value, so set() or text() is
    // needed too.
    row(tag).rare = true;
    return *this;
}

MetaProfile& MetaProfile::drop(MUINT32 tag) {
    std::vector<Row>& rows = editable();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const Row& r) { return r.tag == tag; }), rows.end());
    return *this;
}

IMetadata::IEntry genEntry(FuzzInput& in, MUINT32 tag, const UsualEntry& usual) {
    IMetadata::IEntry e(tag);
    const uint32_t mode = in.below(6);
    int type = usual.type;
    size_t items = std::max<size_t>(1, usual.numbers.size() / numbersPerItem(usual.type));
    if (mode == 0 && usual.isText) {
        const std::vector<uint8_t> t = in.text(usual.text);
        e.reserve(t.size());
        for (uint8_t b : t) e.push_back(static_cast<MUINT8>(b), NSCam::Type2Type<MUINT8>());
        return e;
    }
    switch (mode) {
        case 0: break;
        case 1: items = 0; break;                                          // present without items
        case 2: type = static_cast<int>(in.below(9)); items = 1 + in.below(4); break;  // another type
        case 3: items = kCounts[in.below(sizeof(kCounts) / sizeof(kCounts[0]))]; break;
        case 4: items = in.below(65); break;
        default: items = items + 1; break;  // one item more than expected
    }
    static const std::vector<double> kNone;
    const std::vector<double>& numbers = type == usual.type ? usual.numbers : kNone;
    const size_t per = numbersPerItem(type);
    if (type != NSCam::TYPE_Memory) e.reserve(items);
    for (size_t i = 0; i < items; ++i)
        pushItem(in, e, type, numbers, numbers.empty() ? 0 : (i * per) % numbers.size());
    return e;
}

namespace {

// When the stream's next choices for a row are the ordinary ones (mode 0 and
// every value selector below 128) they are read and true is returned: the
// entry is then the one the profile's ordinary container holds. Same bytes,
// same entry as genEntry, without building it item by item.
bool takesOrdinary(FuzzInput& in, const MetaProfile::Row& r) {
    const UsualEntry& u = *r.usual;
    if (r.rare || u.type == NSCam::TYPE_Memory) return false;
    const size_t selectors =
        u.isText ? 1 : std::max<size_t>(1, u.numbers.size() / numbersPerItem(u.type)) * numbersPerItem(u.type);
    return in.skipIf(1 + selectors, [](size_t i, uint8_t b) { return i == 0 ? b % 6 == 0 : b < 128; });
}

IMetadata build(FuzzInput& in, const MetaProfile& profile, const IMetadata* ordinary) {
    // Scratch kept across calls (emptied before returning, so an input still
    // frees what it allocates): their room is allocated once, not per
    // container.
    static std::vector<IMetadata::IEntry> made;
    static std::vector<std::pair<MUINT32, uint32_t>> order;
    static IMetadata scratch;
    made.clear();
    for (const MetaProfile::Row& r : profile.rows()) {
        const bool present = r.rare ? in.flag() : !in.flag();
        if (!present) continue;
        if (ordinary && takesOrdinary(in, r)) {
            // Absent from the ordinary container: refused for its type, as put would.
            IMetadata::IEntry e = ordinary->entryFor(r.tag);
            if (!e.isEmpty()) made.push_back(std::move(e));
            continue;
        }
        put(made, genEntry(in, r.tag, *r.usual));
    }
    // A few entries of any tag of the table, or of a number it does not know.
    size_t n = 0;
    const NSCam::metadata::TagInfo* t = NSCam::metadata::tagTable(&n);
    for (uint32_t extra = in.below(4); extra > 0; --extra) {
        MUINT32 tag = in.flag() ? in.u32(0x8000ffff) : t[in.below(static_cast<uint32_t>(n))].tag;
        put(made, genEntry(in, tag, extraUsual(static_cast<int>(in.below(kTypes)))));
    }
    // A container keeps its entries sorted by tag: stored in that order, each
    // entry goes at the end instead of moving the ones after it. Of two
    // entries of one tag the later one stays, as when each replaces the one
    // before. (Sorting tags and positions moves 8 bytes, not entries.)
    order.resize(made.size());
    for (size_t i = 0; i < made.size(); ++i) order[i] = {made[i].tag(), static_cast<uint32_t>(i)};
    if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());
    scratch.clear();
    for (size_t k = 0; k < order.size(); ++k)
        if (k + 1 == order.size() || order[k + 1].first != order[k].first)
            scratch.update(order[k].first, made[order[k].second]);
    IMetadata m(scratch);  // one allocation of the container's own size
    scratch.clear();
    made.clear();
    return m;
}

}  // namespace

const IMetadata& MetaProfile::ordinary() const {
    static const IMetadata none;
    if (!mRows) return none;
    if (!mRows->ordinary) {
        FuzzInput exhausted(nullptr, 0);
        mRows->ordinary = std::make_shared<const IMetadata>(build(exhausted, *this, nullptr));
    }
    return *mRows->ordinary;
}

// Half the containers of a typical input are drawn after its last byte, and
// most entries of the others are ordinary: both come from the profile's
// ordinary container, made once, instead of entry by entry. (The ordinary
// container is asked for before build touches its scratch.)
IMetadata genMetadata(FuzzInput& in, const MetaProfile& profile) {
    const IMetadata& ordinary = profile.ordinary();
    return in.exhausted() ? ordinary : build(in, profile, &ordinary);
}

}  // namespace kfuzz
