#pragma once
// Maps the first `length` bytes of an image descriptor, as the real library
// reaches the pixels of the records it is given (internal).
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

namespace kelostandin {
namespace detail {

class MappedFd {
public:
    // Fails (valid() false) for a descriptor below 1, a zero length or a
    // buffer shorter than `length`.
    MappedFd(int fd, size_t length) {
        struct stat st;
        if (fd < 1 || length == 0 || fstat(fd, &st) != 0 || st.st_size < 0 ||
            static_cast<size_t>(st.st_size) < length)
            return;
        void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) return;
        mBase = static_cast<uint8_t*>(p);
        mLength = length;
    }
    ~MappedFd() {
        if (mBase) munmap(mBase, mLength);
    }
    MappedFd(const MappedFd&) = delete;
    MappedFd& operator=(const MappedFd&) = delete;

    bool valid() const { return mBase != nullptr; }
    uint8_t* data() const { return mBase; }
    size_t length() const { return mLength; }

private:
    uint8_t* mBase = nullptr;
    size_t mLength = 0;
};

}  // namespace detail
}  // namespace kelostandin
