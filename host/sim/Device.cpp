#include "Device.h"

namespace camsim {

const std::vector<SimSensor>& sensors() {
    static const std::vector<SimSensor> s = {
        {kBackWide, "back wide", 1, {4000, 3000}, 1.0f, "wide", "back_wide_main", 0},
        {kFront, "front", 0, {3264, 2448}, 1.0f, "front", "front_main", 1},
        {kBackUltraWide, "back ultra-wide", 1, {4000, 3000}, 0.6f, "ultrawide", "back_ultra_wide", 2},
        {kBackTele, "back tele", 1, {3264, 2448}, 2.0f, "tele", "back_tele", 3},
    };
    return s;
}

const SimSensor* sensor(int id) {
    for (const auto& s : sensors())
        if (s.id == id) return &s;
    return nullptr;
}

std::vector<int> logicalBackSensors() { return {kBackWide, kBackUltraWide, kBackTele}; }

}  // namespace camsim
