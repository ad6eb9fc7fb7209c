/*
 * Runs the simulator's commands on photographs and turns each run into one report section.
 * runRealScenes() loads all pictures first, then runScene() makes one the active scene, runs its
 * commands into a folder of its own and draws the detected and the reported faces. The active
 * scene and the block faces are state shared with the commands: both are set up before the
 * commands run, and the block faces are read after them. writeSceneFaces() writes the same JSON
 * for whichever scene is active.
 */
#include "RealScenes.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "BurstSim.h"
#include "PlotCanvas.h"

namespace camsim {
namespace {

using nlohmann::json;

// An array in the order left, top, right, bottom.
json boxJson(const Box& b) { return {b.left, b.top, b.right, b.bottom}; }

// Boxes are not paired one to one: two block boxes may both score against the same detected face.
// Without detected faces the result is 0.
double bestIou(const Scene& s, const Box& b) {
    double best = 0;
    for (const DetectedFace& f : s.faces) best = std::max(best, intersectionOverUnion(f.box, b));
    return best;
}

// True for a folder as well as a file.
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The first PNG (by name) of a folder whose name starts with `prefix`; empty without one.
std::string firstPng(const std::string& dir, const std::string& prefix) {
    // readdir() gives no particular order, so the smallest name so far is kept. The comparison is
    // by bytes: "a_10.png" comes before "a_2.png". The result is a bare name without the folder,
    // and a folder that cannot be opened gives an empty one.
    std::string best;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(0, prefix.size(), prefix) == 0 && n.compare(n.size() - 4, 4, ".png") == 0 &&
                (best.empty() || n < best))
                best = n;
        }
        closedir(d);
    }
    return best;
}

// Boxes drawn three pixels thick so that they show on a scaled-down picture.
void drawBox(PlotCanvas& c, const Box& b, Rgb colour) {
    // Each pass moves the frame one pixel outwards: a box from 10 to 20 is drawn from 10, 9 and 8
    // with widths 10, 12 and 14, so the inside of the face stays uncovered.
    for (int k = 0; k < 3; ++k)
        c.frame(static_cast<int>(b.left) - k, static_cast<int>(b.top) - k,
                static_cast<int>(b.right - b.left) + 2 * k, static_cast<int>(b.bottom - b.top) + 2 * k, colour);
}

// Taken by a provider's index in the block list, so the boxes and the legend agree.
const Rgb kPalette[] = {{230, 25, 75}, {60, 180, 75}, {0, 130, 200}, {245, 130, 48}, {145, 30, 180},
                        {70, 240, 240}, {240, 50, 230}, {210, 245, 60}, {0, 128, 128}, {170, 110, 40}};

// The first palette entry, {230, 25, 75}, becomes "#e6194b".
std::string colourCss(Rgb c) {
    char b[32];
    std::snprintf(b, sizeof(b), "#%02x%02x%02x", c.r, c.g, c.b);
    return b;
}

// A section's html with its pictures' paths made relative to the report.
std::string relocated(const std::string& html, const std::string& prefix) {
    std::string out;
    const std::string key = "src=\"";
    size_t pos = 0;
    // With the prefix "photos/cat/", src="a.png" becomes src="photos/cat/a.png". The search
    // resumes after the key, so inserted text is not searched again.
    for (size_t at; (at = html.find(key, pos)) != std::string::npos; pos = at + key.size()) {
        out += html.substr(pos, at + key.size() - pos);
        out += prefix;
    }
    return out + html.substr(pos);
}

const SimCommand* command(const std::string& name) {
    for (const SimCommand& c : commands())
        if (name == c.name) return &c;
    return nullptr;
}

// One photograph or stereo pair with the commands to run on it, in order. For a single photograph
// `second` is null and `truth` empty.
struct SceneRun {
    std::string stem;  // folder under photos/
    std::string title;
    std::shared_ptr<Scene> main, second;
    std::string truth;
    std::vector<std::string> commands;
};

// A failing command does not stop the ones after it, so the section still shows what they wrote;
// the last non-zero status is returned. If the face pictures cannot be saved the result is 1 and
// no section is added.
int runScene(SimContext& ctx, const SceneRun& r) {
    // A separate context collects the commands' own report sections, which are folded into this
    // picture's section further down.
    SimContext sub;
    sub.outDir = ctx.outDir + "/photos/" + r.stem;
    const std::string prefix = "photos/" + r.stem + "/";
    // Cleared before the commands run, so that the faces read back below belong to this picture
    // and not to the one before.
    clearBlockFaces();
    setActiveScene(r.main, r.second, r.truth);
    int status = 0;
    for (const std::string& name : r.commands) {
        const SimCommand* c = command(name);
        // A name that is not among the commands is passed over without changing the status.
        if (!c) continue;
        std::printf("camsim demo: %s on %s\n", name.c_str(), r.main->path.c_str());
        int rc = c->run(sub);
        if (rc != 0) {
            std::fprintf(stderr, "camsim demo: %s on %s failed with status %d\n", name.c_str(), r.main->path.c_str(), rc);
            status = rc;
        }
    }
    const Scene& s = *r.main;
    std::string err;
    // The detected faces with their landmarks, and the block faces mapped back.
    PlotCanvas detected(s.picture.width, s.picture.height, s.picture.rgb);
    for (const DetectedFace& f : s.faces) {
        drawBox(detected, f.box, {0, 255, 0});
        for (const Point2& p : f.landmarks) detected.point(static_cast<int>(p.x), static_cast<int>(p.y), {255, 255, 0}, 1);
    }
    PlotCanvas mapped(s.picture.width, s.picture.height, s.picture.rgb);
    std::vector<std::vector<std::string>> rows;
    std::string legend;
    const std::vector<BlockFaces>& block = blockFaces();
    for (size_t i = 0; i < block.size(); ++i) {
        // The index wraps round, so providers beyond the end of the palette reuse its colours.
        const Rgb colour = kPalette[i % (sizeof(kPalette) / sizeof(kPalette[0]))];
        legend += "<span style=\"color:" + colourCss(colour) + "\">&#9632;</span> " + htmlEscape(block[i].provider) + " ";
        for (const Box& b : block[i].boxes) {
            drawBox(mapped, b, colour);
            char text[160];
            std::snprintf(text, sizeof(text), "%.0f, %.0f - %.0f, %.0f", b.left, b.top, b.right, b.bottom);
            char iou[32];
            std::snprintf(iou, sizeof(iou), "%.3f", bestIou(s, b));
            rows.push_back({block[i].provider, text, iou});
        }
        // A provider that reported no faces still gets a row, which tells it apart from one that
        // is not in the list.
        if (block[i].boxes.empty()) rows.push_back({block[i].provider, "none", "-"});
    }
    // The second picture is not tried once the first has failed, so `err` holds the reason of the
    // one that did.
    if (!detected.savePng(sub.outPath("detected_faces.png"), &err) ||
        !mapped.savePng(sub.outPath("block_faces.png"), &err)) {
        std::fprintf(stderr, "camsim demo: %s\n", err.c_str());
        return 1;
    }
    writeTextFile(sub.outPath("scene/faces.json"), sceneFacesJson(s, block).dump(2) + "\n");

    char facts[512];
    // The strings built inside the call live until it returns, so their c_str() pointers hold
    // while the text is formatted.
    std::snprintf(facts, sizeof(facts),
                  "<p>%s, %dx%d: decoded in %.1f ms; %zu face(s) detected in %.1f ms (once, on a copy of at most "
                  "%d pixels a side, before any provider ran%s).%s</p>\n",
                  htmlEscape(s.path).c_str(), s.picture.width, s.picture.height, s.decodeMs, s.faces.size(), s.detectMs,
                  kDetectSide, s.modelLoadMs > 0 ? ("; loading the models took " + std::to_string(int(s.modelLoadMs)) + " ms before").c_str() : "", r.second ? (" Second view: " + htmlEscape(r.second->path) + ".").c_str() : "");
    std::string html = facts;
    html += "<div>" + figureHtml(prefix + "detected_faces.png", "detected faces and landmarks", 360) +
            figureHtml(prefix + "block_faces.png", "face rectangles in the providers' blocks, mapped back", 360);
    // Each provider's output beside them (the commands' own sections below have the rest).
    static const char* const kOutputs[][2] = {{"preview/back/out_last.png", "THIRD_PARTY_PREVIEW output (back wide)"},
                                              {"capture/back/beauty_mode_bit_out.png", "THIRD_PARTY_FB output (back)"},
                                              {"zoom/", "KELO_SAT_PREVIEW output"},
                                              {"srzoom/fused/output.png", "TP_SRZOOM output"},
                                              {"night/output.png", "THIRD_PARTY_SUPER_NIGHT_SHOT output (raw)"},
                                              {"hdr/out_merged.png", "THIRD_PARTY_HDR output"},
                                              {"portrait/depth.png", "TP_DEPTH map"},
                                              {"portrait/bokeh.png", "TP_BOKEH output"}};
    // The list covers more commands than a given run may have; outputs that are not on disk are
    // left out. A stereo pair, which runs just "portrait", shows no preview picture, for example.
    for (const auto& o : kOutputs) {
        std::string rel = o[0];
        // A folder: its first picture (the zoom's file names follow its hand-overs).
        if (rel.back() == '/') {
            std::string f = firstPng(sub.outDir + "/" + rel, rel == "zoom/" ? "sat_frame_" : "");
            rel = f.empty() ? "" : rel + f;
        }
        if (!rel.empty() && exists(sub.outDir + "/" + rel)) html += figureHtml(prefix + rel, o[1], 360);
    }
    html += "</div>\n";
    if (!legend.empty()) html += "<p>" + legend + "</p>\n";
    if (!rows.empty())
        html += htmlTable({"provider", "block face on the picture (left, top - right, bottom)", "IoU with a detected face"},
                          rows);
    // The commands wrote their picture paths relative to the sub-folder, while the report lies
    // above it, hence the relocation.
    for (const ReportSection& sec : sub.report)
        html += "<details><summary>" + htmlEscape(sec.title) + " on this picture</summary>\n" +
                relocated(sec.html, prefix) + "</details>\n";
    ctx.addSection("Real scene: " + r.title, html);
    // Ends the use of this photograph, so that whatever runs next does not find it still active.
    setActiveScene(nullptr);
    return status;
}

}  // namespace

// Combines the scene's own detections with the boxes in `block`. Each block box carries its best
// overlap with a detection, so 0 means that it touches none.
json sceneFacesJson(const Scene& s, const std::vector<BlockFaces>& block) {
    json j;
    j["picture"] = {{"path", s.path}, {"width", s.picture.width}, {"height", s.picture.height}};
    j["decodeMs"] = s.decodeMs;
    j["detectMs"] = s.detectMs;
    j["modelLoadMs"] = s.modelLoadMs;
    // Set explicitly, because a json value that nothing was pushed to would be written as null
    // instead of an empty list.
    j["detected"] = json::array();
    for (const DetectedFace& f : s.faces) {
        json lm = json::array();
        for (const Point2& p : f.landmarks) lm.push_back({p.x, p.y});
        j["detected"].push_back({{"box", boxJson(f.box)}, {"score", f.score}, {"confidence", f.confidence},
                                 {"landmarks", lm}});
    }
    j["block"] = json::array();
    for (const BlockFaces& b : block) {
        json boxes = json::array();
        for (const Box& x : b.boxes) boxes.push_back({{"box", boxJson(x)}, {"iou", bestIou(s, x)}});
        j["block"].push_back({{"provider", b.provider}, {"faces", boxes}});
    }
    return j;
}

bool writeSceneFaces(const SimContext& ctx, std::string* err) {
    const Scene* s = activeScene();
    // A run without a photograph has nothing to write, which counts as success.
    if (!s) return true;
    std::string path = ctx.outPath("scene/faces.json");
    if (!writeTextFile(path, sceneFacesJson(*s, blockFaces()).dump(2) + "\n")) {
        if (err) *err = "cannot write " + path;
        return false;
    }
    return true;
}

// A picture that is present but cannot be loaded ends the call with 2 before any command has run.
// Absent ones are collected in `missing` and named in a section of their own.
int runRealScenes(SimContext& ctx, const std::string& folder) {
    const std::vector<std::string> facePaths = {"preview", "capture", "zoom", "portrait", "srzoom", "night", "hdr"};
    std::vector<SceneRun> runs;
    std::string missing;
    for (const char* name : {"astronaut.png", "camera.png", "coffee.png", "chelsea.png"}) {
        std::string path = folder + "/" + name, err;
        if (!exists(path)) {
            missing += std::string(missing.empty() ? "" : ", ") + name;
            continue;
        }
        auto s = loadScene(path, true, &err);
        if (!s) {
            std::fprintf(stderr, "camsim demo: %s\n", err.c_str());
            return 2;
        }
        std::string stem(name);
        // "astronaut.png" gives the folder name "astronaut".
        stem = stem.substr(0, stem.find('.'));
        runs.push_back({stem, name, s, nullptr, "", facePaths});
    }
    const std::string left = folder + "/motorcycle_left.png", right = folder + "/motorcycle_right.png",
                      truth = folder + "/motorcycle_disp.npz";
    if (exists(left) && exists(right)) {
        std::string err;
        // The right picture is not loaded when the left one failed, so `err` keeps the left one's
        // reason.
        auto l = loadScene(left, true, &err), r = l ? loadScene(right, false, &err) : nullptr;
        if (!l || !r) {
            std::fprintf(stderr, "camsim demo: %s\n", err.c_str());
            return 2;
        }
        // The ground truth is optional: without its file the pair runs with an empty path.
        runs.push_back({"motorcycle", "motorcycle stereo pair", l, r, exists(truth) ? truth : "", {"portrait"}});
    } else {
        // Both halves are needed; if either is absent, the pair is named as a whole.
        missing += std::string(missing.empty() ? "" : ", ") + "motorcycle_left.png / motorcycle_right.png";
    }
    if (!missing.empty())
        ctx.addSection("Real scenes", "<p>Not in " + htmlEscape(folder) + ": " + htmlEscape(missing) +
                                          " (scripts/photos puts them there).</p>\n");
    int status = 0;
    for (const SceneRun& r : runs) {
        int rc = runScene(ctx, r);
        // The remaining pictures still run after a failure; the last failing status wins.
        if (rc != 0) status = rc;
    }
    return status;
}

}  // namespace camsim
