// The HAL's metadata container and the product's typed accessors, against a
// plain model: every update, removal, merge and copy-on-write edit leaves
// exactly the entries the model holds, in tag order; an update is refused only
// for an item type the tag cannot hold; reading past the items gives a
// value-initialised item and is counted; the product's accessors answer from
// the model, leave their output untouched when they fail, and never read
// outside an entry.
#include <NSCam/metadata/TagTable.h>

#include <cstring>
#include <map>
#include <vector>

#include "keloalgo/KeloMetadata.h"
#include "support/FuzzTarget.h"
#include "support/Ledger.h"
#include "support/MetaGen.h"
#include "support/Stats.h"
#include <camhal_testing/Host.h>

using namespace NSCam;
using kfuzz::FuzzInput;

namespace {

// An entry's type and items as plain bytes (no shared storage).
struct Snap {
    // The defaults describe an entry without items, which is also what snap gives for one.
    int type = TYPE_UNKNOWN;
    size_t count = 0;
    // Items lie back to back, so for a fixed-size type item i starts at i * sizeof(T); the
    // accessor checks below rely on that.
    std::vector<uint8_t> bytes;
    bool operator==(const Snap& o) const { return type == o.type && count == o.count && bytes == o.bytes; }
};

// Suits types whose whole value lies in their own sizeof(T) bytes. Memory keeps its data
// elsewhere, so snap handles it separately.
template <class T>
void appendItems(const IMetadata::IEntry& e, Snap& s) {
    for (size_t i = 0; i < e.count(); ++i) {
        T v = e.itemAt(i, Type2Type<T>());
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        s.bytes.insert(s.bytes.end(), p, p + sizeof(T));
    }
}

Snap snap(const IMetadata::IEntry& e) {
    Snap s;
    s.count = e.count();
    // An entry without items is recorded as TYPE_UNKNOWN whatever type it reports, so two empty
    // entries always compare equal.
    s.type = s.count == 0 ? TYPE_UNKNOWN : e.type();
    switch (s.type) {
        case TYPE_MUINT8: appendItems<MUINT8>(e, s); break;
        case TYPE_MINT32: appendItems<MINT32>(e, s); break;
        case TYPE_MINT64: appendItems<MINT64>(e, s); break;
        case TYPE_MFLOAT: appendItems<MFLOAT>(e, s); break;
        case TYPE_MDOUBLE: appendItems<MDOUBLE>(e, s); break;
        case TYPE_MRational: appendItems<MRational>(e, s); break;
        case TYPE_MRect: appendItems<MRect>(e, s); break;
        case TYPE_MSize: appendItems<MSize>(e, s); break;
        case TYPE_Memory:
            for (size_t i = 0; i < e.count(); ++i) {
                IMetadata::Memory m = e.itemAt(i, Type2Type<IMetadata::Memory>());
                // Each item is preceded by its length, so that the items "ab","c" and "a","bc" do
                // not give the same bytes. With an 8-byte size_t, a 3-byte item takes 11 bytes.
                const size_t n = m.size();
                const uint8_t* p = reinterpret_cast<const uint8_t*>(&n);
                s.bytes.insert(s.bytes.end(), p, p + sizeof(n));
                s.bytes.insert(s.bytes.end(), m.array(), m.array() + n);
            }
            break;
        // A type not listed leaves no bytes, so such entries are compared by type and count alone.
        default: break;
    }
    return s;
}

MUINT32 pickTag(FuzzInput& in) {
    size_t n = 0;
    const metadata::TagInfo* t = metadata::tagTable(&n);
    // Of the four draws, 0 and 3 take a tag from the table, so known tags make up half of the
    // cases.
    switch (in.below(4)) {
        case 1: return in.u32(0x8000ffff);  // a number the table does not know
        case 2: return 0xc003000b;          // one number, two meanings (app and HAL)
        default: return t[in.below(static_cast<uint32_t>(n))].tag;
    }
}

kfuzz::UsualEntry usualOf(FuzzInput& in, MUINT32 tag) {
    kfuzz::UsualEntry u;
    const metadata::TagInfo* info = metadata::findTag(tag);
    // A known tag gets its table type unless the flag is set; otherwise the type is any number
    // from 0 to 8, which is how updates that must be refused come about.
    u.type = info && !in.flag() ? info->type : static_cast<int>(in.below(9));
    u.numbers = {1, 2, 3, 4};
    return u;
}

// The map iterates by ascending unsigned tag, and expectAll depends on this to check the
// container's order: 0x8000ffff comes before 0xc003000b.
typedef std::map<MUINT32, Snap> Model;

// Checks one tag by lookup. An absent tag must read back as an empty entry whose own tag is -1,
// not merely as an empty one.
void expectEntry(const IMetadata& m, const Model& model, MUINT32 tag) {
    IMetadata::IEntry e = m.entryFor(tag);
    auto it = model.find(tag);
    if (it == model.end()) {
        FUZZ_CHECK(e.tag() == static_cast<MUINT32>(-1) && e.isEmpty(), "absent tag 0x%x has an entry", tag);
        return;
    }
    FUZZ_CHECK(e.tag() == tag, "entry of 0x%x reads tag 0x%x", tag, e.tag());
    FUZZ_CHECK(snap(e) == it->second, "entry of 0x%x differs from what was stored", tag);
}

// Equal counts together with a match at every position rule out surplus entries as well as missing
// or misplaced ones.
void expectAll(const IMetadata& m, const Model& model) {
    FUZZ_CHECK(m.count() == model.size(), "%zu entries, %zu stored", m.count(), model.size());
    size_t i = 0;
    for (const auto& kv : model) {
        IMetadata::IEntry e = m.entryAt(i++);
        FUZZ_CHECK(e.tag() == kv.first, "entry %zu is 0x%x, expected 0x%x (tag order)", i - 1, e.tag(), kv.first);
        FUZZ_CHECK(snap(e) == kv.second, "entry 0x%x differs", kv.first);
    }
}

// An entry without items has no type to object to, so any tag takes it. The rule reads the entry's
// own tag, which must therefore be the tag passed to update.
bool accepted(const IMetadata::IEntry& e) { return e.count() == 0 || metadata::tagAcceptsType(e.tag(), e.type()); }

// The check runs one way: success needs a first item of type T in the model, while failure, which
// includes the null container, needs only an output left as it was.
template <class T>
void checkTryGet(const IMetadata& m, const Model& model, MUINT32 tag, FuzzInput& in) {
    T sentinel;
    // Filling by bytes rather than by value lets one pattern serve every T, and memcmp then
    // notices a write to any part of the output.
    std::memset(static_cast<void*>(&sentinel), 0xA5, sizeof(T));
    T out = sentinel;
    const bool ok = kelo::tryGetMetadata<T>(in.flag() ? nullptr : &m, tag, out);
    auto it = model.find(tag);
    const bool expect = it != model.end() && it->second.count > 0 && it->second.type == IMetadata::TypeOf<T>::value;
    if (!ok) {
        FUZZ_CHECK(std::memcmp(&out, &sentinel, sizeof(T)) == 0, "tryGetMetadata wrote its output and failed");
        return;
    }
    FUZZ_CHECK(expect, "tryGetMetadata of 0x%x answered from nothing", tag);
    // The stored bytes begin with item 0, so comparing sizeof(T) bytes compares the first item.
    FUZZ_CHECK(std::memcmp(&out, it->second.bytes.data(), sizeof(T)) == 0, "tryGetMetadata gave another item");
    kfuzz::count("tryGetMetadata found");
}

}  // namespace

KFUZZ_TARGET(8) {
    kfuzz::Ledger ledger;
    ledger.allowMisuse();  // reads past the items are probed below, and counted exactly
    IMetadata m;
    Model model;
    // Between 8 and 63 steps on the same container, so later steps meet what earlier ones left
    // behind.
    const uint32_t ops = 8 + in.below(56);
    for (uint32_t k = 0; k < ops; ++k) {
        const MUINT32 tag = pickTag(in);
        // The counter keeps running across steps, so each step is judged by the difference from
        // this reading.
        const unsigned long misuse0 = camhal::metadataMisuseCount();
        unsigned long expectMisuse = 0;
        switch (in.below(10)) {
            case 0:
            case 1: {
                // Two of the ten cases are updates, which keeps the container filled against the
                // removals.
                IMetadata::IEntry e = kfuzz::genEntry(in, tag, usualOf(in, tag));
                const MERROR st = m.update(tag, e);
                FUZZ_CHECK((st == 0) == accepted(e), "update of 0x%x type %d: status %d", tag, e.type(), st);
                // An accepted update replaces the whole entry. One without items is stored too:
                // the model then holds a count of 0 that still adds to the number of entries. A
                // refusal leaves the model alone and counts as one misuse.
                if (st == 0) model[tag] = snap(e);
                else expectMisuse = 1;
                break;
            }
            case 2:
                // The tag may well be absent; removing it must then change nothing and count no
                // misuse.
                m.remove(tag);
                model.erase(tag);
                break;
            case 3: {
                // Copy-on-write: an edit through a copy leaves the original whole.
                IMetadata copy = m;
                IMetadata::IEntry e = copy.entryFor(tag);
                // The type test keeps this step free of misuse: item 0 exists, and a tag that
                // already holds MINT32 accepts it again.
                if (e.count() > 0 && e.type() == TYPE_MINT32) {
                    e.replaceItemAt(0, in.i32(7), Type2Type<MINT32>());
                    copy.update(tag, e);
                } else {
                    copy.remove(tag);
                }
                // Compares the original, not the copy: any difference means the edit reached
                // storage the two share.
                expectAll(m, model);
                break;
            }
            case 4: {
                IMetadata other = kfuzz::genMetadata(in, kfuzz::MetaProfile());
                // Entries of the merged container win over those already stored under the same
                // tag, so the model is overwritten in the same way.
                for (size_t i = 0; i < other.count(); ++i) model[other.entryAt(i).tag()] = snap(other.entryAt(i));
                m += other;
                break;
            }
            case 5: {
                // Reading past the items: a value-initialised item, counted once.
                IMetadata::IEntry e = m.entryFor(tag);
                // The index is the count plus 0 to 2, so it starts right behind the last item; for
                // an absent tag that is already index 0. The distance makes no difference to the
                // count of one.
                const MINT32 v = e.itemAt(e.count() + in.below(3), Type2Type<MINT32>());
                FUZZ_CHECK(v == 0, "past-the-end read gave %d", v);
                expectMisuse = 1;
                break;
            }
            case 6:
                // Asks for five item types whatever the tag holds. No misuse is expected here, so
                // an accessor must notice a missing item or another type before it reads.
                switch (in.below(5)) {
                    case 0: checkTryGet<MINT32>(m, model, tag, in); break;
                    case 1: checkTryGet<MINT64>(m, model, tag, in); break;
                    case 2: checkTryGet<MFLOAT>(m, model, tag, in); break;
                    case 3: checkTryGet<MUINT8>(m, model, tag, in); break;
                    default: checkTryGet<MRect>(m, model, tag, in); break;
                }
                break;
            case 7: {
                const size_t n = in.below(24);
                // One element more than is asked for: out[n] is the guard that shows a write past
                // the count.
                std::vector<MINT32> out(n + 1, 0x5a5a5a5a);
                const int r = kelo::GET_ENTRY_ARRAY<MINT32>(&m, tag, out.data(), n);
                auto it = model.find(tag);
                // Tag -1 is what the HAL's absent entry reads back as: the
                // array reader takes an entry stored under it for none.
                const bool expect = it != model.end() && it->second.count == n &&
                                    (n == 0 || it->second.type == TYPE_MINT32) &&
                                    tag != static_cast<MUINT32>(-1);
                FUZZ_CHECK(r == (expect ? 1 : 0), "GET_ENTRY_ARRAY(0x%x, %zu) = %d", tag, n, r);
                FUZZ_CHECK(out[n] == 0x5a5a5a5a, "GET_ENTRY_ARRAY wrote past the count");
                if (r == 1 && n > 0)
                    FUZZ_CHECK(std::memcmp(out.data(), it->second.bytes.data(), n * 4) == 0, "array items differ");
                if (r == 0)
                    for (size_t i = 0; i < n; ++i) FUZZ_CHECK(out[i] == 0x5a5a5a5a, "failed array read wrote");
                break;
            }
            case 8: {
                const size_t index = in.below(4);
                auto it = model.find(tag);
                if (in.flag()) {
                    IMetadata::Memory out;
                    // Three marked bytes stand for an output the caller had already filled; after
                    // a failure both the size and the first byte must still be there.
                    out.resize(3, 0x5a);
                    const bool ok = kelo::getEntry<IMetadata::Memory>(&m, tag, out, index);
                    const bool expect = it != model.end() && it->second.type == TYPE_Memory && it->second.count > index;
                    FUZZ_CHECK(ok == expect, "getEntry<Memory>(0x%x, %zu) = %d", tag, index, ok);
                    if (ok) {
                        FUZZ_CHECK(snap(m.entryFor(tag)) == it->second, "getEntry<Memory> changed the entry");
                    } else {
                        FUZZ_CHECK(out.size() == 3 && out.array()[0] == 0x5a, "failed getEntry<Memory> wrote");
                    }
                    break;
                }
                MINT32 out = 0x5a5a5a5a;
                const bool ok = kelo::getEntry<MINT32>(&m, tag, out, index);
                // Checked in both directions: the call must succeed whenever the model holds a
                // MINT32 at this index, and fail otherwise.
                const bool expect = it != model.end() && it->second.type == TYPE_MINT32 && it->second.count > index;
                FUZZ_CHECK(ok == expect, "getEntry(0x%x, %zu) = %d", tag, index, ok);
                // Item 2, for instance, is compared with the stored bytes 8 to 11.
                if (ok) FUZZ_CHECK(std::memcmp(&out, it->second.bytes.data() + 4 * index, 4) == 0, "getEntry item");
                else FUZZ_CHECK(out == 0x5a5a5a5a, "failed getEntry wrote");
                break;
            }
            default: {
                // setEntry of each item type it is made for: one item stored, or the
                // HAL's refusal for a type the tag cannot hold.
                const bool null = in.flag();
                // Built alongside the call as the entry setEntry should leave: exactly one item,
                // even where the tag held several before.
                IMetadata::IEntry e(tag);
                int r = 0;
                switch (in.below(3)) {
                    case 0: {
                        const MINT32 v = in.i32(1);
                        e.push_back(v, Type2Type<MINT32>());
                        r = kelo::setEntry<MINT32>(null ? nullptr : &m, tag, v);
                        break;
                    }
                    case 1: {
                        const MUINT8 v = static_cast<MUINT8>(in.byte());
                        e.push_back(v, Type2Type<MUINT8>());
                        r = kelo::setEntry<MUINT8>(null ? nullptr : &m, tag, v);
                        break;
                    }
                    default: {
                        IMetadata::Memory v;
                        const std::vector<uint8_t> b = in.bytes(64);
                        v.append(b.data(), b.size());
                        e.push_back(v, Type2Type<IMetadata::Memory>());
                        r = kelo::setEntry<IMetadata::Memory>(null ? nullptr : &m, tag, v);
                        break;
                    }
                }
                // Asked of the tag and not of the outcome, so the expected answer does not depend
                // on the accessor under test.
                const bool fits = metadata::tagAcceptsType(tag, e.type());
                // A null container and a type the tag refuses give the same -22, but only the
                // refusal reaches the container and is counted as misuse.
                FUZZ_CHECK(r == (null || !fits ? -22 : 0), "setEntry(0x%x, type %d) gave %d", tag, e.type(), r);
                if (r == 0) model[tag] = snap(e);
                if (!null && !fits) expectMisuse = 1;  // the HAL's own refusal, counted once
                break;
            }
        }
        // Exact equality also catches a step that reads outside an entry without being meant to,
        // since its expected count stays 0.
        FUZZ_CHECK(camhal::metadataMisuseCount() - misuse0 == expectMisuse, "%lu reads outside an entry, %lu expected",
                   camhal::metadataMisuseCount() - misuse0, expectMisuse);
        // After each step only the tag just used is looked up, which names the step that went
        // wrong; the full comparison after the loop finds damage to other entries.
        expectEntry(m, model, tag);
    }
    expectAll(m, model);
    ledger.check();
}
