/*
 * Finds the class and log texts of a sensor by searching its driver name for the substrings of a
 * fixed table, with a plain row as the fallback.
 */
#include "remosaic/RemosaicSensor.h"

#include <cstring>

namespace kelo {
namespace remosaic {
namespace {

// The first match wins, so a needle that contains another one must stand before it. The two short
// needles also match longer names that include them.
const SensorRow kRows[] = {
    {"S5KGH1SM24", SensorClass::GH1, "GH1 in high resolution mode", nullptr},
    {"S5KGW3SP13QM3502", SensorClass::GW3_QM3502, "iss5kgw3sp13qm3502 in high resolution mode",
     "iss5kgw3sp13qm3502 Update full sensor mode to CUSTOM5"},
    {"SENSOR_DRVNAME_S5KGW3SP13QM3503_MIPI_RAW", SensorClass::GW3_QM3503, "isGW3 in high resolution mode",
     "isGW3 Update full sensor mode to CUSTOM5"},
    {"SENSOR_DRVNAME_S5KGW3SP13QM3501_MIPI_RAW", SensorClass::GW3_QM3501,
     "iss5kgw3sp13qm3501 in high resolution mode", "iss5kgw3sp13qm3501 Update full sensor mode to CUSTOM5"},
    {"SENSOR_DRVNAME_S5KJN1SQ03QM3505_MIPI_RAW", SensorClass::Plain, "iss5kjn1sq03qm3505 high resolution mode",
     nullptr},
    {"SENSOR_DRVNAME_S5KJN1SQ03QM3506_MIPI_RAW", SensorClass::Plain, "iss5kjn1sq03qm3506 high resolution mode",
     nullptr},
};
const SensorRow kPlain = {nullptr, SensorClass::Plain, nullptr, nullptr};

}  // namespace

const SensorRow& classifySensor(const char* driverName) {
    if (driverName)
        for (const SensorRow& r : kRows)
            if (std::strstr(driverName, r.needle)) return r;
    // Rows are static, so the returned reference stays valid for the caller.
    return kPlain;
}

}  // namespace remosaic
}  // namespace kelo
