#pragma once
// The HAL's stereo settings: the current logical (multi-camera) device, its
// feature mode and sensors. Host values are set through the setters marked
// "host control", which the product never calls.
#include <NSCam/MTypes.h>

#include <map>
#include <unordered_map>
#include <vector>

namespace StereoHAL {
enum STEREO_IMAGE_RATIO_T : int {
    eRatio_Unknown = 0,
    eRatio_16_9 = 1,
    eRatio_4_3 = 2,
    eRatio_1_1 = 3,
};
enum ENUM_STEREO_SCENARIO : int {
    eSTEREO_SCENARIO_UNKNOWN = 0,
    eSTEREO_SCENARIO_PREVIEW = 1,
    eSTEREO_SCENARIO_RECORD = 2,
    eSTEREO_SCENARIO_CAPTURE = 3,
};

// What the HAL allocates for a depth map: its image format and size.
struct DepthmapInfo {
    MINT32 format;
    NSCam::MSize size;
};
}  // namespace StereoHAL

class StereoSettingProvider {
public:
    // The logical device the HAL configured last, -1 before any.
    static MINT32 __logicalDeviceID;
    static StereoHAL::STEREO_IMAGE_RATIO_T __imageRatio;

    static MINT32 getLogicalDeviceID() { return __logicalDeviceID; }
    // Feature mode bits of the current logical device.
    static MUINT32 getStereoFeatureMode();
    // Sensor indexes of main1 and main2 of the current logical device; false when
    // the device has no such pair.
    static bool getStereoSensorIndex(MINT32& main1Idx, MINT32& main2Idx);
    // Sensor id to exclusive group of the sensors of a logical device: sensors
    // of one group cannot stream at the same time. Empty for an unknown device.
    static std::unordered_map<MUINT32, MINT32> getExclusiveGroup(MINT32 logicalDeviceId);
    // Format and size of the depth map for an image ratio and a stereo
    // scenario. Host default: Y8, 480 wide for capture (240 otherwise), the
    // height following the ratio (16:9, 4:3, 1:1; unknown counts as 4:3).
    static StereoHAL::DepthmapInfo getDepthmapInfo(StereoHAL::STEREO_IMAGE_RATIO_T ratio,
                                                   StereoHAL::ENUM_STEREO_SCENARIO scenario);

    // host control
    static void setStereoFeatureMode(MUINT32 mode);
    static void setStereoSensorIndex(MINT32 main1Idx, MINT32 main2Idx);
    static void setExclusiveGroup(MINT32 logicalDeviceId, std::unordered_map<MUINT32, MINT32> groups);
    static void clearExclusiveGroups();
    // Replaces the answer of getDepthmapInfo for one ratio and scenario.
    static void setDepthmapInfo(StereoHAL::STEREO_IMAGE_RATIO_T ratio, StereoHAL::ENUM_STEREO_SCENARIO scenario,
                                StereoHAL::DepthmapInfo info);
    static void clearDepthmapInfo();
};
