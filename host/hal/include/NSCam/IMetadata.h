#pragma once
// The HAL's tagged metadata container.
//
// Entries are kept sorted by tag so that a per-frame read is a binary search.
// An entry's items are shared between copies and copied on the first write, so
// `entryFor` hands out a copy without allocating.
#include <NSCam/MTypes.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace NSCam {

template <class T>
struct Type2Type {
    typedef T Type;
};

enum MetadataType : int {
    TYPE_UNKNOWN = -1,
    TYPE_MUINT8 = 0,
    TYPE_MINT32,
    TYPE_MINT64,
    TYPE_MFLOAT,
    TYPE_MDOUBLE,
    TYPE_MRational,
    TYPE_MRect,
    TYPE_MSize,
    TYPE_Memory,
};

const char* metadataTypeName(int type);

class IMetadata {
public:
    typedef MUINT32 Tag_t;

    // A byte blob item.
    class Memory {
    public:
        Memory() = default;
        size_t size() const { return mData.size(); }
        void resize(size_t n, MUINT8 fill = 0) { mData.resize(n, fill); }
        const MUINT8* array() const { return mData.data(); }
        MUINT8* editArray() { return mData.data(); }
        void append(const void* p, size_t n) {
            if (!p || n == 0) return;
            size_t old = mData.size();
            mData.resize(old + n);
            std::memcpy(mData.data() + old, p, n);
        }
        bool operator==(const Memory& o) const { return mData == o.mData; }

    private:
        std::vector<MUINT8> mData;
    };

    template <class T>
    struct TypeOf;

    class IEntry {
    public:
        explicit IEntry(Tag_t tag = static_cast<Tag_t>(-1)) : mTag(tag) {}

        Tag_t tag() const { return mTag; }
        int type() const { return mType; }
        bool isEmpty() const { return count() == 0; }
        size_t count() const {
            if (!mData) return mInlineCount;
            return mType == TYPE_Memory ? mData->mems.size() : mData->items.size();
        }

        template <class T>
        void push_back(const T& value, Type2Type<T> = Type2Type<T>());
        // Room for `n` scalar items, so that pushing them allocates once.
        void reserve(size_t n) {
            if (n > 1) editable().items.reserve(n);
        }
        // Reading past the items or with another type than the one stored logs
        // an error and gives a value-initialised item, never memory garbage.
        template <class T>
        T itemAt(size_t index, Type2Type<T> = Type2Type<T>()) const;
        template <class T>
        void replaceItemAt(size_t index, const T& value, Type2Type<T> = Type2Type<T>());
        void removeAt(size_t index);
        void clear();

    private:
        friend class IMetadata;
        union Scalar {
            MUINT8 u8;
            MINT32 i32;
            MINT64 i64;
            MFLOAT f;
            MDOUBLE d;
            MINT32 words[4];
        };
        static_assert(sizeof(Scalar) == 16, "scalar slot holds a rectangle");
        struct Storage {
            std::vector<Scalar> items;
            std::vector<Memory> mems;
        };

        Storage& editable();
        bool checkWrite(int type);
        bool checkRead(size_t index, int type) const;

        template <class T>
        static void toScalar(const T& v, Scalar& s);
        template <class T>
        static T fromScalar(const Scalar& s);

        Tag_t mTag;
        int mType = TYPE_UNKNOWN;
        // A single scalar item lives in the entry itself, so copying the
        // common one-item entry touches no shared state.
        MUINT32 mInlineCount = 0;
        Scalar mInline{};
        std::shared_ptr<Storage> mData;
    };

    IMetadata() = default;
    IMetadata(const IMetadata&) = default;
    IMetadata(IMetadata&&) noexcept = default;
    IMetadata& operator=(const IMetadata&) = default;
    IMetadata& operator=(IMetadata&&) noexcept = default;
    // Adds or replaces every entry of `other`.
    IMetadata& operator+=(const IMetadata& other);

    // An empty entry whose tag reads back as -1 when the tag is absent.
    IEntry entryFor(Tag_t tag) const;
    // Stores `entry` under `tag`, replacing any entry of that tag. Fails with
    // BAD_VALUE when the item type does not match the tag's type.
    MERROR update(Tag_t tag, const IEntry& entry);
    MERROR update(const IEntry& entry) { return update(entry.tag(), entry); }
    MERROR remove(Tag_t tag);
    IEntry entryAt(size_t index) const;
    size_t count() const { return mEntries.size(); }
    bool isEmpty() const { return mEntries.empty(); }
    void clear() { mEntries.clear(); }

private:
    std::vector<IEntry> mEntries;  // sorted by tag
};

template <>
struct IMetadata::TypeOf<MUINT8> {
    static constexpr int value = TYPE_MUINT8;
};
template <>
struct IMetadata::TypeOf<MINT32> {
    static constexpr int value = TYPE_MINT32;
};
template <>
struct IMetadata::TypeOf<MINT64> {
    static constexpr int value = TYPE_MINT64;
};
template <>
struct IMetadata::TypeOf<MFLOAT> {
    static constexpr int value = TYPE_MFLOAT;
};
template <>
struct IMetadata::TypeOf<MDOUBLE> {
    static constexpr int value = TYPE_MDOUBLE;
};
template <>
struct IMetadata::TypeOf<MRational> {
    static constexpr int value = TYPE_MRational;
};
template <>
struct IMetadata::TypeOf<MRect> {
    static constexpr int value = TYPE_MRect;
};
template <>
struct IMetadata::TypeOf<MSize> {
    static constexpr int value = TYPE_MSize;
};
template <>
struct IMetadata::TypeOf<IMetadata::Memory> {
    static constexpr int value = TYPE_Memory;
};

template <class T>
void IMetadata::IEntry::toScalar(const T& v, Scalar& s) {
    std::memset(&s, 0, sizeof(s));
    static_assert(sizeof(T) <= sizeof(Scalar), "item fits a slot");
    std::memcpy(&s, static_cast<const void*>(&v), sizeof(T));
}

template <class T>
T IMetadata::IEntry::fromScalar(const Scalar& s) {
    T v;
    std::memcpy(static_cast<void*>(&v), &s, sizeof(T));
    return v;
}

template <class T>
void IMetadata::IEntry::push_back(const T& value, Type2Type<T>) {
    constexpr int type = TypeOf<T>::value;
    if (!checkWrite(type)) return;
    if constexpr (type == TYPE_Memory) {
        editable().mems.push_back(value);
    } else {
        Scalar s;
        toScalar(value, s);
        if (!mData && mInlineCount == 0) {
            mInline = s;
            mInlineCount = 1;
        } else {
            editable().items.push_back(s);
        }
    }
}

template <class T>
T IMetadata::IEntry::itemAt(size_t index, Type2Type<T>) const {
    constexpr int type = TypeOf<T>::value;
    if (!checkRead(index, type)) return T();
    if constexpr (type == TYPE_Memory) {
        return mData->mems[index];
    } else {
        return fromScalar<T>(mData ? mData->items[index] : mInline);
    }
}

template <class T>
void IMetadata::IEntry::replaceItemAt(size_t index, const T& value, Type2Type<T>) {
    constexpr int type = TypeOf<T>::value;
    if (!checkRead(index, type)) return;
    if constexpr (type == TYPE_Memory) {
        editable().mems[index] = value;
    } else if (!mData) {
        toScalar(value, mInline);
    } else {
        toScalar(value, editable().items[index]);
    }
}

}  // namespace NSCam
