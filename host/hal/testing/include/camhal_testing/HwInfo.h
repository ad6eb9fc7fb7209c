#pragma once
// Host control of NSCamHW::HwInfoHelper: what a sensor reports about its modes
// and its 4-cell pattern. A sensor with no entry fails updateInfos.
#include <NSCam/MTypes.h>

#include <map>

namespace camhal {

struct SensorHwInfo {
    bool updateOk = true;                 // false: updateInfos fails
    std::map<MUINT32, NSCam::MSize> sizes;  // by sensor mode; a missing mode is unknown
    MINT32 fourCellPattern = 0;
};

void setSensorHwInfo(MINT32 sensorId, const SensorHwInfo& info);
void clearSensorHwInfo();
// updateInfos calls since the last clear (every sensor).
long hwInfoUpdates();

}  // namespace camhal
