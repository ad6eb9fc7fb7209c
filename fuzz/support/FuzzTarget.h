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
//
// A provider's target is the HAL's calling order with the generators, e.g. a
// Yuv capture provider (fuzz/targets/<name>.cpp, then scripts/fuzz --seeds <name>):
//
//   KFUZZ_TARGET(10) {
//       kfuzz::HostGen::reset();
//       kfuzz::Ledger ledger;                              // handles, completions, reads
//       kfuzz::HostGen::properties(in, {{"vendor.debug.x", ""}});
//       kfuzz::HostGen::staticMetadata(in, {{0, kfuzz::MetaProfile::of(metadata::Container::STATIC)}});
//       kfuzz::FrameShape s;                               // ordinary image and metadata
//       {
//           auto drv = camhal::ProviderDriver<Yuv>::fromRegistry("NAME");
//           Yuv::Selection sel = kfuzz::KindGen<Yuv>::selection(in, s);
//           drv.negotiate(sel);
//           drv.init();
//           kfuzz::RequestGen g(in, s);
//           auto req = kfuzz::KindGen<Yuv>::request(g);
//           drv.process(req);                              // the ledger expects one outcome
//           ... FUZZ_CHECK the provider's own rules (g.usable, RequestGen::untouched) ...
//           drv.uninit();
//       }
//       kfuzz::HostGen::reset();
//       ledger.check();
//   }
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
