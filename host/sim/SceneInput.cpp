/*
 * Turns the parsed scene options into one process-wide active scene and maps its detected faces
 * into whatever frame a command feeds. Option parsing fills static strings, loadSceneOptions
 * decodes and checks the pictures, and setActiveScene publishes them for the accessors. The face
 * functions share one path: toFrame, a test for overlap with the frame, then rounding into the
 * form the consumer takes. Block faces travel the other way, from frame to picture pixels, and
 * pile up beside the scene until they are cleared.
 */
#include "SceneInput.h"

#include <chrono>
#include <cmath>

#include "SceneFile.h"

namespace camsim {
namespace {

struct Options {
    std::string scene, second;
};
// CLI11 keeps references to these strings and writes them during parsing, so they have to outlive
// addSceneOptions; a function static does.
Options& options() {
    static Options o;
    return o;
}

struct Active {
    std::shared_ptr<const Scene> scene, second;
    std::string truth;
    std::vector<BlockFaces> blockFaces;
};
Active& active() {
    static Active a;
    return a;
}

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Strict comparisons: a box that only touches an edge, such as one with right == 0 or left == w,
// counts as outside. A partly visible box passes and is not clipped, so coordinates below 0 or
// beyond the frame can follow.
bool inside(const Box& b, int w, int h) { return b.right > 0 && b.bottom > 0 && b.left < w && b.top < h; }

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

std::shared_ptr<Scene> loadScene(const std::string& path, bool detect, std::string* err) {
    auto s = std::make_shared<Scene>();
    s->path = path;
    auto t0 = std::chrono::steady_clock::now();
    if (!decodeSceneFile(path, s->picture, err)) return nullptr;
    s->decodeMs = msSince(t0);
    // Checked ahead of detection, so a picture of 63x400 is refused without loading any models.
    if (s->picture.width < kMinSceneSide || s->picture.height < kMinSceneSide) {
        if (err)
            *err = path + ": " + std::to_string(s->picture.width) + "x" + std::to_string(s->picture.height) +
                   " is too small for a scene (at least " + std::to_string(kMinSceneSide) + " pixels a side)";
        return nullptr;
    }
    if (detect) {
        // Model loading is timed apart from detection, so detectMs holds the detector's run alone.
        auto t2 = std::chrono::steady_clock::now();
        if (!loadFaceModels(err)) return nullptr;
        s->modelLoadMs = msSince(t2);
        auto t1 = std::chrono::steady_clock::now();
        if (!detectFaces(s->picture, s->faces, err)) return nullptr;
        s->detectMs = msSince(t1);
    }
    return s;
}

void addSceneOptions(CLI::App& app, bool stereoPair) {
    app.add_option("--scene", options().scene, "PNG or JPEG photograph to use as the scene (faces from a detector)");
    if (stereoPair)
        app.add_option("--second", options().second, "the second view of a stereo pair, the same size as --scene");
}

// No options at all is a success that leaves the active scene as it was. The new scene is
// published only after every check has passed, so a failure also keeps the earlier one.
bool loadSceneOptions(std::string* err) {
    const Options& o = options();
    if (o.scene.empty()) {
        if (!o.second.empty()) {
            if (err) *err = "--second needs --scene";
            return false;
        }
        return true;
    }
    std::shared_ptr<Scene> main = loadScene(o.scene, true, err), second;
    if (!main) return false;
    if (!o.second.empty()) {
        // The second view's faces are not read by anything: the main view carries them.
        second = loadScene(o.second, false, err);
        if (!second) return false;
        if (second->picture.width != main->picture.width || second->picture.height != main->picture.height) {
            if (err)
                *err = o.second + ": " + std::to_string(second->picture.width) + "x" +
                       std::to_string(second->picture.height) + " is not the size of " + o.scene + " (" +
                       std::to_string(main->picture.width) + "x" + std::to_string(main->picture.height) + ")";
            return false;
        }
    }
    setActiveScene(main, second);
    return true;
}

// Borrowed pointers: the scene is kept alive by active(), so they last only until setActiveScene
// replaces it, unless the caller of that holds its own reference.
const Scene* activeScene() { return active().scene.get(); }
const Scene* activeSecond() { return active().second.get(); }

// Replaces scene, second view and truth together, so leaving out the later arguments clears them.
// The noted block faces stay.
void setActiveScene(std::shared_ptr<const Scene> scene, std::shared_ptr<const Scene> second, const std::string& truth) {
    active().scene = std::move(scene);
    active().second = std::move(second);
    active().truth = truth;
}

const std::string& activeTruth() { return active().truth; }

std::vector<Box> facesInFrame(const Scene& s, const PictureRegion& region, int w, int h) {
    std::vector<Box> out;
    for (const DetectedFace& f : s.faces) {
        Box b = toFrame(f.box, region, w, h);
        if (inside(b, w, h)) out.push_back(b);
    }
    return out;
}

// Ids count only the faces kept: if the second of three lies outside the frame, the first and
// third get ids 1 and 2.
std::vector<camhal::FaceSpec> faceSpecs(const Scene& s, const PictureRegion& region, int w, int h) {
    std::vector<camhal::FaceSpec> out;
    MINT32 id = 1;
    for (const DetectedFace& f : s.faces) {
        Box b = toFrame(f.box, region, w, h);
        if (!inside(b, w, h)) continue;
        out.push_back(camhal::FaceSpec{round(b.left), round(b.top), round(b.right), round(b.bottom), f.score, id++});
    }
    return out;
}

// Uses the same order and the same overlap test as faceSpecs, so entry i here belongs to the
// record with id i + 1. Both must change together.
std::vector<std::vector<MINT32>> faceArrays(const Scene& s, const PictureRegion& region, int w, int h) {
    // Landmarks of the 68-point model: the eyes' outer and inner corners
    // (picture left eye first) and the mouth's corners.
    static const int kPoints[][2] = {{0, 36}, {2, 39}, {4, 42}, {6, 45}, {10, 48}, {12, 54}};
    std::vector<std::vector<MINT32>> out;
    for (const DetectedFace& f : s.faces) {
        if (!inside(toFrame(f.box, region, w, h), w, h)) continue;
        std::vector<MINT32> a(25, 0);
        // With fewer than 68 landmarks the face keeps its array, all zeros, so the arrays still
        // line up with the records. Otherwise each pair gives the x slot and the landmark: {2, 39}
        // puts landmark 39 into entries 2 and 3.
        if (f.landmarks.size() >= 68)
            for (const auto& p : kPoints) {
                const Point2& q = f.landmarks[static_cast<size_t>(p[1])];
                Box pt = toFrame(Box{q.x, q.y, q.x, q.y}, region, w, h);
                a[static_cast<size_t>(p[0])] = round(pt.left);
                a[static_cast<size_t>(p[0]) + 1] = round(pt.top);
            }
        out.push_back(a);
    }
    return out;
}

std::vector<NSCam::MRect> faceTagRects(const Scene& s, const PictureRegion& region, int w, int h) {
    std::vector<NSCam::MRect> out;
    // The size carries the bottom right corner: a face from (100, 50) to (180, 150) is stored with
    // size 180x150, not 80x100.
    for (const Box& b : facesInFrame(s, region, w, h))
        out.emplace_back(NSCam::MPoint(round(b.left), round(b.top)), NSCam::MSize(round(b.right), round(b.bottom)));
    return out;
}

void putFaceTag(NSCam::IMetadata& meta, MUINT32 tag, const Scene& s, int w, int h) {
    NSCam::IMetadata::IEntry e(tag);
    for (const NSCam::MRect& r : faceTagRects(s, s.cover(w, h), w, h)) e.push_back(r);
    // Without a visible face the metadata is not touched, so an entry already under this tag
    // remains.
    if (e.count() > 0) meta.update(tag, e);
}

void noteBlockFaces(const std::string& provider, const std::vector<Box>& frameBoxes, const PictureRegion& region,
                    int w, int h) {
    BlockFaces f{provider, {}};
    for (const Box& b : frameBoxes) f.boxes.push_back(fromFrame(b, region, w, h));
    active().blockFaces.push_back(f);
}

const std::vector<BlockFaces>& blockFaces() { return active().blockFaces; }
void clearBlockFaces() { active().blockFaces.clear(); }

}  // namespace camsim
