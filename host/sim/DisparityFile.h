#pragma once
// A ground-truth disparity map kept as a NumPy archive (.npz): a zip, read
// through libzip, holding one 2-D little-endian float32 array (.npy).
// Entries that are not finite mark pixels without a truth.
#include <string>
#include <vector>

namespace camsim {

struct DisparityMap {
    int width = 0, height = 0;
    std::vector<float> values;  // row-major
};

// The first .npy entry of the archive at `path`. False with one line in `err`.
bool readDisparityNpz(const std::string& path, DisparityMap& out, std::string* err);

}  // namespace camsim
