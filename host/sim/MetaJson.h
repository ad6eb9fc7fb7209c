#pragma once
// Metadata to and from the simulator's JSON: an object whose keys are tag
// names of the tag table and whose values are one item or a list of items.
// Rectangles are [x, y, w, h]; rationals [numerator, denominator]; byte lists
// may be given as a text.
#include <NSCam/IMetadata.h>
#include <NSCam/metadata/TagTable.h>
#include <nlohmann/json.hpp>

#include <string>

namespace camsim {

// Adds (replacing) every entry of `obj` to `meta`; false with a message on an
// unknown tag or a value that does not fit the tag's item type (nothing of
// that key is stored).
bool applyJson(const nlohmann::json& obj, NSCam::IMetadata& meta, std::string* error);
// Every entry of `meta`, keyed by tag name (the name the number has in
// `container`, else any; the number in hex when unknown).
nlohmann::json metadataToJson(const NSCam::IMetadata& meta, NSCam::metadata::Container container);

}  // namespace camsim
