/*
 * Collects typed entries in one metadata object through chained calls. The one-value setters go
 * through add, which fills an entry, passes it to update and returns the same builder for the next
 * call.
 */
#pragma once
// Builds metadata in one expression: MetaBuilder().i32(TAG, 3).f(TAG2, 1.5f).build().
#include <NSCam/IMetadata.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace camhal {

class MetaBuilder {
public:
    // Spell out T when literals must become another type: add<MINT64>(tag, {1, 2}) pushes two
    // MINT64 items, while a deduced T would be int. An empty list still calls update, with an
    // entry that got no items.
    template <class T>
    MetaBuilder& add(MUINT32 tag, std::initializer_list<T> items) {
        NSCam::IMetadata::IEntry e(tag);
        for (const T& v : items) e.push_back(v);
        mMeta.update(tag, e);
        return *this;
    }
    MetaBuilder& u8(MUINT32 tag, MUINT8 v) { return add<MUINT8>(tag, {v}); }
    MetaBuilder& i32(MUINT32 tag, MINT32 v) { return add<MINT32>(tag, {v}); }
    MetaBuilder& i64(MUINT32 tag, MINT64 v) { return add<MINT64>(tag, {v}); }
    MetaBuilder& f(MUINT32 tag, MFLOAT v) { return add<MFLOAT>(tag, {v}); }
    MetaBuilder& d(MUINT32 tag, MDOUBLE v) { return add<MDOUBLE>(tag, {v}); }
    MetaBuilder& rect(MUINT32 tag, NSCam::MRect v) { return add<NSCam::MRect>(tag, {v}); }
    MetaBuilder& size(MUINT32 tag, NSCam::MSize v) { return add<NSCam::MSize>(tag, {v}); }
    MetaBuilder& rational(MUINT32 tag, NSCam::MRational v) { return add<NSCam::MRational>(tag, {v}); }
    // A text as a list of bytes, with or without its terminating zero.
    MetaBuilder& text(MUINT32 tag, const std::string& s, bool withNul = true);
    MetaBuilder& memory(MUINT32 tag, const void* data, size_t n);

    // Refers to the builder's own member, so it dangles once a temporary builder's full expression
    // ends; build() and shared() return copies that outlive it.
    const NSCam::IMetadata& get() const { return mMeta; }
    NSCam::IMetadata build() const { return mMeta; }
    std::shared_ptr<NSCam::IMetadata> shared() const { return std::make_shared<NSCam::IMetadata>(mMeta); }

private:
    NSCam::IMetadata mMeta;
};

}  // namespace camhal
