#pragma once
// Small pictures of a request's images with what the provider handed the
// algorithm drawn on them as outlines: faces (green), crop regions (yellow),
// AF (blue) and AE (magenta) regions, and on a zoom camera's image the crop of
// that camera's role (orange). A streaming provider's block is drawn from its
// preview fields, a capture provider's from its capture fields (a capture
// block is refreshed from the library's, so it also carries preview values).
//
// Coordinates: crop regions are active-array pixels (scaled by the block's
// activeArraySize); faces and AF / AE regions are image pixels when they fit
// the image, else active-array pixels too (providers differ); a role's zoom crop is scaled by
// that role's active size.
#include <NSCam/IImageBuffer.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace camsim {
namespace trace {

struct Thumbnail {
    std::string buffer;  // the request field it shows
    int sensorId = -1;
    int srcW = 0, srcH = 0;
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};

// False for formats without a picture (raw Bayer).
bool makeThumbnail(const NSCam::IImageBuffer& image, const std::string& buffer, int sensorId, Thumbnail& out);

// Draws the block's outlines (flat field map, as writtenFields gives) on the
// thumbnail and writes it; returns the outlines drawn ({"what", "rect"} with
// rect in image pixels x, y, w, h), or null when the file cannot be written.
nlohmann::json writeOutlined(const Thumbnail& t, const nlohmann::json& block, bool streaming,
                             const std::string& path, std::string* error);

}  // namespace trace
}  // namespace camsim
