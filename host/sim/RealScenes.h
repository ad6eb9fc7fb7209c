#pragma once
// Photographs in the report: the faces a run's photograph has and the face
// rectangles each provider wrote into the parameter block, mapped back onto
// it; and the demo's section per real photograph of a folder.
#include <nlohmann/json.hpp>

#include <string>

#include "SceneInput.h"
#include "SimCommand.h"

namespace camsim {

// The detected faces (boxes, scores, landmarks) and each provider's block
// faces with their best intersection over union against a detected face.
nlohmann::json sceneFacesJson(const Scene& scene, const std::vector<BlockFaces>& block);
// That as <out>/scene/faces.json for the photograph of the run.
bool writeSceneFaces(const SimContext& ctx, std::string* err);

// The demo on the photographs of `folder` (those scripts/photos puts there):
// each face picture through the face paths, the stereo pair through the
// portrait with its ground truth, a report section each. Pictures that are
// not there are named in the report and skipped. Returns the exit status.
int runRealScenes(SimContext& ctx, const std::string& folder);

}  // namespace camsim
