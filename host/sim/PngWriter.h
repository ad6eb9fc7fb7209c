#pragma once
// PNG pictures of the simulator's images.
#include <NSCam/IImageBuffer.h>

#include <cstdint>
#include <string>
#include <vector>

namespace camsim {

// 8-bit RGB rows, width * 3 bytes each, into a PNG file.
bool writeRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                 std::string* error = nullptr);

// A YUV 4:2:0 semi-planar image (NV21 or NV12, any stride) converted to RGB
// (BT.601 full range) into a PNG file; a Y8 image as grey. Other formats are
// refused.
// The same conversion into RGB rows, every `step`-th pixel of every `step`-th
// row (thumbnails).
bool yuvToRgb(const NSCam::IImageBuffer& image, int step, std::vector<uint8_t>& rgb, int* width, int* height,
              std::string* error = nullptr);
bool writeYuvPng(const std::string& path, const NSCam::IImageBuffer& image, std::string* error = nullptr);

}  // namespace camsim
