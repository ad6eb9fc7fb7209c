// Moves typed values between metadata containers and plain variables and reports success through
// the return value. The readers follow one pattern: reject a null container, fetch the tag's
// entry, check its items, and only then write to the output. The writer builds a one-item entry
// and hands it to the container's update. The template bodies live here and not in the header, so
// other units can link only against the instances listed at the end.
#define KELO_LOG_TAG "KeloMetadata"
#define KELO_LOG_MODULE 0x8002001
#define KELO_LOG_FILTER 0x8002000
#include "keloalgo/KeloMetadata.h"

#include "keloalgo/KeloLog.h"

namespace kelo {

template <class T>
bool tryGetMetadata(const NSCam::IMetadata* meta, NSCam::IMetadata::Tag_t tag, T& out) {
    if (!meta) return false;
    NSCam::IMetadata::IEntry entry = meta->entryFor(tag);
    if (entry.isEmpty()) {
        MY_LOGV("no metadata %s in %s", "tag", "pMetadata");
        return false;
    }
    if (entry.type() != NSCam::IMetadata::TypeOf<T>::value) {
        MY_LOGE("tag 0x%x holds %s items, not %s", tag, NSCam::metadataTypeName(entry.type()),
                NSCam::metadataTypeName(NSCam::IMetadata::TypeOf<T>::value));
        return false;
    }
    out = entry.itemAt(0, NSCam::Type2Type<T>());
    return true;
}

template <class T>
int GET_ENTRY_ARRAY(const NSCam::IMetadata* meta, NSCam::IMetadata::Tag_t tag, T* out, size_t count) {
    if (!meta || !out) return 0;
    NSCam::IMetadata::IEntry entry = meta->entryFor(tag);
    // An absent entry shows as tag -1. The count must match exactly: 5 items fail for a count of
    // 4, so `out` never receives part of a list.
    if (entry.tag() == static_cast<NSCam::IMetadata::Tag_t>(-1) || entry.count() != count) return 0;
    // With count 0 an existing empty entry returns 1 without a type check, since no item is read.
    if (count > 0 && entry.type() != NSCam::IMetadata::TypeOf<T>::value) return 0;
    for (size_t i = 0; i < count; ++i) out[i] = entry.itemAt(i, NSCam::Type2Type<T>());
    return 1;
}

template <class T>
bool getEntry(const NSCam::IMetadata* meta, NSCam::IMetadata::Tag_t tag, T& out, size_t index) {
    if (!meta) return false;
    NSCam::IMetadata::IEntry entry = meta->entryFor(tag);
    // Covers the empty entry too: 0 items with index 0 gives 0 <= 0, hence false, without a log
    // line.
    if (entry.count() <= index || entry.type() != NSCam::IMetadata::TypeOf<T>::value) return false;
    out = entry.itemAt(index, NSCam::Type2Type<T>());
    return true;
}

template <class T>
int setEntry(NSCam::IMetadata* meta, NSCam::IMetadata::Tag_t tag, const T& value) {
    if (!meta) return android::BAD_VALUE;
    NSCam::IMetadata::IEntry entry(tag);
    entry.push_back(value, NSCam::Type2Type<T>());
    MERROR err = meta->update(tag, entry);
    // Positive statuses fold into 0, so a caller need only test for a negative result.
    return err < 0 ? err : 0;
}

// metadataOr in the header calls tryGetMetadata<T>, so it is bound to these five types as well.
template bool tryGetMetadata<NSCam::MRect>(const NSCam::IMetadata*, NSCam::IMetadata::Tag_t, NSCam::MRect&);
template bool tryGetMetadata<MINT32>(const NSCam::IMetadata*, NSCam::IMetadata::Tag_t, MINT32&);
template bool tryGetMetadata<MINT64>(const NSCam::IMetadata*, NSCam::IMetadata::Tag_t, MINT64&);
template bool tryGetMetadata<MFLOAT>(const NSCam::IMetadata*, NSCam::IMetadata::Tag_t, MFLOAT&);
template bool tryGetMetadata<MUINT8>(const NSCam::IMetadata*, NSCam::IMetadata::Tag_t, MUINT8&);
template int GET_ENTRY_ARRAY<MINT32>(const NSCam::IMetadata*, NSCam::IMetadata::Tag_t, MINT32*, size_t);
template bool getEntry<MINT32>(const NSCam::IMetadata*, NSCam::IMetadata::Tag_t, MINT32&, size_t);
template bool getEntry<NSCam::IMetadata::Memory>(const NSCam::IMetadata*, NSCam::IMetadata::Tag_t,
                                                 NSCam::IMetadata::Memory&, size_t);
template int setEntry<MINT32>(NSCam::IMetadata*, NSCam::IMetadata::Tag_t, const MINT32&);
template int setEntry<MUINT8>(NSCam::IMetadata*, NSCam::IMetadata::Tag_t, const MUINT8&);
template int setEntry<NSCam::IMetadata::Memory>(NSCam::IMetadata*, NSCam::IMetadata::Tag_t,
                                                const NSCam::IMetadata::Memory&);

}  // namespace kelo
