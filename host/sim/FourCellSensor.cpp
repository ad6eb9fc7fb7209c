/*
 * Picks the first sensor in device order whose pattern is not NONE and hands its sizes, pattern
 * and calibration to the HAL's test registries. Every lookup goes through the same search, so the
 * commands and the registration agree on the sensor as long as the device stays the same.
 * Registration does nothing on a device without one.
 */
#include "FourCellSensor.h"

#include <algorithm>
#include <cstdio>

#include <NSCam/HwInfoHelper.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/HwInfo.h>

namespace camsim {

namespace {
const SimSensor* firstFourCell() {
    for (const SimSensor& s : sensors())
        if (s.fourCell.pattern != NSCamHW::FOUR_CELL_SENSOR_NONE) return &s;
    return nullptr;
}
}  // namespace

FourCellSensor fourCellSensor() {
    const SimSensor* s = firstFourCell();
    // The id of -1 is what callers test; the name is empty, not null, so it can still be read.
    if (!s) return {-1, "", {}, {}, NSCamHW::FOUR_CELL_SENSOR_NONE};
    return {s->id, s->driverName, s->fourCell.binnedSize, s->fourCell.fullSize, s->fourCell.pattern};
}

const SimSensor* needFourCellSensor(const char* command) {
    const SimSensor* s = firstFourCell();
    if (!s) std::fprintf(stderr, "camsim %s: the device (%s) has no 4-cell sensor\n", command, device().name.c_str());
    return s;
}

const std::vector<unsigned char>& fourCellCalibration() {
    // A made-up calibration table: deterministic bytes the block must carry.
    static const std::vector<unsigned char> bytes = [] {
        // 37 is odd, so the 96 bytes are all different (11, 48, 85, ...) and a shifted or swapped
        // byte shows up in a comparison.
        std::vector<unsigned char> b(96);
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>((i * 37 + 11) & 0xff);
        return b;
    }();
    return bytes;
}

void registerFourCellSensor() {
    const FourCellSensor s = fourCellSensor();
    if (s.sensorId < 0) return;
    // An empty name is not registered, but the sizes, pattern and calibration still are.
    if (*s.driverName) camhal::setSensorDriverName(s.sensorId, s.driverName);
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
