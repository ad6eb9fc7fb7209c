// Generic containers by key and type: a fixed ring of records per container,
// so that appending costs no allocation once the capacity is set.
#include <NSCam/IGenericContainer.h>
#include <android/log.h>

#include <map>
#include <mutex>
#include <utility>

namespace NSCam {
namespace {

class HostGenericContainer : public IGenericContainer {
public:
    // Resizes the ring and replays the newest records that still fit: with A, B, C held, a
    // capacity of 2 leaves B and C. A capacity of 0 drops everything and makes push() refuse.
    void setCapacity(size_t capacity) override {
        std::lock_guard<std::mutex> g(mLock);
        std::vector<Data> keep = ordered();
        if (keep.size() > capacity) keep.erase(keep.begin(), keep.end() - static_cast<std::ptrdiff_t>(capacity));
        mRing.assign(capacity, Data());
        // Both must be zero before the replay, as pushLocked() works out its slot from them.
        mHead = 0;
        mSize = 0;
        for (const Data& d : keep) pushLocked(d);
    }
    size_t capacity() const override {
        std::lock_guard<std::mutex> g(mLock);
        return mRing.size();
    }
    size_t size() const override {
        std::lock_guard<std::mutex> g(mLock);
        return mSize;
    }
    bool push(const Data& data) override {
        std::lock_guard<std::mutex> g(mLock);
        // Without a slot, pushLocked() would take a remainder by zero.
        if (mRing.empty()) return false;
        pushLocked(data);
        return true;
    }
    std::vector<Data> query() const override {
        std::lock_guard<std::mutex> g(mLock);
        return ordered();
    }

private:
    // Needs mLock held and a ring that isn't empty. In a full ring of 3 with mHead at 1, the new
    // record overwrites slot 1 and mHead moves to 2, now the oldest.
    void pushLocked(const Data& d) {
        size_t cap = mRing.size();
        if (mSize < cap) {
            mRing[(mHead + mSize) % cap] = d;
            ++mSize;
        } else {
            mRing[mHead] = d;  // the oldest goes
            mHead = (mHead + 1) % cap;
        }
    }
    // Copies the records out oldest first; the caller holds mLock. An empty ring skips the loop
    // and so its remainder.
    std::vector<Data> ordered() const {
        std::vector<Data> v;
        v.reserve(mSize);
        for (size_t i = 0; i < mSize; ++i) v.push_back(mRing[(mHead + i) % mRing.size()]);
        return v;
    }

    mutable std::mutex mLock;
    std::vector<Data> mRing;
    // Slot of the oldest record.
    size_t mHead = 0;
    size_t mSize = 0;
};

struct Registry {
    std::mutex lock;
    std::map<std::pair<MINT64, MINT32>, std::shared_ptr<IGenericContainer>> byKey;
};

Registry& registry() {
    static Registry* r = new Registry;  // outlives every static user
    return *r;
}

// Readers and writers get the same object for a key and type, whichever asks first. A new
// container has capacity 0, so it takes no records until setCapacity() is called.
std::shared_ptr<IGenericContainer> findOrCreate(const char* userName, MINT64 key, MINT32 type) {
    (void)userName;
    std::lock_guard<std::mutex> g(registry().lock);
    auto& slot = registry().byKey[std::make_pair(key, type)];
    if (!slot) slot = std::make_shared<HostGenericContainer>();
    return slot;
}

}  // namespace

std::shared_ptr<IGenericContainer> IGenericContainerManager::getWriter(const char* userName, MINT64 key,
                                                                       MINT32 type) {
    return findOrCreate(userName, key, type);
}

std::shared_ptr<IGenericContainer> IGenericContainerManager::getReader(const char* userName, MINT64 key,
                                                                       MINT32 type) {
    return findOrCreate(userName, key, type);
}

}  // namespace NSCam

namespace camhal {
// Host control: forgets every container.
void clearGenericContainers() {
    // Drops only the registry's references: holders keep their old container, while the next
    // lookup creates a separate one.
    std::lock_guard<std::mutex> g(NSCam::registry().lock);
    NSCam::registry().byKey.clear();
}
}  // namespace camhal
