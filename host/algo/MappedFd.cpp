#include "MappedFd.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <mutex>

#include "kelo_standin/AlgoRecorder.h"

namespace kelostandin {
namespace detail {
namespace {

// Fuzz runs make thousands of small images a second, each call mapping every
// record afresh; the kernel's share of that outweighs the work. With reuse
// on, a small file's whole mapping is kept in a slot for later calls. A file
// is known by device and inode (a descriptor number is reused for other
// files) and by its size (a file mapped at another size is another mapping:
// reading past a shrunk file's end would fault). A kept mapping holds its
// file alive, so slots are few and take small files only. The slots are a
// fixed table: keeping and reusing allocate nothing, so a run's allocations
// and frees stay paired (a leak checker counts them).
constexpr int kSlots = 64;
constexpr size_t kMaxBytes = size_t(16) << 20;
constexpr size_t kMaxFile = size_t(1) << 20;

struct Slot {
    bool mapped = false;
    dev_t dev = 0;
    ino_t ino = 0;
    size_t size = 0;
    uint8_t* base = nullptr;
    int users = 0;
    unsigned long lastUse = 0;
};

struct Cache {
    std::mutex lock;
    bool on = false;
    size_t bytes = 0;
    unsigned long tick = 0;
    Slot slots[kSlots];

    void drop(Slot& s) {
        munmap(s.base, s.size);
        bytes -= s.size;
        s = Slot();
    }
    // The least recently used idle slot, or -1.
    int idlest() const {
        int best = -1;
        for (int i = 0; i < kSlots; ++i)
            if (slots[i].mapped && slots[i].users == 0 && (best < 0 || slots[i].lastUse < slots[best].lastUse))
                best = i;
        return best;
    }
};

Cache& cache() {
    static Cache* c = new Cache();  // outlives every static destructor that may still map
    return *c;
}

// A slot holding the file's mapping (made when missing), its user count
// raised; -1 when reuse is off or no slot is to be had.
int take(int fd, const struct stat& st) {
    Cache& c = cache();
    const size_t size = static_cast<size_t>(st.st_size);
    std::lock_guard<std::mutex> g(c.lock);
    if (!c.on || size > kMaxFile) return -1;
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = c.slots[i];
        if (s.mapped && s.dev == st.st_dev && s.ino == st.st_ino && s.size == size) {
            ++s.users;
            s.lastUse = ++c.tick;
            return i;
        }
    }
    int free = -1;
    for (int i = 0; i < kSlots && free < 0; ++i)
        if (!c.slots[i].mapped) free = i;
    while (free < 0 || c.bytes + size > kMaxBytes) {
        const int victim = c.idlest();
        if (victim < 0) return -1;
        c.drop(c.slots[victim]);
        if (free < 0) free = victim;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return -1;
    Slot& s = c.slots[free];
    s.mapped = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = size;
    s.base = static_cast<uint8_t*>(p);
    s.users = 1;
    s.lastUse = ++c.tick;
    c.bytes += size;
    return free;
}

}  // namespace

MappedFd::MappedFd(int fd, size_t length) {
    struct stat st;
    if (fd < 1 || length == 0 || fstat(fd, &st) != 0 || st.st_size < 0 ||
        static_cast<size_t>(st.st_size) < length)
        return;
    mSlot = take(fd, st);
    if (mSlot >= 0) {
        Cache& c = cache();
        std::lock_guard<std::mutex> g(c.lock);
        mBase = c.slots[mSlot].base;
        mLength = length;
        return;
    }
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return;
    mBase = static_cast<uint8_t*>(p);
    mLength = length;
    mOwned = true;
}

MappedFd::~MappedFd() {
    if (mOwned) munmap(mBase, mLength);
    if (mSlot < 0) return;
    Cache& c = cache();
    std::lock_guard<std::mutex> g(c.lock);
    Slot& s = c.slots[mSlot];
    --s.users;
    if (!c.on && s.users == 0) c.drop(s);
}

}  // namespace detail

void setMappingReuse(bool on) {
    detail::Cache& c = detail::cache();
    std::lock_guard<std::mutex> g(c.lock);
    c.on = on;
    if (on) return;
    // Mappings still in use go when their last user lets go.
    for (detail::Slot& s : c.slots)
        if (s.mapped && s.users == 0) c.drop(s);
}

}  // namespace kelostandin
