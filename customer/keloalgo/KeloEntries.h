#pragma once
// Result entries built from arrays. A provider keeps its list entries and
// refills them, so that a frame whose previous results the HAL has already
// released allocates nothing: an entry's items are shared with the metadata
// it was last stored in and are copied only while that metadata still holds
// them.
#include <NSCam/IMetadata.h>

#include <cstddef>

namespace kelo {

template <class T>
NSCam::IMetadata::IEntry makeEntry(MUINT32 tag, const T* values, size_t n) {
    NSCam::IMetadata::IEntry e(tag);
    for (size_t i = 0; i < n; ++i) e.push_back(values[i]);
    return e;
}

template <class T>
const NSCam::IMetadata::IEntry& refillEntry(NSCam::IMetadata::IEntry& e, MUINT32 tag, const T* values, size_t n) {
    if (e.tag() != tag || e.count() != n) {
        e = makeEntry(tag, values, n);
    } else {
        for (size_t i = 0; i < n; ++i) e.replaceItemAt(i, values[i]);
    }
    return e;
}

}  // namespace kelo
