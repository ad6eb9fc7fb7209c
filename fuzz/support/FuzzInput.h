#pragma once
// The fuzz byte stream read as a sequence of choices. Every primitive reads a
// fixed shape of bytes, and a zero byte (or the end of the input) always means
// the ordinary choice: an empty input is a plain, valid run, and each byte the
// fuzzer changes turns one choice hostile.
//
// Seeds come from the same code: in seeding mode the bytes are drawn from a
// seeded generator (mostly zero) and recorded, so that replaying the recorded
// bytes makes exactly the same choices as the run that drew them.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kfuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    // Seeding mode: bytes from a generator seeded with `seed`; a byte is
    // non-zero with probability `hostility` (0 for seed 0 gives the plain run).
    static FuzzInput seeding(uint32_t seed, double hostility);
    const std::vector<uint8_t>& recorded() const { return mRecorded; }

    // True once every byte has been read (never while seeding): from then on
    // every choice is the ordinary one.
    bool exhausted() const { return !mSeeding && mPos >= mSize; }
    // One byte; 0 once the input is used up.
    uint8_t byte();
    // Reads the next `n` bytes when ok(i, byte) holds for each (bytes past the
    // end read as 0), else reads nothing. Never while seeding, where the bytes
    // are not drawn yet: a caller that gets false reads them one by one.
    template <class Ok>
    bool skipIf(size_t n, Ok ok) {
        if (mSeeding) return false;
        for (size_t i = 0; i < n; ++i)
            if (!ok(i, mPos + i < mSize ? mData[mPos + i] : uint8_t{0})) return false;
        mPos = mPos + n < mSize ? mPos + n : mSize;
        return true;
    }
    // 0..n-1 (n >= 1); 0 is the ordinary choice.
    uint32_t below(uint32_t n);
    // True only when the stream says so (ordinary: false).
    bool flag() { return (byte() & 1) != 0; }
    // Ordinary `usual`; else one of the values that break arithmetic (limits,
    // 0, -1, powers of two) or any raw value.
    int32_t i32(int32_t usual);
    uint32_t u32(uint32_t usual) { return static_cast<uint32_t>(i32(static_cast<int32_t>(usual))); }
    int64_t i64(int64_t usual);
    // Ordinary `usual`; else NaN, infinities, signed zero, the limits,
    // denormals, or any raw bit pattern.
    float f32(float usual);
    double f64(double usual);
    // lo..hi (a span of at most 65536); ordinary `lo`.
    int32_t range(int32_t lo, int32_t hi);
    // Ordinary `usual` as a NUL-terminated byte list; else a text
    // of up to 80 bytes, possibly unterminated or with inner NULs.
    std::vector<uint8_t> text(const std::string& usual);
    // Up to `max` raw bytes.
    std::vector<uint8_t> bytes(size_t max);

private:
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    size_t mPos = 0;
    bool mSeeding = false;
    double mHostility = 0;
    std::mt19937 mRng;
    std::vector<uint8_t> mRecorded;
};

}  // namespace kfuzz
