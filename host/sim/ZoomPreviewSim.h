#pragma once
// The zoom preview provider inside camsim zoom's sweep: after each request's
// sensor-control decision (which fills the zoom block as on the device) it
// runs S_SAT_Plugin on pictures of the streaming cameras, and reports the
// master per frame, the FOVA records and pictures around each hand-over.
#include <memory>
#include <string>
#include <vector>

#include "SimCommand.h"

namespace camsim {

class ZoomPreviewSim {
public:
    ZoomPreviewSim();
    ~ZoomPreviewSim();
    // False (with `err`) when the product has no zoom preview provider.
    bool begin(const std::vector<int>& sensorIds, std::string* err);
    // One request: the ratio, the sweep direction and the streaming sensors
    // (HAL order) the policy decided; `policyMaster` is its master.
    void frame(float ratio, bool zoomIn, int policyMaster, const std::vector<int>& streaming);
    // Ends the run, writes the pictures under zoom/ and returns the report's html.
    std::string finish(SimContext& ctx);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace camsim
