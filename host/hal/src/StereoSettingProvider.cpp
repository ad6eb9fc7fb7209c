#include <NSCam/StereoSettingProvider.h>

#include <atomic>
#include <mutex>

MINT32 StereoSettingProvider::__logicalDeviceID = -1;
StereoHAL::STEREO_IMAGE_RATIO_T StereoSettingProvider::__imageRatio = StereoHAL::eRatio_4_3;

namespace {
std::atomic<MUINT32> gFeatureMode{0};
std::atomic<MINT32> gMain1{0}, gMain2{2};
std::atomic<bool> gHasPair{false};

std::mutex gGroupLock;
std::map<MINT32, std::unordered_map<MUINT32, MINT32>>& exclusiveGroups() {
    static std::map<MINT32, std::unordered_map<MUINT32, MINT32>> groups;
    return groups;
}
}  // namespace

MUINT32 StereoSettingProvider::getStereoFeatureMode() { return gFeatureMode.load(); }

bool StereoSettingProvider::getStereoSensorIndex(MINT32& main1Idx, MINT32& main2Idx) {
    if (!gHasPair.load()) return false;
    main1Idx = gMain1.load();
    main2Idx = gMain2.load();
    return true;
}

void StereoSettingProvider::setStereoFeatureMode(MUINT32 mode) { gFeatureMode = mode; }

void StereoSettingProvider::setStereoSensorIndex(MINT32 main1Idx, MINT32 main2Idx) {
    gMain1 = main1Idx;
    gMain2 = main2Idx;
    gHasPair = true;
}

std::unordered_map<MUINT32, MINT32> StereoSettingProvider::getExclusiveGroup(MINT32 logicalDeviceId) {
    std::lock_guard<std::mutex> lock(gGroupLock);
    auto it = exclusiveGroups().find(logicalDeviceId);
    if (it == exclusiveGroups().end()) return {};
    return it->second;
}

void StereoSettingProvider::setExclusiveGroup(MINT32 logicalDeviceId, std::unordered_map<MUINT32, MINT32> groups) {
    std::lock_guard<std::mutex> lock(gGroupLock);
    exclusiveGroups()[logicalDeviceId] = std::move(groups);
}

void StereoSettingProvider::clearExclusiveGroups() {
    std::lock_guard<std::mutex> lock(gGroupLock);
    exclusiveGroups().clear();
}
