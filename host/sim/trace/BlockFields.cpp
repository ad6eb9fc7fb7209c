/*
 * Turns the raw bytes of a CameraAlgoParams block into a flat JSON object keyed by field path. The
 * macros around BlockFields.inc build one constexpr field table per record, and covers() checks
 * each table at compile time. decodeBlock walks the top table through decodeRecord and
 * decodeField, which call each other for nested records and pick a list, text, number or summary
 * for each field. writtenFields decodes a block the same way and keeps the entries that differ
 * from a cached decoding of a newly created block.
 */
#include "trace/BlockFields.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace camsim {
namespace trace {
namespace {

template <class T>
const RecordInfo* recordInfo();

// Chooses the tag scalar() later uses to pick a load width, so the tag must match sizeof(E). An
// enum, bool or pointer is not signed according to the type traits, so it takes the unsigned tag
// of its size: a 4-byte enum becomes UInt32.
template <class E>
constexpr FieldType typeOf() {
    // Tested first because char is a type of its own, distinct from int8_t and uint8_t; without
    // this line a char array would be listed as numbers instead of read as text.
    if (std::is_same<E, char>::value) return FieldType::Char;
    if (std::is_class<E>::value) return FieldType::Record;
    if (std::is_floating_point<E>::value) return sizeof(E) == 4 ? FieldType::Float : FieldType::Double;
    const bool s = std::is_signed<E>::value;
    switch (sizeof(E)) {
        case 1: return s ? FieldType::Int8 : FieldType::UInt8;
        case 2: return s ? FieldType::Int16 : FieldType::UInt16;
        case 4: return s ? FieldType::Int32 : FieldType::UInt32;
        default: return s ? FieldType::Int64 : FieldType::UInt64;
    }
}

// Returns the address of the element's table function, not the table: kInfo is a static inside
// that function, while FieldInfo has to be a compile-time constant.
template <class E>
constexpr const RecordInfo* (*recordOf())() {
    // With if constexpr the other branch is dropped, so recordInfo is not asked for a table of a
    // plain number type.
    if constexpr (std::is_class<E>::value) return &recordInfo<E>;
    else return nullptr;
}

template <class M>
constexpr FieldInfo field(const char* name, size_t offset) {
    // All array dimensions are stripped at once, so an int32 member declared [2][3] has size 24,
    // element size 4 and count 6.
    typedef std::remove_all_extents_t<M> E;
    return FieldInfo{name, offset, sizeof(M), alignof(E), sizeof(M) / sizeof(E), typeOf<E>(), recordOf<E>()};
}

// The members found must cover the record: each starts where the previous
// ended (rounded up to its alignment), the last ends at the record's size.
// A member the list missed leaves a gap and stops the build.
template <size_t N>
constexpr bool covers(const FieldInfo (&f)[N], size_t size, size_t align) {
    size_t end = 0;
    for (size_t i = 0; i < N; ++i) {
        // Rounds up to the member's alignment: after a 1-byte member end is 1, and a 4-byte member
        // must then start at (1 + 3) / 4 * 4 = 4.
        size_t start = (end + f[i].align - 1) / f[i].align * f[i].align;
        if (f[i].offset != start) return false;
        end = f[i].offset + f[i].size;
    }
    // Tail padding is allowed for in the same way: an end of 5 with alignment 4 gives 8, which
    // must equal sizeof the record.
    return (end + align - 1) / align * align == size;
}

// The three macros open, fill and close one function per record, so BlockFields.inc must use them
// in that order and list the members in declaration order, as covers() expects ascending offsets.
#define KELO_RECORD_BEGIN(R)                  \
    template <>                               \
    const RecordInfo* recordInfo<R>() {       \
        static constexpr FieldInfo kFields[] = {
#define KELO_FIELD(R, m) field<decltype(R::m)>(#m, offsetof(R, m)),
#define KELO_RECORD_END(R)                                                                       \
    };                                                                                           \
    static_assert(covers(kFields, sizeof(R), alignof(R)), #R ": field table misses a member");   \
    static const RecordInfo kInfo{#R, sizeof(R), kFields, sizeof(kFields) / sizeof(kFields[0])}; \
    return &kInfo;                                                                               \
    }
#include "BlockFields.inc"
#undef KELO_RECORD_BEGIN
#undef KELO_FIELD
#undef KELO_RECORD_END

using nlohmann::json;

// The compared lengths, 9 and 4, are those of the prefixes, so any member name that starts this
// way counts, whatever follows.
bool reserved(const char* name) { return std::strncmp(name, "mReserved", 9) == 0 || std::strncmp(name, "mPad", 4) == 0; }

template <class T>
T load(const uint8_t* p) {
    T v;
    // memcpy works at any alignment and breaks no aliasing rule, which a cast of the byte pointer
    // could.
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// Floats shown with 6 significant digits, so that a value reads as it was set.
json number(double v) {
    // NaN is the one value unequal to itself. JSON has no form for it, and as text two NaN fields
    // compare equal in writtenFields.
    if (v != v) return "nan";
    char buf[32];
    // Printing and parsing back drops the float's binary tail: 0.1f widened to double is
    // 0.100000001490116, and comes out as 0.1.
    std::snprintf(buf, sizeof(buf), "%.6g", v);
    return std::strtod(buf, nullptr);
}

json scalar(FieldType t, const uint8_t* p) {
    switch (t) {
        case FieldType::Int8: return load<int8_t>(p);
        case FieldType::UInt8: return load<uint8_t>(p);
        case FieldType::Int16: return load<int16_t>(p);
        case FieldType::UInt16: return load<uint16_t>(p);
        case FieldType::Int32: return load<int32_t>(p);
        case FieldType::UInt32: return load<uint32_t>(p);
        case FieldType::Int64: return load<int64_t>(p);
        case FieldType::UInt64: return load<uint64_t>(p);
        case FieldType::Float: return number(load<float>(p));
        case FieldType::Double: return number(load<double>(p));
        case FieldType::Char: return load<char>(p);
        // decodeField handles records and char fields before it calls scalar(), so from there
        // neither this case nor the one above is reached.
        case FieldType::Record: break;
    }
    return nullptr;
}

size_t elemSize(const FieldInfo& f) { return f.size / f.count; }

// Texts up to their terminator or 64 characters, unprintable bytes escaped.
json text(const uint8_t* p, size_t n) {
    std::string s;
    // strnlen stops at n, so a char array filled to its last byte without a terminator is not read
    // past its end.
    size_t len = strnlen(reinterpret_cast<const char*>(p), n);
    for (size_t i = 0; i < len && i < 64; ++i) {
        unsigned char c = p[i];
        if (c >= 32 && c < 127) {
            s += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof(esc), "\\x%02x", c);
            s += esc;
        }
    }
    if (len > 64) s += "...";
    return s;
}

// Large tables: size, non-zero bytes and a checksum, enough to see a change.
json summary(const uint8_t* p, size_t n) {
    size_t nonzero = 0;
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        nonzero += p[i] != 0;
        // The multiplication wraps at 32 bits, and each step depends on the one before, so moving
        // bytes around changes the result as well as changing them.
        h = (h ^ p[i]) * 16777619u;
    }
    char buf[80];
    std::snprintf(buf, sizeof(buf), "%zu bytes, %zu non-zero, fnv 0x%08x", n, nonzero, h);
    return std::string(buf);
}

// An array of 32 elements is still listed value by value; from 33 on only its summary is kept.
constexpr size_t kListMax = 32;

// A small record of int32 members only (rectangles, sizes) is one list.
bool compact(const RecordInfo& r) {
    if (r.count > 4) return false;
    for (size_t i = 0; i < r.count; ++i)
        if (r.fields[i].type != FieldType::Int32 || r.fields[i].count != 1) return false;
    return true;
}

void decodeRecord(const RecordInfo& r, const uint8_t* base, const std::string& prefix, json& out);

// Loads every member as int32 at its offset without looking at its type, so the record must be one
// that compact() would accept.
json compactValue(const RecordInfo& r, const uint8_t* p) {
    json a = json::array();
    for (size_t i = 0; i < r.count; ++i) a.push_back(load<int32_t>(p + r.fields[i].offset));
    return a;
}

// p points at the field itself, not at the record's start. Every branch writes its result into out
// under path, and nested records extend that path.
void decodeField(const FieldInfo& f, const uint8_t* p, const std::string& path, json& out) {
    if (f.type == FieldType::Record) {
        const RecordInfo& r = *f.record();
        for (size_t i = 0; i < f.count; ++i) {
            // An index appears only for arrays, which gives "satCamParams[1]" but plain
            // "faceInfo".
            std::string at = f.count == 1 ? path : path + "[" + std::to_string(i) + "]";
            const uint8_t* e = p + i * r.size;
            if (compact(r)) {
                out[at] = compactValue(r, e);
            } else if (std::strcmp(r.name, "_tagKeloFaceInfo") == 0) {
                // Only the rectangles the count says are faces.
                int32_t n = load<int32_t>(e + r.fields[0].offset);
                // Relies on the record's member order: fields[0] is the count and fields[1] the
                // rectangle array.
                const FieldInfo& rects = r.fields[1];
                json list = json::array();
                // The count comes from the block and may be anything, so it is held between 0 and
                // the array's length: -1 lists nothing, and a count above the length lists the
                // whole array.
                for (int32_t k = 0; k < std::min<int32_t>(std::max<int32_t>(n, 0), static_cast<int32_t>(rects.count)); ++k)
                    list.push_back(compactValue(*rects.record(), e + rects.offset + size_t(k) * elemSize(rects)));
                // The count is stored as found, so it can differ from the length of the list next
                // to it.
                out[at + ".faceNum"] = n;
                out[at + ".rects"] = list;
            } else {
                decodeRecord(r, e, at + ".", out);
            }
        }
        return;
    }
    if (f.type == FieldType::Char) {
        out[path] = text(p, f.count);
    } else if (f.count == 1) {
        out[path] = scalar(f.type, p);
    } else if (f.count <= kListMax && !reserved(f.name)) {
        json a = json::array();
        for (size_t i = 0; i < f.count; ++i) a.push_back(scalar(f.type, p + i * elemSize(f)));
        out[path] = a;
    } else {
        // Long or reserved arrays come here; the checksum in the text is what lets writtenFields
        // notice a change in them.
        out[path] = summary(p, f.size);
    }
}

// prefix is empty at the top level and ends in a dot below it, so the names can simply be
// appended.
void decodeRecord(const RecordInfo& r, const uint8_t* base, const std::string& prefix, json& out) {
    for (size_t i = 0; i < r.count; ++i) decodeField(r.fields[i], base + r.fields[i].offset, prefix + r.fields[i].name, out);
}

}  // namespace

const RecordInfo& cameraAlgoParamsFields() { return *recordInfo<CameraAlgoParams>(); }

json decodeBlock(const CameraAlgoParams& block) {
    json out = json::object();
    decodeRecord(cameraAlgoParamsFields(), reinterpret_cast<const uint8_t*>(&block), "", out);
    return out;
}

json writtenFields(const CameraAlgoParams& block) {
    // Decoded once, on the first call, and shared by all later ones.
    static const json defaults = decodeBlock(*CameraAlgoParams::create());
    // The comparison is between decoded values, so a field written with its default is left out,
    // and so is a float that differs only beyond its sixth digit.
    json all = decodeBlock(block), out = json::object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        auto d = defaults.find(it.key());
        // Reserved bytes count only when something wrote into them.
        if (d == defaults.end() || *d != it.value()) out[it.key()] = it.value();
    }
    return out;
}

}  // namespace trace
}  // namespace camsim
