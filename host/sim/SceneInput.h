#pragma once
// The photograph a command runs on (`--scene FILE`, and for a stereo pair
// `--second FILE`): decoded and its faces detected once, before anything
// runs, then fitted by each command to the frames it feeds. Without a file
// the commands draw their own scenes and faces.
#include <CLI/CLI.hpp>
#include <NSCam/IMetadata.h>
#include <NSCam/MTypes.h>
#include <camhal_testing/Services.h>

#include <memory>
#include <string>
#include <vector>

#include "FaceDetect.h"
#include "RawPicture.h"
#include "SceneFit.h"

namespace camsim {

struct Scene {
    std::string path;
    RgbImage picture;
    std::vector<DetectedFace> faces;
    double decodeMs = 0, detectMs = 0;
    double modelLoadMs = 0;  // loading the detector's models, when this scene's detection did
    // The part of the picture a frame of w x h shows.
    PictureRegion cover(int w, int h) const { return coverRegion(picture.width, picture.height, w, h); }
};

// Smallest picture side a command can fit.
constexpr int kMinSceneSide = 64;

// Decodes `path` and, when `detect`, finds its faces. Null with one line in `err`.
std::shared_ptr<Scene> loadScene(const std::string& path, bool detect, std::string* err);

// `--scene FILE` on a command's options; `--second FILE` too for a stereo pair.
void addSceneOptions(CLI::App& app, bool stereoPair = false);
// Loads what the parsed options name. False with one line in `err` (a file
// that cannot be read or decoded, a size no command can use, a second view
// without a first or of another size).
bool loadSceneOptions(std::string* err);

// The scene of the command now running (null: the built-in scenes), and the
// second view of a stereo pair.
const Scene* activeScene();
const Scene* activeSecond();
// `truth`: a ground-truth disparity file of the pair, when there is one.
void setActiveScene(std::shared_ptr<const Scene> scene, std::shared_ptr<const Scene> second = nullptr,
                    const std::string& truth = "");
const std::string& activeTruth();

// The detected faces in the coordinates of a w x h frame showing `region`
// (faces wholly outside it dropped), largest first.
std::vector<Box> facesInFrame(const Scene& s, const PictureRegion& region, int w, int h);
// The same as the face container's records: rounded corners, the detector's
// score, ids from 1.
std::vector<camhal::FaceSpec> faceSpecs(const Scene& s, const PictureRegion& region, int w, int h);
// The per-face arrays of those records: eye corners (arrays 0-7) and mouth
// corners (arrays 10-13) as x, y pairs, in the same coordinates.
std::vector<std::vector<MINT32>> faceArrays(const Scene& s, const PictureRegion& region, int w, int h);
// As the face tags of the request metadata: corners (left, top, right, bottom)
// in the rectangle's four numbers.
std::vector<NSCam::MRect> faceTagRects(const Scene& s, const PictureRegion& region, int w, int h);

// The face rectangles a provider wrote into the parameter block, mapped back
// onto the picture (each command knows its frame), for the report and the checks.
struct BlockFaces {
    std::string provider;  // provider and sensor, as the report names them
    std::vector<Box> boxes;  // picture pixels
};
void noteBlockFaces(const std::string& provider, const std::vector<Box>& frameBoxes, const PictureRegion& region,
                    int w, int h);
// The rectangles of a block's face record (its count and left, top, right,
// bottom rectangles), the count taken as 0 when negative and cut at the record's size.
template <class FaceInfo>
std::vector<Box> blockFaceBoxes(const FaceInfo& fi) {
    std::vector<Box> boxes;
    const int n = static_cast<int>(sizeof(fi.rect) / sizeof(fi.rect[0]));
    for (int i = 0; i < fi.faceNum && i < n; ++i)
        boxes.push_back({double(fi.rect[i].left), double(fi.rect[i].top), double(fi.rect[i].right),
                         double(fi.rect[i].bottom)});
    return boxes;
}
// The detected faces as the face tag `tag` (corners in the rectangle's four
// numbers) of `meta`, for a w x h frame showing the photograph's cover; no
// tag without faces.
void putFaceTag(NSCam::IMetadata& meta, MUINT32 tag, const Scene& s, int w, int h);
const std::vector<BlockFaces>& blockFaces();
void clearBlockFaces();

}  // namespace camsim
