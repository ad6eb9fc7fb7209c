/*
 * Turns stream bytes into typed choices. Everything goes through byte(), which either draws and
 * records a byte (seeding) or reads the next one of the input, so both modes share the decoding
 * code. The numeric readers take a selector byte first and read further bytes only for a raw
 * value. Changing the number or order of reads therefore changes what existing corpus files mean.
 */
#include "support/FuzzInput.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace kfuzz {

namespace {

constexpr int32_t kI32Special[] = {
    0, -1, 1, 2, -2, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
    std::numeric_limits<int32_t>::min() + 1, std::numeric_limits<int32_t>::max() - 1, 1 << 30, -(1 << 30),
    65535, 65536, 255, 256, 4096, 16, 3840, 2160, 100, 13, 7, 8,
};
constexpr int64_t kI64Special[] = {
    0, -1, 1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
    std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
    static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1, 1000000000, 33000000,
};

template <class T, size_t N>
constexpr size_t count(const T (&)[N]) {
    return N;
}

// The whole selector comes in, not its offset from 128: 128 % 12 = 8 gives 1e-30, and 132 % 12 = 0
// gives NaN.
double specialReal(uint8_t k) {
    switch (k % 12) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -std::numeric_limits<double>::infinity();
        case 3: return 0.0;
        case 4: return -0.0;
        case 5: return std::numeric_limits<float>::max();
        case 6: return -std::numeric_limits<float>::max();
        case 7: return std::numeric_limits<float>::denorm_min();
        case 8: return 1e-30;
        case 9: return -1.0;
        case 10: return 2147483648.0;
        default: return 1e12;
    }
}

}  // namespace

FuzzInput FuzzInput::seeding(uint32_t seed, double hostility) {
    FuzzInput in(nullptr, 0);
    in.mSeeding = true;
    in.mHostility = hostility;
    in.mRng.seed(seed);
    return in;
}

uint8_t FuzzInput::byte() {
    if (mSeeding) {
        std::uniform_real_distribution<double> p(0.0, 1.0);
        uint8_t b = 0;
        // The draw starts at 1, so a hostile byte is never the ordinary zero.
        if (p(mRng) < mHostility) b = static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 255)(mRng));
        // Zeros are recorded too; without them the later bytes would shift on replay.
        mRecorded.push_back(b);
        return b;
    }
    return mPos < mSize ? mData[mPos++] : 0;
}

uint32_t FuzzInput::below(uint32_t n) {
    // With a single possible answer no byte is used up.
    if (n <= 1) return 0;
    if (n <= 256) return byte() % n;
    // Two bytes, high one first: for n = 300, bytes 1 and 45 make 301, which gives 1. Results
    // above 65535 cannot come out.
    uint32_t v = byte();
    v = (v << 8) | byte();
    return v % n;
}

// Selector byte: 0..127 ordinary, 128..191 special value, 192..255 raw bytes.
int32_t FuzzInput::i32(int32_t usual) {
    uint8_t s = byte();
    if (s < 128) return usual;
    // The 64 selectors wrap around the table of 23: 129 gives -1, and 151 starts again at 0.
    if (s < 192) return kI32Special[(s - 128) % count(kI32Special)];
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
    return static_cast<int32_t>(v);
}

int64_t FuzzInput::i64(int64_t usual) {
    uint8_t s = byte();
    if (s < 128) return usual;
    if (s < 192) return kI64Special[(s - 128) % count(kI64Special)];
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | byte();
    return static_cast<int64_t>(v);
}

float FuzzInput::f32(float usual) {
    uint8_t s = byte();
    if (s < 128) return usual;
    if (s < 192) return static_cast<float>(specialReal(s));
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
    float f;
    // Copying the bits lets any pattern through, including NaN payloads that a numeric conversion
    // could not produce.
    std::memcpy(&f, &v, sizeof(f));
    return f;
}

double FuzzInput::f64(double usual) {
    uint8_t s = byte();
    if (s < 128) return usual;
    if (s < 192) return specialReal(s);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | byte();
    double d;
    std::memcpy(&d, &v, sizeof(d));
    return d;
}

int32_t FuzzInput::range(int32_t lo, int32_t hi) {
    if (hi <= lo) return lo;
    // For 10..20 the span is 11, so a byte of 13 gives 10 + 2 = 12.
    return lo + static_cast<int32_t>(below(static_cast<uint32_t>(hi - lo) + 1));
}

std::vector<uint8_t> FuzzInput::text(const std::string& usual) {
    uint8_t mode = byte();
    std::vector<uint8_t> t;
    if (mode < 128) {
        t.assign(usual.begin(), usual.end());
        t.push_back(0);
        return t;
    }
    size_t n = below(81);
    for (size_t i = 0; i < n; ++i) t.push_back(byte());
    if (mode & 1) t.push_back(0);  // else unterminated
    return t;
}

std::vector<uint8_t> FuzzInput::bytes(size_t max) {
    // A `max` of 256 or more makes the length take two bytes instead of one.
    size_t n = below(static_cast<uint32_t>(max + 1));
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = byte();
    return b;
}

}  // namespace kfuzz
