#pragma once
// A parameter block pre-filled with a byte pattern, and what a provider's
// block then changed outside the fields it is meant to write: a field written
// that should be left as the library had it shows, with its offsets.
//
//   support::fillPattern(libraryBlock, 0xA5);
//   ... the provider copies the library's block and fills its fields ...
//   const std::vector<support::FieldSpan> own = {SUPPORT_FIELD(shotMode), ...};
//   EXPECT_EQ(support::changedOutside(*blockAtCall, 0xA5, own), "");
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "keloalgo/CameraAlgoParams.h"

namespace support {

struct FieldSpan {
    size_t offset;
    size_t size;
};

#define SUPPORT_FIELD(f) \
    ::support::FieldSpan { offsetof(CameraAlgoParams, f), sizeof(CameraAlgoParams::f) }

inline void fillPattern(CameraAlgoParams* block, uint8_t pattern) {
    std::memset(static_cast<void*>(block), pattern, sizeof(*block));
}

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
