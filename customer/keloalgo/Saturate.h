#pragma once
// Float values into integer fields and tags without the undefined plain
// conversion (result tags, centimetre focus distances).
#include <cmath>
#include <cstdint>
#include <limits>

namespace kelo {

// As saturateToInt32 below, truncating the double's exact value (through a
// float, 33.999999 would first round up to 34).
inline int32_t saturateToInt32FromDouble(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Truncates toward zero; NaN gives 0 and values beyond the range give its
// nearest end, where a plain conversion would be undefined.
inline int32_t saturateToInt32(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace kelo
