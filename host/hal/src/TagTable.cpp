/*
 * Looks up metadata tags by number, container or name, and checks whether a tag may hold an item
 * type. The entries are built once, on first use, into a vector sorted by tag and then container,
 * which the numeric lookups search by bisection. From that vector a second lazily built table
 * folds the types of each tag into a bit mask for the type check. Neither changes once built, so
 * returned pointers stay valid until static destruction.
 */
#include <NSCam/metadata/TagTable.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace NSCam {
namespace metadata {
namespace {

constexpr int U8 = TYPE_MUINT8;
constexpr int I32 = TYPE_MINT32;
constexpr int I64 = TYPE_MINT64;
constexpr int FLOAT = TYPE_MFLOAT;
constexpr int DOUBLE = TYPE_MDOUBLE;
constexpr int RATIONAL = TYPE_MRational;
constexpr int RECT = TYPE_MRect;
constexpr int SIZE = TYPE_MSize;
constexpr int MEMORY = TYPE_Memory;
constexpr Container APP = Container::APP;
constexpr Container HAL = Container::HAL;
constexpr Container STATIC = Container::STATIC;
constexpr Container DYNAMIC = Container::DYNAMIC;

const std::vector<TagInfo>& table() {
    static const std::vector<TagInfo> t = [] {
        std::vector<TagInfo> v = {
#if __has_include(<NSCam/metadata/tag_table.def>)
#define TAG(name, value, type, container) {#name, value, type, container},
#include <NSCam/metadata/tag_table.def>
#undef TAG
#endif
        };
        // The lookups by number need this order; among equal tags the container order decides
        // which entry comes first.
        std::stable_sort(v.begin(), v.end(), [](const TagInfo& a, const TagInfo& b) {
            return a.tag != b.tag ? a.tag < b.tag : a.container < b.container;
        });
        return v;
    }();
    (void)U8, (void)I32, (void)I64, (void)FLOAT, (void)DOUBLE, (void)RATIONAL, (void)RECT,
        (void)SIZE, (void)MEMORY, (void)APP, (void)HAL, (void)STATIC, (void)DYNAMIC;
    return t;
}

}  // namespace

const char* containerName(Container c) {
    switch (c) {
        case Container::APP: return "app";
        case Container::HAL: return "hal";
        case Container::STATIC: return "static";
        case Container::DYNAMIC: return "dynamic";
    }
    return "?";
}

const TagInfo* tagTable(size_t* count) {
    const auto& t = table();
    if (count) *count = t.size();
    return t.data();
}

// A tag listed for several containers yields the entry whose container has the lowest enum value.
const TagInfo* findTag(uint32_t tag) {
    const auto& t = table();
    auto it = std::lower_bound(t.begin(), t.end(), tag,
                               [](const TagInfo& a, uint32_t v) { return a.tag < v; });
    return (it != t.end() && it->tag == tag) ? &*it : nullptr;
}

const TagInfo* findTag(uint32_t tag, Container c) {
    const auto& t = table();
    for (auto it = std::lower_bound(t.begin(), t.end(), tag,
                                    [](const TagInfo& a, uint32_t v) { return a.tag < v; });
         it != t.end() && it->tag == tag; ++it) {
        if (it->container == c) return &*it;
    }
    return nullptr;
}

// Scans linearly, as the table is ordered by number; a repeated name gives its lowest tag.
const TagInfo* findTagByName(const char* name) {
    if (!name) return nullptr;
    for (const auto& i : table())
        if (std::strcmp(i.name, name) == 0) return &i;
    return nullptr;
}

namespace {
static_assert(TYPE_Memory < 32, "every item type has a bit of the mask");
// Every container update asks this, so it is a hash lookup: per tag, a mask of
// the item types its meanings hold.
struct TypeMasks {
    struct Slot {
        uint32_t tag = 0;
        uint32_t mask = 0;  // 0: free slot
    };
    // For example, 1000 entries need 4000 slots, so bits grows from 4 to 12, giving 4096.
    std::vector<Slot> slots;  // 2^bits, at least four times the tags: never full
    unsigned bits = 4;
    // The tag's slot, or the free slot where it would go (multiplicative
    // hash: the top bits of the product mix every bit of the tag).
    size_t index(uint32_t tag) const {
        const size_t wrap = slots.size() - 1;
        // With bits 4, tag 1 gives 0x9E3779B1 >> 28 = 9; a slot taken by another tag moves the
        // probe to 10, wrapping from 15 to 0. The free slots guarantee that the loop ends.
        size_t i = (tag * 2654435761u) >> (32 - bits);
        while (slots[i].mask != 0 && slots[i].tag != tag) i = (i + 1) & wrap;
        return i;
    }
};

const TypeMasks& typeMasks() {
    static const TypeMasks m = [] {
        TypeMasks t;
        while ((size_t{1} << t.bits) < 4 * table().size()) ++t.bits;
        t.slots.resize(size_t{1} << t.bits);
        for (const TagInfo& i : table()) {
            TypeMasks::Slot& s = t.slots[t.index(i.tag)];
            s.tag = i.tag;
            // A tag with entries in several containers collects the types of all of them in one
            // slot.
            s.mask |= 1u << i.type;
        }
        return t;
    }();
    return m;
}
}  // namespace

bool tagAcceptsType(uint32_t tag, int type) {
    const TypeMasks& m = typeMasks();
    const TypeMasks::Slot& s = m.slots[m.index(tag)];
    if (s.mask == 0) return true;  // unknown tag
    // The range is tested first because shifting a 32-bit mask by a negative count or by 32 or
    // more is undefined.
    return type >= 0 && type < 32 && ((s.mask >> type) & 1u) != 0;
}

}  // namespace metadata
}  // namespace NSCam
