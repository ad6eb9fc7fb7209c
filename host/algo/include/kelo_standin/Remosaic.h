#pragma once
// The stand-in's reference remosaic (shot_stream_process_v2, algorithm type 4).
//
// A 4-cell (quad-Bayer) sensor repeats each colour over a 2x2 cell, so one
// 4x4 tile reads
//     A A B B              A B A B
//     A A B B     and a    C D C D
//     C C D D   standard   A B A B
//     C C D D   Bayer tile C D C D
// holds the same samples. The reference rearrangement swaps columns 1 and 2
// and rows 1 and 2 of every 4x4 tile, which turns the left tile into the right
// one whatever colours A..D are. A partial tile at the right or bottom edge
// (width or height not a multiple of 4) is copied unchanged.
//
// Samples are 16 bits (the unpacked Bayer formats) when the record's stride is
// at least twice its width, else packed 10-bit: 4 samples in 5 bytes, bytes 0-3
// the high 8 bits of samples 0-3, byte 4 their low 2 bits (sample k in bits
// 2k and 2k+1).
#include <cstddef>
#include <cstdint>

namespace kelostandin {

// Rearranges `rows` rows of `width` samples from src into dst (distinct
// buffers, strides in bytes). `packed10` selects the 10-bit layout.
void remosaicPlane(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride,
                   size_t width, size_t rows, bool packed10);

}  // namespace kelostandin
