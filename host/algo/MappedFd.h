#pragma once
// Maps the first `length` bytes of an image descriptor, as the real library
// reaches the pixels of the records it is given (internal).
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace kelostandin {
namespace detail {

class MappedFd {
public:
    // Fails (valid() false) for a descriptor below 1, a zero length or a
    // buffer shorter than `length`. With mapping reuse on (setMappingReuse),
    // a small buffer's file mapped before is not mapped again.
    MappedFd(int fd, size_t length);
    ~MappedFd();
    MappedFd(const MappedFd&) = delete;
    MappedFd& operator=(const MappedFd&) = delete;

    bool valid() const { return mBase != nullptr; }
    uint8_t* data() const { return mBase; }
    size_t length() const { return mLength; }

private:
    uint8_t* mBase = nullptr;
    size_t mLength = 0;
    bool mOwned = false;  // unmapped by this object
    int mSlot = -1;       // a kept mapping in use (see MappedFd.cpp)
};

}  // namespace detail
}  // namespace kelostandin
