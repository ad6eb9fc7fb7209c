/*
 * Keeps a process-wide table of facts per sensor and gives each helper its own snapshot of one
 * entry. updateInfos() takes the snapshot, and until it succeeds the getters report failure or
 * zero. Later changes to the table reach a helper only through another updateInfos().
 */
#include <NSCam/HwInfoHelper.h>

#include "../testing/include/camhal_testing/HwInfo.h"

#include <atomic>
#include <mutex>
#include <new>

namespace {

struct Table {
    std::mutex lock;
    std::map<MINT32, camhal::SensorHwInfo> bySensor;
    std::atomic<long> updates{0};
};

Table& table() {
    static Table* t = new Table;  // outlives every static user
    return *t;
}

}  // namespace

namespace NSCamHW {

struct HwInfoHelper::Facts {
    camhal::SensorHwInfo info;
};

HwInfoHelper::HwInfoHelper(MINT32 openId) : mOpenId(openId), mFacts(nullptr) {}

HwInfoHelper::~HwInfoHelper() { delete mFacts; }

MBOOL HwInfoHelper::updateInfos() {
    // Counts attempts, including those that fail below.
    table().updates.fetch_add(1);
    // The old snapshot goes first, so a failed update leaves none instead of outdated facts.
    delete mFacts;
    mFacts = nullptr;
    std::lock_guard<std::mutex> g(table().lock);
    auto it = table().bySensor.find(mOpenId);
    if (it == table().bySensor.end() || !it->second.updateOk) return false;
    mFacts = new (std::nothrow) Facts{it->second};
    return mFacts != nullptr;
}

MBOOL HwInfoHelper::getSensorSize(MUINT32 sensorMode, NSCam::MSize& size) const {
    // Reset up front, so the caller's old value doesn't survive a failed lookup.
    size = NSCam::MSize();
    if (!mFacts) return false;
    auto it = mFacts->info.sizes.find(sensorMode);
    if (it == mFacts->info.sizes.end()) return false;
    size = it->second;
    return true;
}

MINT32 HwInfoHelper::get4CellSensorPattern() const { return mFacts ? mFacts->info.fourCellPattern : 0; }

}  // namespace NSCamHW

namespace camhal {

void setSensorHwInfo(MINT32 sensorId, const SensorHwInfo& info) {
    std::lock_guard<std::mutex> g(table().lock);
    table().bySensor[sensorId] = info;
}

void clearSensorHwInfo() {
    std::lock_guard<std::mutex> g(table().lock);
    table().bySensor.clear();
    table().updates = 0;
}

long hwInfoUpdates() { return table().updates.load(); }

}  // namespace camhal
