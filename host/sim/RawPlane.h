#pragma once
// What the simulator's raw burst commands share about a Bayer plane: a frame
// rendered from a scene with seeded noise, a sample read back, the noise of a
// flat patch, and the plane saved as a grey picture. Samples are laid out as
// the stand-ins lay them (kelo_standin/RawSamples.h).
#include <NSCam/IImageBuffer.h>
#include <camhal_testing/ImageBuffers.h>

#include <functional>
#include <random>
#include <string>

namespace camsim {

// Signal above black at (x, y) of a w x h frame.
using RawScene = std::function<double(int x, int y, int w, int h)>;

// Every sample: black + scene x gain + normal noise of `sigma`, rounded and
// kept within 0..1023.
void fillRawFrame(camhal::HostImageBuffer& img, const RawScene& scene, double gain, double sigma, int black,
                  std::mt19937& rng);

uint32_t rawSampleAt(const NSCam::IImageBuffer& img, int x, int y);

struct PatchStats {
    double mean = 0, sigma = 0;
};
// Mean and standard deviation of the samples of a rectangle.
PatchStats patchStats(const NSCam::IImageBuffer& img, int x, int y, int w, int h);

// The plane as grey: (sample - black) x 255 / range, cut to 0..255. False
// with the reason in `err`.
bool saveRawPlanePng(const std::string& path, const NSCam::IImageBuffer& img, int black, double range,
                     std::string* err);
// The same, the reason on stderr as "camsim <command>: <reason>".
bool saveRawPlanePng(const std::string& path, const NSCam::IImageBuffer& img, int black, double range,
                     const char* command);

}  // namespace camsim
