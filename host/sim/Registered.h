#pragma once
// The providers the library registered, per kind in the HAL's order (Join,
// Yuv, MultiFrame, Raw, Bokeh, Depth) and within a kind in registration order.
#include <cstdint>
#include <string>
#include <vector>

namespace camsim {

struct RegisteredProvider {
    std::string kind;
    std::string className;  // the class the HAL's wrapper holds
    std::string name;       // the property's mName ("" when null)
    uint64_t features = 0;
};

// Builds each provider through its factory once to read its property.
std::vector<RegisteredProvider> registeredProviders();

}  // namespace camsim
