/*
 * Holds the stereo settings as process-wide state that the setters fill and the getters read back.
 * The feature mode and the sensor pair are atomics, while the exclusive groups and the depth map
 * overrides are maps with a lock each. A sensor pair or group that was not set is reported as
 * absent, whereas depth map info is computed from ratio and scenario unless an override is stored.
 */
#include <NSCam/StereoSettingProvider.h>

#include <NSCam/ImageFormat.h>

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

// Returns false and leaves both arguments untouched until a pair has been set, so the initial 0
// and 2 are not handed out.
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
    // Raised last, so a reader that sees the flag from the first call also sees both indices
    // stored before it.
    gHasPair = true;
}

// Returns a copy made under the lock, so a later set or clear doesn't affect what the caller
// holds; an unknown device gives an empty map.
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

namespace {
std::mutex gDepthmapLock;
std::map<std::pair<int, int>, StereoHAL::DepthmapInfo>& depthmapOverrides() {
    static std::map<std::pair<int, int>, StereoHAL::DepthmapInfo> m;
    return m;
}
}  // namespace

// An override for exactly this ratio and scenario wins, and its format and size are returned
// unchanged.
StereoHAL::DepthmapInfo StereoSettingProvider::getDepthmapInfo(StereoHAL::STEREO_IMAGE_RATIO_T ratio,
                                                               StereoHAL::ENUM_STEREO_SCENARIO scenario) {
    {
        std::lock_guard<std::mutex> lock(gDepthmapLock);
        auto it = depthmapOverrides().find({ratio, scenario});
        if (it != depthmapOverrides().end()) return it->second;
    }
    // The width comes from the scenario and the height from the ratio: capture at 16:9 gives 480 *
    // 9 / 16 = 270, other scenarios 240 * 9 / 16 = 135. Ratios without a case of their own count
    // as 4:3, so capture gives 360.
    int w = scenario == StereoHAL::eSTEREO_SCENARIO_CAPTURE ? 480 : 240;
    int h = 0;
    switch (ratio) {
        case StereoHAL::eRatio_16_9: h = w * 9 / 16; break;
        case StereoHAL::eRatio_1_1: h = w; break;
        default: h = w * 3 / 4; break;
    }
    return StereoHAL::DepthmapInfo{NSCam::eImgFmt_Y8, NSCam::MSize(w, h)};
}

void StereoSettingProvider::setDepthmapInfo(StereoHAL::STEREO_IMAGE_RATIO_T ratio,
                                            StereoHAL::ENUM_STEREO_SCENARIO scenario,
                                            StereoHAL::DepthmapInfo info) {
    std::lock_guard<std::mutex> lock(gDepthmapLock);
    depthmapOverrides()[{ratio, scenario}] = info;
}

void StereoSettingProvider::clearDepthmapInfo() {
    std::lock_guard<std::mutex> lock(gDepthmapLock);
    depthmapOverrides().clear();
}
