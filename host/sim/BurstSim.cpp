#include "BurstSim.h"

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

std::string figureHtml(const std::string& src, const std::string& caption, int width) {
    const std::string c = htmlEscape(caption);
    return "<figure style=\"display:inline-block\"><img width=\"" + std::to_string(width) + "\" src=\"" + src +
           "\" alt=\"" + c + "\"><figcaption>" + c + "</figcaption></figure>";
}

}  // namespace camsim
