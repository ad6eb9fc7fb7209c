#pragma once
// The multi-camera master record the zoom preview publishes per frame for the
// HAL's other components (sensor control, capture).
#include <NSCam/MTypes.h>

#include <cstddef>

namespace NSCam {
namespace v3 {

struct Customer_FOVA_Streaming_Data {
    MINT32 satRecommendMasterCamera = 0;
    MINT32 satCurrentMasterCameraId = 0;
    MUINT8 mReserved_8[24] = {};
    MINT32 mReserved_32 = 0;
    MINT32 satShiftX = 0;
    MINT32 satShiftY = 0;
    MINT32 mReserved_44 = 0;
};
static_assert(sizeof(Customer_FOVA_Streaming_Data) == 48, "48-byte record");
static_assert(offsetof(Customer_FOVA_Streaming_Data, satCurrentMasterCameraId) == 4, "");
static_assert(offsetof(Customer_FOVA_Streaming_Data, satShiftX) == 36, "");
static_assert(offsetof(Customer_FOVA_Streaming_Data, satShiftY) == 40, "");

}  // namespace v3
}  // namespace NSCam
