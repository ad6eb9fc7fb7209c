#include <NSCam/StereoSettingProvider.h>

#include <atomic>

MINT32 StereoSettingProvider::__logicalDeviceID = -1;
StereoHAL::STEREO_IMAGE_RATIO_T StereoSettingProvider::__imageRatio = StereoHAL::eRatio_4_3;

namespace {
std::atomic<MUINT32> gFeatureMode{0};
std::atomic<MINT32> gMain1{0}, gMain2{2};
std::atomic<bool> gHasPair{false};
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
