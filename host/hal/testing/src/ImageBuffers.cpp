#include <camhal_testing/AddressSanitizer.h>
#include <camhal_testing/DumpRoot.h>
#include <camhal_testing/ImageBuffers.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace camhal {
namespace {
std::atomic<long> gLive{0};

struct KeptMemory {
    int fd;
    uint8_t* base;
    size_t bytes;
};

struct MemoryCache {
    std::mutex lock;
    bool on = false;
    // Oldest first; its room is reserved when reuse is turned on, so that
    // keeping and taking allocate nothing.
    std::vector<KeptMemory> kept;
};

MemoryCache& memoryCache() {
    static MemoryCache* c = new MemoryCache;  // outlives every static image
    return *c;
}

// The most recently freed memories are never handed out again (a late write
// through a stale pointer is caught instead of landing in a new image).
constexpr size_t kQuarantined = 8;
constexpr size_t kMaxKept = 64;

// Kept memory is out of bounds until it is handed out again. Under the
// address sanitizer its shadow says so: every checked access is reported, and
// keeping or taking costs no system call (two per image were a tenth of a
// preview fuzz input). Otherwise its pages are protected.
bool guard(const KeptMemory& m) {
#ifdef CAMHAL_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(m.base, m.bytes);
    return true;
#else
    return mprotect(m.base, m.bytes, PROT_NONE) == 0;
#endif
}

bool unguard(const KeptMemory& m) {
#ifdef CAMHAL_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(m.base, m.bytes);
    return true;
#else
    return mprotect(m.base, m.bytes, PROT_READ | PROT_WRITE) == 0;
#endif
}

void release(const KeptMemory& m) {
    // The shadow outlives the mapping: whatever is mapped there next is not
    // out of bounds.
    unguard(m);
    munmap(m.base, m.bytes);
    close(m.fd);
}

bool takeKept(size_t bytes, KeptMemory& out) {
    MemoryCache& c = memoryCache();
    std::lock_guard<std::mutex> g(c.lock);
    if (!c.on || c.kept.size() <= kQuarantined) return false;
    const size_t usable = c.kept.size() - kQuarantined;
    for (size_t i = 0; i < usable; ++i)
        if (c.kept[i].bytes == bytes) {
            out = c.kept[i];
            c.kept.erase(c.kept.begin() + static_cast<std::ptrdiff_t>(i));
            if (unguard(out)) return true;
            release(out);
            return false;
        }
    return false;
}

bool keep(const KeptMemory& m) {
    MemoryCache& c = memoryCache();
    std::lock_guard<std::mutex> g(c.lock);
    if (!c.on || !guard(m)) return false;
    c.kept.push_back(m);
    if (c.kept.size() > kMaxKept) {
        release(c.kept.front());
        c.kept.erase(c.kept.begin());
    }
    return true;
}
}  // namespace

void setImageMemoryReuse(bool on) {
    MemoryCache& c = memoryCache();
    std::lock_guard<std::mutex> g(c.lock);
    c.on = on;
    if (on) {
        c.kept.reserve(kMaxKept + 1);
        return;
    }
    for (const KeptMemory& m : c.kept) release(m);
    c.kept.clear();
}

long liveImageBuffers() { return gLive.load(); }

std::shared_ptr<HostImageBuffer> HostImageBuffer::create(const ImageLayout& l) {
    using namespace NSCam::Utils::Format;
    size_t planes = queryPlaneCount(l.format);
    if (planes == 0 || l.size.w <= 0 || l.size.h <= 0) return nullptr;
    std::shared_ptr<HostImageBuffer> b(new HostImageBuffer());
    b->mFormat = l.format;
    b->mSize = l.size;
    size_t minStride0 = queryPlaneStrideInBytes(l.format, 0, l.size.w);
    size_t stride0 = l.stride0 ? std::max(l.stride0, minStride0) : minStride0;
    size_t scan0 = l.scanlines0 ? std::max<size_t>(l.scanlines0, l.size.h) : l.size.h;
    size_t offset = 0;
    for (size_t p = 0; p < planes; ++p) {
        Plane pl;
        // Later planes keep the first plane's padding in proportion.
        size_t minStride = queryPlaneStrideInBytes(l.format, p, l.size.w);
        pl.stride = p == 0 ? stride0 : (minStride0 ? stride0 * minStride / minStride0 : minStride);
        pl.scanlines = p == 0 ? scan0 : queryPlaneHeightInPixels(l.format, p, scan0);
        pl.size = pl.stride * pl.scanlines;
        pl.offset = offset;
        offset += pl.size;
        b->mPlanes.push_back(pl);
    }
    b->mTotal = offset;
    KeptMemory kept{};
    if (takeKept(offset, kept)) {
        // A new image reads as zeros, as a new shared-memory file does.
        std::memset(kept.base, 0, offset);
        b->mFd = kept.fd;
        b->mBase = kept.base;
        gLive.fetch_add(1);
        return b;
    }
    b->mFd = static_cast<int>(memfd_create("camhal-image", MFD_CLOEXEC));
    if (b->mFd < 0 || ftruncate(b->mFd, static_cast<off_t>(offset)) != 0) return nullptr;
    void* base = mmap(nullptr, offset, PROT_READ | PROT_WRITE, MAP_SHARED, b->mFd, 0);
    if (base == MAP_FAILED) return nullptr;
    b->mBase = static_cast<uint8_t*>(base);
    gLive.fetch_add(1);
    return b;
}

HostImageBuffer::~HostImageBuffer() {
    if (mBase) {
        gLive.fetch_sub(1);
        if (mFd >= 0 && keep(KeptMemory{mFd, mBase, mTotal})) return;
        munmap(mBase, mTotal);
    }
    if (mFd >= 0) close(mFd);
}

MUINTPTR HostImageBuffer::getBufVA(size_t p) const {
    // nullVA hides just the address; stride, size and descriptor are still reported.
    if (p >= mPlanes.size() || mPlanes[p].nullVA || !mBase) return 0;
    return reinterpret_cast<MUINTPTR>(mBase + mPlanes[p].offset);
}
size_t HostImageBuffer::getBufStridesInBytes(size_t p) const { return p < mPlanes.size() ? mPlanes[p].stride : 0; }
size_t HostImageBuffer::getBufScanlines(size_t p) const { return p < mPlanes.size() ? mPlanes[p].scanlines : 0; }
size_t HostImageBuffer::getBufSizeInBytes(size_t p) const { return p < mPlanes.size() ? mPlanes[p].size : 0; }
size_t HostImageBuffer::getBufOffsetInBytes(size_t p) const { return p < mPlanes.size() ? mPlanes[p].offset : 0; }
// The planes share one descriptor and differ by offset. The buffer closes it, so callers must not.
MINT HostImageBuffer::getFD(size_t p) const { return p < mPlanes.size() ? mFd : -1; }

void HostImageBuffer::setPlaneAddressNull(size_t p, bool null) {
    if (p < mPlanes.size()) mPlanes[p].nullVA = null;
}

// Writes the visible rows without stride or scanline padding, plane after plane, and stops at the
// first short write.
bool HostImageBuffer::saveToFile(const char* path) const {
    if (!path) return false;
    FILE* f = std::fopen(mapDumpPath(path).c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (size_t p = 0; p < mPlanes.size() && ok; ++p) {
        size_t rowBytes = NSCam::Utils::Format::queryPlaneStrideInBytes(mFormat, p, mSize.w);
        size_t rows = NSCam::Utils::Format::queryPlaneHeightInPixels(mFormat, p, mSize.h);
        const uint8_t* base = mBase + mPlanes[p].offset;
        for (size_t r = 0; r < rows && ok; ++r)
            ok = std::fwrite(base + r * mPlanes[p].stride, 1, rowBytes, f) == rowBytes;
    }
    // fclose comes first so that the file is closed even after a failed write, and its result
    // counts because buffered data may fail only at this flush.
    return std::fclose(f) == 0 && ok;
}

std::shared_ptr<HostImageBuffer> allocImage(int format, NSCam::MSize size, size_t stride0,
                                            size_t scanlines0) {
    ImageLayout l;
    l.format = format;
    l.size = size;
    l.stride0 = stride0;
    l.scanlines0 = scanlines0;
    return HostImageBuffer::create(l);
}

}  // namespace camhal
