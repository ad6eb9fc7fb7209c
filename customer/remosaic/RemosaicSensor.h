#pragma once
// The 4-cell sensors the remosaic provider knows by driver name.
namespace kelo {
namespace remosaic {

enum class SensorClass { Plain, GH1, GW3_QM3502, GW3_QM3503, GW3_QM3501 };

struct SensorRow {
    const char* needle;             // substring of the driver name; null for the last row
    SensorClass cls;
    // Line when the UI asks for high resolution; null for sensors that are
    // always in high resolution (the UI mode is then not read).
    const char* highResolutionLog;
    // Line when the class picks custom mode 5 (GH1 has its own), else null.
    const char* custom5Log;
};

// The first row whose needle the name contains; a null name or no match is
// the plain row.
const SensorRow& classifySensor(const char* driverName);

}  // namespace remosaic
}  // namespace kelo
