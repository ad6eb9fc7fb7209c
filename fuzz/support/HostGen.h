#pragma once
// The platform around a provider from the fuzz stream: properties, the
// maker's services, per-sensor static metadata and face results. Everything
// set here is cleared by HostGen::reset (at the start and the end of every
// input), with the 3A's and the algorithm library's scripts.
#include <string>
#include <utility>
#include <vector>

#include "support/FuzzInput.h"
#include "support/MetaGen.h"

namespace kfuzz {

struct PropertyChoice {
    std::string name;
    std::string usual;  // empty: unset in the ordinary case
    // Texts the product compares the value against (device models): random
    // bytes would hardly ever spell one.
    std::vector<std::string> known = {};
};

// The device models the product tells apart ("ro.product.model.qzt"); a
// function, for the targets' own tables built at load time.
const std::vector<std::string>& deviceModels();

class HostGen {
public:
    static void reset();
    // Each property: ordinary value (or unset); else unset, "0", "1", a
    // number at the int range, one of its known texts, or any text (also
    // unterminated-looking garbage of up to 100 bytes).
    static void properties(FuzzInput& in, const std::vector<PropertyChoice>& props);
    // The maker's camera provider service (video beauty level) and native
    // provider device (log property): ordinary absent; else registered,
    // failing or with extreme values.
    static void services(FuzzInput& in);
    // Static metadata of each sensor from the profile (ordinary present).
    static void staticMetadata(FuzzInput& in, const std::vector<std::pair<MINT32, MetaProfile>>& sensors);
    // A face result for each sensor: ordinary none; else up to 12 faces with
    // any rectangles, or a count the record cannot hold.
    static void faces(FuzzInput& in, const std::vector<MINT32>& sensors, MINT64 timestamp);
};

}  // namespace kfuzz
