// Face results per sensor, newest last; the HAL's face node writes them and
// the providers read the latest one for their sensor.
#include <NSCam/FDContainer.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "../testing/include/camhal_testing/Services.h"

namespace NSCam {
namespace {

// A sensor's 17th entry pushes out the one with the smallest timestamp.
constexpr size_t kKeptPerSensor = 16;

struct Entry {
    MINT64 timestamp;
    MTKFDContainerInfo info;
};

// State shared by the reader and writer objects; its fields are touched only with `lock` held.
struct Store {
    std::mutex lock;
    std::map<MINT32, std::deque<Entry>> bySensor;
    // Copies handed out by queryLock and not yet given back.
    std::set<MTKFDContainerInfo*> held;
    // The first two count calls, even those that find or return nothing; badUnlocks counts
    // rejected pointers.
    long locks = 0, unlocks = 0, badUnlocks = 0;
    MINT64 lastStart = 0, lastEnd = 0;
};

// Holds the pointer, not the text, so the caller's string has to outlive later reads.
std::atomic<const char*> gLastUser{nullptr};

Store& store() {
    static Store* s = new Store;  // outlives every static user
    return *s;
}

class HostFDContainer : public IFDContainer {
public:
    explicit HostFDContainer(bool canWrite) : mCanWrite(canWrite) {}

    // With no entry for the sensor, returns false and leaves both outputs untouched.
    bool queryLatest(MINT32 sensorId, MTKFDContainerInfo& out, MINT64* timestamp) override {
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().bySensor.find(sensorId);
        if (it == store().bySensor.end() || it->second.empty()) return false;
        const Entry& e = it->second.back();
        out = e.info;
        if (timestamp) *timestamp = e.timestamp;
        return true;
    }

    std::vector<MTKFDContainerInfo*> queryLock(const MINT64& tsStart, const MINT64& tsEnd) override {
        std::lock_guard<std::mutex> g(store().lock);
        store().locks++;
        store().lastStart = tsStart;
        store().lastEnd = tsEnd;
        // These point into the deques, which stay unchanged because the lock is held until the
        // copies are made.
        std::vector<const Entry*> found;
        for (auto& kv : store().bySensor)
            for (auto& e : kv.second)
                if (e.timestamp >= tsStart && e.timestamp <= tsEnd) found.push_back(&e);
        // The scan above goes sensor by sensor, so results need merging by time. Stability keeps
        // the lower sensor id first on a tie: sensor 0 at 10 and 30 with sensor 1 at 20 and 30
        // gives 10, 20, 30 (sensor 0), 30 (sensor 1).
        std::stable_sort(found.begin(), found.end(),
                         [](const Entry* a, const Entry* b) { return a->timestamp < b->timestamp; });
        std::vector<MTKFDContainerInfo*> out;
        out.reserve(found.size());
        for (const Entry* e : found) {
            // A separate copy outlives a later add or clear; it must come back through
            // queryUnlock, which deletes it.
            auto* copy = new MTKFDContainerInfo(e->info);
            store().held.insert(copy);
            out.push_back(copy);
        }
        return out;
    }

    bool queryUnlock(const std::vector<MTKFDContainerInfo*>& data) override {
        std::lock_guard<std::mutex> g(store().lock);
        store().unlocks++;
        bool ok = true;
        for (MTKFDContainerInfo* p : data) {
            if (!p) continue;
            auto it = store().held.find(p);
            // A pointer not handed out, or already returned, is counted and never deleted, which
            // prevents a double delete; the rest of the list is still processed.
            if (it == store().held.end()) {
                store().badUnlocks++;
                ok = false;
                continue;
            }
            store().held.erase(it);
            delete p;
        }
        return ok;
    }

    bool add(MINT64 timestamp, const MTKFDContainerInfo& info) override {
        if (!mCanWrite) return false;
        std::lock_guard<std::mutex> g(store().lock);
        auto& q = store().bySensor[info.sensorId];
        // Kept in timestamp order so that the back is the latest.
        auto pos = q.end();
        while (pos != q.begin() && (pos - 1)->timestamp > timestamp) --pos;
        // The search stops at an equal timestamp, so a newcomer lands after its equals and
        // queryLatest prefers it. In a full queue, an entry older than all others is inserted and
        // dropped at once, yet add returns true.
        q.insert(pos, Entry{timestamp, info});
        while (q.size() > kKeptPerSensor) q.pop_front();
        return true;
    }

    // Copies still held by callers and the counters survive.
    void clear() override {
        if (!mCanWrite) return;
        std::lock_guard<std::mutex> g(store().lock);
        store().bySensor.clear();
    }

private:
    bool mCanWrite;
};

}  // namespace

// The write bit in `opt` picks the object; both work on the same store, so readers see what the
// writer adds.
android::sp<IFDContainer> IFDContainer::createInstance(const char* userId, eFDContainer_Opt opt) {
    gLastUser.store(userId);
    // One reader and one writer object serve every user, so that a per-frame
    // reader costs no allocation.
    static const auto* reader = new android::sp<IFDContainer>(std::make_shared<HostFDContainer>(false));
    static const auto* writer = new android::sp<IFDContainer>(std::make_shared<HostFDContainer>(true));
    return (opt & eFDContainer_Opt_Write) ? *writer : *reader;
}

}  // namespace NSCam

namespace camhal {

// Takes all values under one lock, so they belong to the same moment; the third is the number of
// copies still out.
FaceQueryCounts faceQueryCounts() {
    std::lock_guard<std::mutex> g(NSCam::store().lock);
    const auto& s = NSCam::store();
    return FaceQueryCounts{s.locks, s.unlocks, static_cast<long>(s.held.size()), s.badUnlocks, s.lastStart, s.lastEnd};
}

const char* lastFaceContainerUser() { return NSCam::gLastUser.load(); }

}  // namespace camhal
