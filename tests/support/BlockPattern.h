#pragma once
// Parameter blocks pre-filled with a byte pattern, so that a field a
// translation leaves unwritten, or writes from a stale value, shows against
// the block a test expects; the byte ranges where two blocks differ, or where
// a block changed outside the fields a provider is meant to write:
//
//   support::fillPattern(libraryBlock, 0xA5);
//   ... the provider copies the library's block and fills its fields ...
//   const std::vector<support::FieldSpan> own = {SUPPORT_FIELD(shotMode), ...};
//   EXPECT_EQ(support::changedOutside(*blockAtCall, 0xA5, own), "");
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kelo3rd/CameraAlgoParams.h"

namespace support {

constexpr uint8_t kBlockPattern = 0xA7;

inline void fillPattern(CameraAlgoParams* b, uint8_t v = kBlockPattern) {
    std::memset(static_cast<void*>(b), v, sizeof(CameraAlgoParams));
}

// A text field of an expected block as the translation writes it: the text,
// then zeros to the field's end (no hand-counted lengths in the tables).
template <size_t N>
void setText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

inline std::unique_ptr<CameraAlgoParams> patternBlock(uint8_t v = kBlockPattern) {
    std::unique_ptr<CameraAlgoParams> b = CameraAlgoParams::create();
    fillPattern(b.get(), v);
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

struct FieldSpan {
    size_t offset;
    size_t size;
};

#define SUPPORT_FIELD(f) \
    ::support::FieldSpan { offsetof(CameraAlgoParams, f), sizeof(CameraAlgoParams::f) }

// The byte runs of `block` that differ from `pattern` outside `written`, as
// "offset..last" items; empty when there are none.
inline std::string changedOutside(const CameraAlgoParams& block, uint8_t pattern,
                                  const std::vector<FieldSpan>& written) {
    std::vector<bool> mayChange(sizeof(CameraAlgoParams), false);
    for (const FieldSpan& f : written)
        for (size_t k = f.offset; k < f.offset + f.size && k < mayChange.size(); ++k) mayChange[k] = true;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
    std::string out;
    for (size_t k = 0; k < sizeof(CameraAlgoParams); ++k) {
        if (mayChange[k] || bytes[k] == pattern) continue;
        size_t last = k;
        while (last + 1 < sizeof(CameraAlgoParams) && !mayChange[last + 1] && bytes[last + 1] != pattern) ++last;
        out += (out.empty() ? "" : ", ") + std::to_string(k) + ".." + std::to_string(last);
        k = last;
    }
    return out;
}

}  // namespace support
