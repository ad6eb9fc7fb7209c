/*
 * Holds metadata as entries in a vector sorted by tag, so that lookups can use binary search.
 * Copies of an entry may share one item storage until one of them is edited, when the editor takes
 * its own copy. Type and index checks refuse bad access, log it and add to a process-wide count
 * instead of throwing.
 */
#include <NSCam/IMetadata.h>
#include <NSCam/metadata/TagTable.h>
#include <android/log.h>

#include <algorithm>
#include <atomic>

#include "../testing/include/camhal_testing/Host.h"

namespace NSCam {
namespace {
std::atomic<unsigned long> gMisuse{0};
}  // namespace
unsigned long gMisuseCount() { return gMisuse.load(); }
namespace {

void misuse(const char* what, MUINT32 tag, int have, int want, size_t index, size_t count) {
    gMisuse.fetch_add(1);
    __android_log_print(ANDROID_LOG_ERROR, "MtkCam/Metadata",
                        "%s: tag 0x%08x holds %zu item(s) of %s, asked item %zu as %s", what, tag,
                        count, metadataTypeName(have), index, metadataTypeName(want));
}
}  // namespace


const char* metadataTypeName(int type) {
    switch (type) {
        case TYPE_MUINT8: return "MUINT8";
        case TYPE_MINT32: return "MINT32";
        case TYPE_MINT64: return "MINT64";
        case TYPE_MFLOAT: return "MFLOAT";
        case TYPE_MDOUBLE: return "MDOUBLE";
        case TYPE_MRational: return "MRational";
        case TYPE_MRect: return "MRect";
        case TYPE_MSize: return "MSize";
        case TYPE_Memory: return "Memory";
        default: return "unknown";
    }
}

// Returns storage that belongs to this entry alone. Every change to the items has to go through
// here: writing to shared storage directly would also alter the other copies of the entry.
IMetadata::IEntry::Storage& IMetadata::IEntry::editable() {
    if (!mData) {
        mData = std::make_shared<Storage>();
        // The inline item moves into the new storage and its count drops to zero, so it's held in
        // one place only.
        if (mInlineCount) mData->items.push_back(mInline);
        mInlineCount = 0;
    } else if (mData.use_count() > 1) {
        mData = std::make_shared<Storage>(*mData);
    }
    return *mData;
}

// An entry without items takes on the type of the next write, even if it held another type before;
// once it has items, the type is fixed.
bool IMetadata::IEntry::checkWrite(int type) {
    if (mType == TYPE_UNKNOWN || count() == 0) {
        mType = type;
        return true;
    }
    if (mType != type) {
        misuse("push_back", mTag, mType, type, count(), count());
        return false;
    }
    return true;
}

bool IMetadata::IEntry::checkRead(size_t index, int type) const {
    if (mType != type || index >= count()) {
        misuse("itemAt", mTag, mType, type, index, count());
        return false;
    }
    return true;
}

void IMetadata::IEntry::removeAt(size_t index) {
    if (index >= count()) {
        misuse("removeAt", mTag, mType, mType, index, count());
        return;
    }
    // Called before the erase so that an inline item is already in the list and shared storage has
    // been split off.
    Storage& st = editable();
    if (mType == TYPE_Memory)
        st.mems.erase(st.mems.begin() + static_cast<std::ptrdiff_t>(index));
    else
        st.items.erase(st.items.begin() + static_cast<std::ptrdiff_t>(index));
}

void IMetadata::IEntry::clear() {
    // Releases only this entry's reference, so copies sharing the storage keep their items. The
    // tag stays.
    mData.reset();
    mInlineCount = 0;
    mType = TYPE_UNKNOWN;
}

namespace {
struct ByTag {
    bool operator()(const IMetadata::IEntry& e, IMetadata::Tag_t t) const { return e.tag() < t; }
};
}  // namespace

IMetadata::IEntry IMetadata::entryFor(Tag_t tag) const {
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), tag, ByTag());
    if (it != mEntries.end() && it->tag() == tag) return *it;
    return IEntry();
}

// Replaces the entry of this tag or inserts one. An empty entry skips the type check and is
// stored, not treated as a removal.
MERROR IMetadata::update(Tag_t tag, const IEntry& entry) {
    if (entry.count() != 0 && !metadata::tagAcceptsType(tag, entry.type())) {
        const metadata::TagInfo* info = metadata::findTag(tag);
        misuse("update", tag, entry.type(), info ? info->type : TYPE_UNKNOWN, 0, entry.count());
        return android::BAD_VALUE;
    }
    IEntry stored = entry;
    // The tag argument wins over whatever tag the entry carried.
    stored.mTag = tag;
    // Gives either the match or the first larger tag, which is the insertion point that keeps the
    // vector sorted.
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), tag, ByTag());
    if (it != mEntries.end() && it->tag() == tag)
        *it = std::move(stored);
    else
        mEntries.insert(it, std::move(stored));
    return android::OK;
}

MERROR IMetadata::remove(Tag_t tag) {
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), tag, ByTag());
    if (it == mEntries.end() || it->tag() != tag) return android::NAME_NOT_FOUND;
    mEntries.erase(it);
    return android::OK;
}

IMetadata::IEntry IMetadata::entryAt(size_t index) const {
    return index < mEntries.size() ? mEntries[index] : IEntry();
}

// For tags in both, the entry from other wins. Entries that update() refuses are skipped and don't
// stop the merge.
IMetadata& IMetadata::operator+=(const IMetadata& other) {
    for (const IEntry& e : other.mEntries) update(e.tag(), e);
    return *this;
}

}  // namespace NSCam

namespace camhal {
unsigned long metadataMisuseCount() { return NSCam::gMisuseCount(); }
}  // namespace camhal
