#pragma once
// How the host lays out raw Bayer samples in a plane row, so that the
// stand-in, the simulator and the tests read and write them alike:
//   - 16 bits per sample or more of stride (0x2213, 0x2215, 0x2217): little-
//     endian 16-bit samples;
//   - 10 bits (0x2201, packed): four samples in five bytes, bytes 0..3 hold
//     bits 9..2 of samples 0..3, byte 4 holds bits 1..0 of sample k at bits
//     2k and 2k+1;
//   - otherwise one byte per sample.
// The kind follows from the row's stride in bytes and its width in samples.
// A packed row holds whole groups of five bytes, the last one too when the
// width is not a multiple of four; a row too short for that (the tightest
// stride for 10 bits, ceil(10 w / 8), is) takes one byte per sample, so no
// sample's bytes lie past the stride.
#include <cstddef>
#include <cstdint>

namespace kelostandin {

enum class RawPacking { Bits8, Packed10, Bits16 };

// Bytes a row of `width` samples takes in packing `k`.
inline size_t rawRowBytes(RawPacking k, size_t width) {
    switch (k) {
        case RawPacking::Bits16: return 2 * width;
        case RawPacking::Packed10: return (width + 3) / 4 * 5;
        default: return width;
    }
}

inline RawPacking rawPacking(size_t strideBytes, size_t width) {
    if (width == 0 || strideBytes >= 2 * width) return RawPacking::Bits16;
    if (strideBytes >= rawRowBytes(RawPacking::Packed10, width)) return RawPacking::Packed10;
    return RawPacking::Bits8;
}

inline uint32_t rawSample(const uint8_t* row, RawPacking k, size_t x) {
    switch (k) {
        case RawPacking::Bits16:
            return static_cast<uint32_t>(row[2 * x]) | (static_cast<uint32_t>(row[2 * x + 1]) << 8);
        case RawPacking::Packed10: {
            const uint8_t* g = row + (x / 4) * 5;
            const size_t j = x % 4;
            return (static_cast<uint32_t>(g[j]) << 2) | ((g[4] >> (2 * j)) & 3u);
        }
        default:
            return row[x];
    }
}

inline void setRawSample(uint8_t* row, RawPacking k, size_t x, uint32_t v) {
    switch (k) {
        case RawPacking::Bits16:
            row[2 * x] = static_cast<uint8_t>(v & 0xff);
            row[2 * x + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
            break;
        case RawPacking::Packed10: {
            uint8_t* g = row + (x / 4) * 5;
            const size_t j = x % 4;
            if (v > 1023) v = 1023;
            g[j] = static_cast<uint8_t>(v >> 2);
            g[4] = static_cast<uint8_t>((g[4] & ~(3u << (2 * j))) | ((v & 3u) << (2 * j)));
            break;
        }
        default:
            row[x] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
}

}  // namespace kelostandin
