/*
 * Puts text and raw bytes into metadata under a tag: text becomes one item per character, raw data
 * a single Memory item.
 */
#include <camhal_testing/MetaBuilder.h>

namespace camhal {

MetaBuilder& MetaBuilder::text(MUINT32 tag, const std::string& s, bool withNul) {
    NSCam::IMetadata::IEntry e(tag);
    for (char c : s) e.push_back(static_cast<MUINT8>(c));
    // "ab" then makes 3 items: 97, 98, 0.
    if (withNul) e.push_back(static_cast<MUINT8>(0));
    mMeta.update(tag, e);
    return *this;
}

MetaBuilder& MetaBuilder::memory(MUINT32 tag, const void* data, size_t n) {
    NSCam::IMetadata::Memory m;
    m.append(data, n);
    NSCam::IMetadata::IEntry e(tag);
    e.push_back(m);
    mMeta.update(tag, e);
    return *this;
}

}  // namespace camhal
