#pragma once
// Parameter blocks pre-filled with a byte pattern, so that a field a
// translation leaves unwritten, or writes from a stale value, shows against
// the block a test expects; and the byte ranges where two blocks differ.
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "keloalgo/CameraAlgoParams.h"

namespace support {

constexpr uint8_t kBlockPattern = 0xA7;

inline void fillBlockPattern(CameraAlgoParams& b, uint8_t v = kBlockPattern) {
    std::memset(static_cast<void*>(&b), v, sizeof(CameraAlgoParams));
}

inline std::unique_ptr<CameraAlgoParams> patternBlock(uint8_t v = kBlockPattern) {
    std::unique_ptr<CameraAlgoParams> b = CameraAlgoParams::create();
    fillBlockPattern(*b, v);
    return b;
}

// "offset+length" of every run of differing bytes; empty when the blocks are equal.
inline std::string blockDifferences(const CameraAlgoParams& want, const CameraAlgoParams& got) {
    const uint8_t* a = reinterpret_cast<const uint8_t*>(&want);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&got);
    std::ostringstream out;
    for (size_t i = 0; i < sizeof(CameraAlgoParams);) {
        if (a[i] == b[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < sizeof(CameraAlgoParams) && a[j] != b[j]) ++j;
        out << " " << i << "+" << (j - i);
        i = j;
    }
    return out.str();
}

}  // namespace support
