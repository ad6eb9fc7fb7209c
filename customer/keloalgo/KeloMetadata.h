#pragma once
// Typed metadata access shared by every provider. Every accessor takes a
// possibly null container.
//
// The platform's container class is the HAL's, so the entry helpers live here
// as kelo::getEntry / kelo::setEntry rather than as members of IMetadata.
#include <NSCam/IMetadata.h>

#include <cstddef>

namespace kelo {

// Item 0 of the tag's entry into `out`. False (out untouched) for a null
// container, an empty entry (logged at verbose level) or an entry of another
// type (logged as an error). Instances: MRect, MINT32, MINT64, MFLOAT, MUINT8.
template <class T>
bool tryGetMetadata(const NSCam::IMetadata* meta, NSCam::IMetadata::Tag_t tag, T& out);

// Copies exactly `count` MINT32 items. 1 on success; 0 (nothing written) when
// the entry does not exist or holds another number of items.
template <class T>
int GET_ENTRY_ARRAY(const NSCam::IMetadata* meta, NSCam::IMetadata::Tag_t tag, T* out, size_t count);

// Item `index` into `out` when the entry has more than `index` items.
// Instances: MINT32, IMetadata::Memory.
template <class T>
bool getEntry(const NSCam::IMetadata* meta, NSCam::IMetadata::Tag_t tag, T& out, size_t index);

// Stores a one-item entry: 0, the update's negative status, or -22 for a null
// container. Instances: MINT32, MUINT8, IMetadata::Memory.
template <class T>
int setEntry(NSCam::IMetadata* meta, NSCam::IMetadata::Tag_t tag, const T& value);

// Item 0 of the tag's entry, or `dflt` where tryGetMetadata finds none.
template <class T>
T metadataOr(const NSCam::IMetadata* meta, NSCam::IMetadata::Tag_t tag, T dflt) {
    T v = dflt;
    return tryGetMetadata<T>(meta, tag, v) ? v : dflt;
}

}  // namespace kelo
