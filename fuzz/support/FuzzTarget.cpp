#include "support/FuzzTarget.h"

#include <camhal_testing/Host.h>
#include <camhal_testing/ImageBuffers.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace kfuzz {

void initialise(TargetBody body, int seeds) {
    const char* log = std::getenv("KELOCAM_FUZZ_LOG");
    camhal::setLogToStderr(log != nullptr && *log == '1');
    // The stand-in's call records would grow without bound over millions of runs.
    kelostandin::setRecording(false);
    kelostandin::setRecordBlocks(false);
    // A new shared-memory file per image costs more than most runs.
    camhal::setImageMemoryReuse(true);
    // And the algorithm library mapping each image's file on every call.
    kelostandin::setMappingReuse(true);

    const char* dir = std::getenv("KELOCAM_FUZZ_WRITE_SEEDS");
    if (dir == nullptr || *dir == '\0') return;
    for (int k = 0; k < seeds; ++k) {
        // Seed 0 is the plain run; later ones turn more and more choices hostile.
        const double hostility = k == 0 ? 0.0 : 0.01 + 0.25 * k / seeds;
        FuzzInput in = FuzzInput::seeding(static_cast<uint32_t>(k), hostility);
        body(in);
        char name[32];
        std::snprintf(name, sizeof(name), "/seed_%02d", k);
        std::ofstream out(std::string(dir) + name, std::ios::binary);
        // The end of the input reads as zeros: trailing zeros need not be kept.
        size_t n = in.recorded().size();
        while (n > 0 && in.recorded()[n - 1] == 0) --n;
        out.write(reinterpret_cast<const char*>(in.recorded().data()), static_cast<std::streamsize>(n));
        if (!out) {
            std::fprintf(stderr, "cannot write %s%s\n", dir, name);
            std::exit(1);
        }
    }
    std::exit(0);
}

}  // namespace kfuzz
