#pragma once
// One fuzz target per file:
//
//   KFUZZ_TARGET(8) {          // 8 seeds in its corpus
//       ... draw choices from `in`, drive the product, FUZZ_CHECK the rules ...
//   }
//
// The body runs once per input. With KELOCAM_FUZZ_WRITE_SEEDS=DIR set, the
// binary instead runs the body in seeding mode and writes the bytes each run
// drew to DIR/seed_NN (seed 00 is the plain run), then exits.
#include <cstddef>
#include <cstdint>

#include "support/Check.h"
#include "support/FuzzInput.h"

namespace kfuzz {
typedef void (*TargetBody)(FuzzInput&);
// Quiet host (no log lines on stderr, no recorded library calls), or the
// seeds written when asked.
void initialise(TargetBody body, int seeds);
}  // namespace kfuzz

#define KFUZZ_TARGET(SEEDS)                                                    \
    static void kfuzzBody(::kfuzz::FuzzInput& in);                             \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                       \
        ::kfuzz::initialise(kfuzzBody, SEEDS);                                 \
        return 0;                                                              \
    }                                                                          \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
        ::kfuzz::FuzzInput in(data, size);                                     \
        kfuzzBody(in);                                                         \
        return 0;                                                              \
    }                                                                          \
    static void kfuzzBody(::kfuzz::FuzzInput& in)
