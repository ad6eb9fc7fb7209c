// Face results per sensor, newest last; the HAL's face node writes them and
// the providers read the latest one for their sensor.
#include <NSCam/FDContainer.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace NSCam {
namespace {

constexpr size_t kKeptPerSensor = 16;

struct Entry {
    MINT64 timestamp;
    MTKFDContainerInfo info;
};

struct Store {
    std::mutex lock;
    std::map<MINT32, std::deque<Entry>> bySensor;
};

Store& store() {
    static Store* s = new Store;  // outlives every static user
    return *s;
}

class HostFDContainer : public IFDContainer {
public:
    explicit HostFDContainer(bool canWrite) : mCanWrite(canWrite) {}

    bool queryLatest(MINT32 sensorId, MTKFDContainerInfo& out, MINT64* timestamp) override {
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().bySensor.find(sensorId);
        if (it == store().bySensor.end() || it->second.empty()) return false;
        const Entry& e = it->second.back();
        out = e.info;
        if (timestamp) *timestamp = e.timestamp;
        return true;
    }

    bool add(MINT64 timestamp, const MTKFDContainerInfo& info) override {
        if (!mCanWrite) return false;
        std::lock_guard<std::mutex> g(store().lock);
        auto& q = store().bySensor[info.sensorId];
        // Kept in timestamp order so that the back is the latest.
        auto pos = q.end();
        while (pos != q.begin() && (pos - 1)->timestamp > timestamp) --pos;
        q.insert(pos, Entry{timestamp, info});
        while (q.size() > kKeptPerSensor) q.pop_front();
        return true;
    }

    void clear() override {
        if (!mCanWrite) return;
        std::lock_guard<std::mutex> g(store().lock);
        store().bySensor.clear();
    }

private:
    bool mCanWrite;
};

}  // namespace

android::sp<IFDContainer> IFDContainer::createInstance(const char* userId, eFDContainer_Opt opt) {
    (void)userId;
    // One reader and one writer object serve every user, so that a per-frame
    // reader costs no allocation.
    static const auto* reader = new android::sp<IFDContainer>(std::make_shared<HostFDContainer>(false));
    static const auto* writer = new android::sp<IFDContainer>(std::make_shared<HostFDContainer>(true));
    return (opt & eFDContainer_Opt_Write) ? *writer : *reader;
}

}  // namespace NSCam
