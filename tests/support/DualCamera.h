#pragma once
// A host with dual-camera logical devices for the bokeh and depth providers:
// a back device (id 5) and a front device (id 6) with their static
// characteristics, the HAL's current logical device and image ratio, the
// algorithm stand-in reset, and image helpers.
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstring>
#include <functional>

#include "keloalgo/ChiKeloAlgoNode.h"
#include "keloalgo/keloalgointerfacefuncs.h"

namespace support {

constexpr MINT32 kDualBack = 5;
constexpr MINT32 kDualFront = 6;

inline CameraAlgoParams* libraryBlock(int index) {
    return keloalgointerfacefuncs::getInstance()->ops->get_algo_params(index);
}

inline NSCam::IMetadata dualStatic(MUINT8 facing, const char* type, const char* composition) {
    return camhal::MetaBuilder()
        .rect(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, NSCam::MRect(0, 0, 4000, 3000))
        .u8(MTK_SENSOR_INFO_FACING, facing)
        .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, type)
        .text(KELO_CAMERA_COMPOSITION, composition)
        .build();
}

// Fresh host state for one test: both devices registered, the back one current.
inline void resetDualCameraHost() {
    // The providers reach the tests only through the registry; naming a symbol
    // of the product keeps the linker from dropping the library.
    (void)ChiKeloAlgoNode::shotNodeCount();
    camhal::clearProperties();
    camhal::clearStaticMetadata();
    kelostandin::reset();
    kelostandin::resetBlocks();
    StereoSettingProvider::clearDepthmapInfo();
    StereoSettingProvider::__logicalDeviceID = kDualBack;
    StereoSettingProvider::__imageRatio = StereoHAL::eRatio_4_3;
    camhal::registerDeviceStaticMetadata(kDualBack, dualStatic(1, "wide", "back_dual"));
    camhal::registerDeviceStaticMetadata(kDualFront, dualStatic(0, "front", "front_dual"));
}

inline void clearDualCameraHost() {
    camhal::clearStaticMetadata();
    camhal::clearProperties();
    StereoSettingProvider::__logicalDeviceID = -1;
    kelostandin::reset();
}

inline void fillImage(camhal::HostImageBuffer& img, uint8_t v) {
    for (size_t p = 0; p < img.getPlaneCount(); ++p) std::memset(img.plane(p), v, img.getBufSizeInBytes(p));
}

inline bool samePixels(camhal::HostImageBuffer& a, camhal::HostImageBuffer& b) {
    if (a.getPlaneCount() != b.getPlaneCount()) return false;
    for (size_t p = 0; p < a.getPlaneCount(); ++p)
        if (a.getBufSizeInBytes(p) != b.getBufSizeInBytes(p) ||
            std::memcmp(a.plane(p), b.plane(p), a.getBufSizeInBytes(p)) != 0)
            return false;
    return true;
}

// Runs `body` in a fresh copy of the test binary (a function-static record
// is filled by the first instance of the process); the check passes when
// `body` returns 0 there. Nonzero values name the first failed condition.
#define DUAL_EXPECT_IN_FRESH_PROCESS(body)                                   \
    do {                                                                     \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                      \
        EXPECT_EXIT(std::exit((body)()), ::testing::ExitedWithCode(0), ""); \
    } while (0)

}  // namespace support
