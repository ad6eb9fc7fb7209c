// camsim device: the device in force as a device file, printed or written
// with --write (the built-in one unless --device names another), as the start
// of an integrator's own.
#include <cstdio>
#include <string>

#include "Device.h"
#include "DeviceFile.h"
#include "SimCommand.h"

namespace {

std::string gWrite;

int runDevice(camsim::SimContext&) {
    const std::string text = camsim::deviceText(camsim::device());
    if (gWrite.empty()) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    if (!camsim::writeTextFile(gWrite, text)) {
        std::fprintf(stderr, "camsim device: cannot write %s\n", gWrite.c_str());
        return 1;
    }
    std::printf("camsim device: %s written to %s\n", camsim::device().name.c_str(), gWrite.c_str());
    return 0;
}

void setupDevice(CLI::App& app) { app.add_option("--write", gWrite, "write the device file here instead of printing it"); }

}  // namespace

CAMSIM_COMMAND("device", "the device in force as a device file (JSON)", -1, setupDevice, runDevice, false);
