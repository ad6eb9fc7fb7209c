#include "FourCellSensor.h"

#include <algorithm>

#include <NSCam/HwInfoHelper.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/HwInfo.h>

#include "Device.h"

namespace camsim {

const FourCellSensor& fourCellSensor() {
    // The back wide sensor, under the driver name the night shot also uses for it.
    static const FourCellSensor s = {kBackWide, "SENSOR_DRVNAME_S5KGW3SP13QM3503_MIPI_RAW", {4000, 3000},
                                     {8000, 6000}, NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC};
    return s;
}

const std::vector<unsigned char>& fourCellCalibration() {
    // A made-up calibration table: deterministic bytes the block must carry.
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b(96);
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>((i * 37 + 11) & 0xff);
        return b;
    }();
    return bytes;
}

void registerFourCellSensor() {
    const FourCellSensor& s = fourCellSensor();
    camhal::setSensorDriverName(s.sensorId, s.driverName);
    camhal::SensorHwInfo info;
    info.sizes[NSCamHW::SENSOR_SCENARIO_ID_NORMAL_CAPTURE] = s.captureSize;
    info.sizes[NSCamHW::SENSOR_SCENARIO_ID_CUSTOM3] = s.custom3Size;
    info.fourCellPattern = s.pattern;
    camhal::setSensorHwInfo(s.sensorId, info);

    const auto& data = fourCellCalibration();
    camhal::SensorCalibration cal;
    // A little-endian count, then the bytes.
    cal.bytes.resize(2 + data.size());
    cal.bytes[0] = static_cast<unsigned char>(data.size() & 0xff);
    cal.bytes[1] = static_cast<unsigned char>(data.size() >> 8);
    std::copy(data.begin(), data.end(), cal.bytes.begin() + 2);
    cal.replySize = cal.bytes.size();
    camhal::setSensorCalibration(s.sensorId, cal);
}

}  // namespace camsim
