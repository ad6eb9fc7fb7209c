#include "BurstSim.h"

#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Hal3A.h>
#include <kelo_standin/AlgoRecorder.h>

#include "Device.h"
#include "SceneInput.h"
#include "SimCommand.h"
#include "kelo3rd/CameraAlgoParams.h"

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

void addSceneFaces(camhal::BurstDriver& d) {
    if (const Scene* photo = activeScene()) putFaceTag(d.halBase, MTK_FEATURE_FACE_RECTANGLES, *photo, d.imageSize.w, d.imageSize.h);
}

void noteBurstFaces(const std::string& provider, const camhal::BurstDriver& d) {
    const Scene* photo = activeScene();
    const auto shots = kelostandin::calls(kelostandin::Op::ShotStreamProcessV2);
    if (!photo || shots.empty() || !shots.back().params) return;
    noteBlockFaces(provider, blockFaceBoxes(shots.back().params->faceInfo), photo->cover(d.imageSize.w, d.imageSize.h),
                   d.imageSize.w, d.imageSize.h);
}

// The caption is escaped here, but src goes in as it is and must already fit inside a quoted
// attribute.
std::string figureHtml(const std::string& src, const std::string& caption, int width) {
    const std::string c = htmlEscape(caption);
    return "<figure style=\"display:inline-block\"><img width=\"" + std::to_string(width) + "\" src=\"" + src +
           "\" alt=\"" + c + "\"><figcaption>" + c + "</figcaption></figure>";
}

}  // namespace camsim
