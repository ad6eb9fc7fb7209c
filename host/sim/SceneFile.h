#pragma once
// A photograph as a scene: a PNG or JPEG file decoded to 8-bit RGB through
// the system's libpng and libjpeg.
#include <string>

#include "RawPicture.h"

namespace camsim {

// Decodes `path` (PNG or JPEG, told by its first bytes; grey, palette, alpha
// and 16-bit PNGs are reduced to 8-bit RGB). False with one line in `err`
// when the file cannot be read or decoded.
bool decodeSceneFile(const std::string& path, RgbImage& out, std::string* err);

}  // namespace camsim
