#pragma once
// Seeded sensor noise for the simulator's synthetic scenes: the sum of two
// uniform values, -15..15, cheap enough for millions of pixels a frame.
#include <cstdint>

namespace camsim {

struct Noise {
    explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
    int next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<int>(state & 0xf) + static_cast<int>((state >> 8) & 0xf) - 15;
    }
    uint32_t state;
};

}  // namespace camsim
