#pragma once
// Android's strong pointer, as far as the platform's callers use it. The host
// keeps the count in a shared_ptr.
#include <cstddef>
#include <memory>
#include <utility>

namespace android {

template <class T>
class sp {
public:
    sp() = default;
    sp(std::nullptr_t) {}
    // Takes ownership of a new object.
    explicit sp(T* p) : mPtr(p) {}
    sp(std::shared_ptr<T> p) : mPtr(std::move(p)) {}
    template <class U>
    sp(const sp<U>& o) : mPtr(o.shared()) {}

    template <class... Args>
    static sp<T> make(Args&&... args) {
        return sp<T>(std::make_shared<T>(std::forward<Args>(args)...));
    }

    T* get() const { return mPtr.get(); }
    T* operator->() const { return mPtr.get(); }
    T& operator*() const { return *mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }
    void clear() { mPtr.reset(); }
    const std::shared_ptr<T>& shared() const { return mPtr; }

    bool operator==(const sp& o) const { return mPtr == o.mPtr; }
    bool operator!=(const sp& o) const { return mPtr != o.mPtr; }
    bool operator==(std::nullptr_t) const { return !mPtr; }
    bool operator!=(std::nullptr_t) const { return mPtr != nullptr; }

private:
    std::shared_ptr<T> mPtr;
};

}  // namespace android
