/*
 * Keeps two process-wide maps of metadata providers, one by sensor id and one by device id, behind
 * a single lock. The maps are independent: a provider added under one kind of id isn't found by
 * the other. Lookups hand out strong pointers, so a provider already fetched outlives its removal
 * from the maps.
 */
#include <NSCam/NSMetadataProviderManager.h>

#include <map>
#include <memory>
#include <mutex>

namespace NSCam {
namespace {

class HostMetadataProvider : public IMetadataProvider {
public:
    HostMetadataProvider(MINT32 id, const IMetadata& meta) : mId(id), mMeta(meta) {}
    MINT32 getOpenId() const override { return mId; }
    // The reference points into this object, so callers must keep the provider alive while they
    // use it.
    const IMetadata& getMtkStaticCharacteristics() const override { return mMeta; }

private:
    MINT32 mId;
    IMetadata mMeta;
};

struct Tables {
    std::mutex lock;
    std::map<MINT32, android::sp<IMetadataProvider>> bySensor;
    std::map<MINT32, android::sp<IMetadataProvider>> byDevice;
};

Tables& tables() {
    static Tables* t = new Tables;  // outlives every static user
    return *t;
}

// Needs the lock held. Uses find() because indexing the map would insert an empty entry for each
// unknown id.
android::sp<IMetadataProvider> find(std::map<MINT32, android::sp<IMetadataProvider>>& m, MINT32 id) {
    auto it = m.find(id);
    return it == m.end() ? android::sp<IMetadataProvider>() : it->second;
}

// Needs the lock held. A null provider removes the id, so the maps never store a null.
void put(std::map<MINT32, android::sp<IMetadataProvider>>& m, MINT32 id, const android::sp<IMetadataProvider>& p) {
    if (p == nullptr)
        m.erase(id);
    else
        m[id] = p;
}

}  // namespace

// Copies the metadata and registers nothing; the result can be looked up only after add() or
// addByDeviceId().
android::sp<IMetadataProvider> IMetadataProvider::create(MINT32 id, const IMetadata& staticMeta) {
    return android::sp<IMetadataProvider>(std::make_shared<HostMetadataProvider>(id, staticMeta));
}

android::sp<IMetadataProvider> NSMetadataProviderManager::valueFor(MINT32 sensorId) {
    std::lock_guard<std::mutex> g(tables().lock);
    return find(tables().bySensor, sensorId);
}

android::sp<IMetadataProvider> NSMetadataProviderManager::valueForByDeviceId(MINT32 deviceId) {
    std::lock_guard<std::mutex> g(tables().lock);
    return find(tables().byDevice, deviceId);
}

void NSMetadataProviderManager::add(MINT32 sensorId, const android::sp<IMetadataProvider>& provider) {
    std::lock_guard<std::mutex> g(tables().lock);
    put(tables().bySensor, sensorId, provider);
}

void NSMetadataProviderManager::addByDeviceId(MINT32 deviceId, const android::sp<IMetadataProvider>& provider) {
    std::lock_guard<std::mutex> g(tables().lock);
    put(tables().byDevice, deviceId, provider);
}

void NSMetadataProviderManager::clear() {
    std::lock_guard<std::mutex> g(tables().lock);
    tables().bySensor.clear();
    tables().byDevice.clear();
}

}  // namespace NSCam
