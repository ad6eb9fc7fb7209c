/*
 * Prepares and restores the host around a simulated burst, and offers small helpers for its
 * metadata, results, options and report. Start and end belong together: start switches on the
 * recording of blocks, and end switches it off again.
 */
#include "BurstSim.h"

#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Hal3A.h>
#include <kelo_standin/AlgoRecorder.h>

#include "Device.h"
#include "SimCommand.h"

namespace camsim {

void startBurstHost() {
    registerStaticMetadata();
    camhal::resetHal3A();
    kelostandin::reset();
    kelostandin::setRecordBlocks(true);
}

void endBurstHost() {
    kelostandin::setRecordBlocks(false);
    camhal::resetHal3A();
}

camhal::MetaBuilder awbGains() {
    camhal::MetaBuilder b;
    b.i32(KELO_AWB_R_GAIN, 1900).i32(KELO_AWB_G_GAIN, 1024).i32(KELO_AWB_B_GAIN, 1700);
    return b;
}

int completedWithZero(const camhal::BurstDriver& d) {
    int n = 0;
    for (const auto& c : d.completed())
        if (c.second == 0) ++n;
    return n;
}

// The values already in o become the defaults shown in the help, so fill it before the call. It
// must outlive the parsing, which writes into it.
void addRawFrameOptions(CLI::App& app, RawFrameOptions& o) {
    app.add_option("--width", o.width, "raw frame width")->capture_default_str();
    app.add_option("--height", o.height, "raw frame height")->capture_default_str();
    app.add_option("--seed", o.seed, "seed of the scene noise")->capture_default_str();
}

// The caption is escaped here, but src goes in as it is and must already fit inside a quoted
// attribute.
std::string figureHtml(const std::string& src, const std::string& caption, int width) {
    const std::string c = htmlEscape(caption);
    return "<figure style=\"display:inline-block\"><img width=\"" + std::to_string(width) + "\" src=\"" + src +
           "\" alt=\"" + c + "\"><figcaption>" + c + "</figcaption></figure>";
}

}  // namespace camsim
