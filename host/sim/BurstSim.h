#pragma once
// What the simulator's burst commands share around a burst: the host made
// ready (the built-in device's static characteristics, no 3A scripts left,
// a fresh algorithm stand-in that keeps block copies) and put back, what the
// frames asked for and how the requests ended, the raw frame's options, and
// the report's pictures.
#include <CLI/CLI.hpp>
#include <NSCam/IMetadata.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/MetaBuilder.h>

#include <memory>
#include <string>

namespace camsim {

void startBurstHost();
void endBurstHost();

// The first value of `tag` in `m` as text, "-" where there is none.
template <class T>
std::string entryText(const std::shared_ptr<NSCam::IMetadata>& m, MUINT32 tag) {
    if (!m) return "-";
    NSCam::IMetadata::IEntry e = m->entryFor(tag);
    if (e.count() < 1) return "-";
    return std::to_string(static_cast<long long>(e.itemAt(0, NSCam::Type2Type<T>())));
}

// The white balance gains a raw burst's frames carry in their HAL metadata;
// a command adds what its provider reads beyond them.
camhal::MetaBuilder awbGains();

// Requests of the burst completed with status 0.
int completedWithZero(const camhal::BurstDriver& d);

// The size of a raw frame with seeded noise and its seed, set by --width,
// --height and --seed.
struct RawFrameOptions {
    int width;
    int height;
    unsigned seed;
};
void addRawFrameOptions(CLI::App& app, RawFrameOptions& o);
// A photograph's faces (--scene) into the frames' HAL metadata as the face
// tag the burst providers read, in the coordinates of the driver's frames;
// nothing without a photograph or faces.
void addSceneFaces(camhal::BurstDriver& d);
// The faces of the last algorithm call's parameter block, mapped back onto
// the photograph under `provider`; nothing without a photograph.
void noteBurstFaces(const std::string& provider, const camhal::BurstDriver& d);

// One picture of the report, `width` pixels wide, with its caption.
std::string figureHtml(const std::string& src, const std::string& caption, int width = 400);

}  // namespace camsim
