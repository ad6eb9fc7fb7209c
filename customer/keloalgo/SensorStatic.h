#pragma once
// The static characteristics every capture provider reads about the sensor
// (or logical device) it captures with, read once here; each provider logs
// what it found with its own texts.
//
// readSensorStatic(sensorId) / readDeviceStatic(deviceId) look the static
// metadata up through NSMetadataProviderManager (valueFor / valueForByDeviceId)
// and read, each with a found flag (false: the field keeps its default):
//   facing        MTK_SENSOR_INFO_FACING (uint8)                 default 0
//   type          COM_KELO_CHI_OVERRIDE_CAMERATYPE (uint8 list): the first at
//                 most 16 items, one character each, into 16 zeroed bytes
//                 (not terminated when all 16 are used); typeCount = the
//                 entry's item count                             default empty
//   composition   KELO_CAMERA_COMPOSITION (uint8 list): likewise, at most 65
//                 items into 65 zeroed bytes                     default empty
//   activeArray   MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION (MRect)    default 0s
//   colorFilter   MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT (uint8) default 0
// `hasProvider` is false when the manager has no metadata for the id; every
// other flag is then false too.
//
// The texts are fixed-length byte fields: print them with "%.*s" and
// kCameraTypeLen / kCameraCompositionLen, never as C strings.
#include <NSCam/MTypes.h>

namespace kelo {

enum : int { kCameraTypeLen = 16, kCameraCompositionLen = 65 };

struct SensorStatic {
    bool hasProvider = false;
    bool hasFacing = false;
    MUINT8 facing = 0;
    bool hasType = false;
    char type[kCameraTypeLen] = {};
    int typeCount = 0;
    bool hasComposition = false;
    char composition[kCameraCompositionLen] = {};
    int compositionCount = 0;
    bool hasActiveArray = false;
    NSCam::MRect activeArray;
    bool hasColorFilter = false;
    MUINT8 colorFilter = 0;
};

SensorStatic readSensorStatic(MINT32 sensorId);
SensorStatic readDeviceStatic(MINT32 deviceId);

// The algorithm instance index of a capture from the sensor's facing: 1 for a
// front sensor (facing 0), 0 for back and external ones.
inline MINT32 pipelineCameraIdForFacing(MUINT8 facing) { return facing == 0 ? 1 : 0; }

}  // namespace kelo
