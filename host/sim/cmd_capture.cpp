// camsim capture: the capture beauty provider on still captures of the back
// wide and the front sensor, as the HAL drives it: negotiate with the request's
// app controls, then process() with a callback when it accepted. Several sets
// of app controls run on the same 4000x3000 NV21 scene with two faces, one of
// them with the algorithm scripted to fail.
//
// Control sets file (--controls): {"sets": [{"name": "...", "app": {...},
// "fail": false}, ...]} with tag names as keys; a set without "app" has no app
// metadata. It replaces the built-in sets (example: host/sim/data/capture_controls.json).
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/Ledger.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <kelo_standin/AlgoRecorder.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Device.h"
#include "MetaJson.h"
#include "PngWriter.h"
#include "SceneInput.h"
#include "SceneNoise.h"
#include "SimCommand.h"
#include "kelo3rd/CameraAlgoParams.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using nlohmann::json;

// The size is shared by the scene, the capture images, the face tag mapping, the crop region tag
// and samePixels(), so it is changed here alone. Both numbers must stay even for NV21.
constexpr int kW = 4000, kH = 3000;
// 4000x3000 divided by 8 is 500x375, and view() then rounds the odd height down, so the pictures
// come out 500x374.
constexpr int kThumbScale = 8;   // thumbnails of 500x375
// Must stay even, and no larger than kH, or the clamping of the crop in runOne() has no valid
// range.
constexpr int kCropSize = 768;   // full-resolution crop around the first face and its edge

// Filled by the command line through setupCapture() before runCapture() reads it; the values here
// are the defaults that the help text shows.
struct Options {
    unsigned seed = 1;
    std::string controls;
    std::string sensors = "both";
};
Options gOpt;

// One row of the report per sensor. builtinSets() fills it by position, so a new field belongs at
// the end, or every entry there must follow.
struct ControlSet {
    std::string name;
    // When false, negotiate() gets a selection without app metadata. The request built after an
    // accepted negotiation carries the base controls either way.
    bool hasApp = true;
    json app = json::object();  // on top of the request's base controls
    bool fail = false;
};

// The name "beauty mode bit" is also compared in runOne(), where it picks the run whose face boxes
// are noted on a photograph. Renaming the entry here without that test silently drops the note.
std::vector<ControlSet> builtinSets() {
    return {
        {"beauty mode bit", true, {{"KELO_CONTROL_CURRENTMODE", 0x1}}, false},
        {"filter", true, {{"KELO_CONTROL_FILTER_TYPE", 3}, {"KELO_CONTROL_FILTER_INTENSITY", 0.8}}, false},
        {"AI scene 0", true, {{"KELO_CONTROL_AI_SCENE_TYPE", 0}}, false},
        {"step beauty 100", true, {{"KELO_CONTROL_CURRENTMODE", 0x10}, {"KELO_CONTROL_STEP_BEAUTY", 100}}, false},
        {"no effect asked", true, json::object(), false},
        {"no app metadata", false, json::object(), false},
        {"algorithm failure", true, {{"KELO_CONTROL_CURRENTMODE", 0x10}}, true},
    };
}

// Two faces of the scene, as the HAL's face tag keeps them: (xmin, ymin, xmax, ymax).
const MRect kFaces[] = {MRect(1200, 900, 1799, 1499), MRect(2500, 1100, 2899, 1499)};

// A gradient with large checks, a bright disc in each face rectangle, seeded
// noise that the beauty effect visibly smooths.
void drawScene(camhal::HostImageBuffer& img, camsim::Noise& noise) {
    // Rows are addressed through the stride of each plane, since a buffer row may be longer than
    // its pixels.
    uint8_t* y = img.plane(0);
    uint8_t* uv = img.plane(1);
    size_t ys = img.getBufStridesInBytes(0), uvs = img.getBufStridesInBytes(1);
    for (int row = 0; row < kH; ++row) {
        for (int col = 0; col < kW; ++col) {
            // The gradient runs from 40 at the top left to 198 at the bottom right. The 250 pixel
            // checks add 25 where column and row cell sum to an even number: pixel (0,0) gives 65,
            // and (3999,2999), cell 15 + 11 = 26, gives 223.
            int v = 40 + 120 * col / kW + 40 * row / kH;
            if (((col / 250) + (row / 250)) % 2 == 0) v += 25;
            for (const MRect& f : kFaces) {
                // The rectangle holds corners, so s.w and s.h are the right and bottom edge, not a
                // size. The first face gives centre (1499,1199) and radius 299.
                int cx = (f.p.x + f.s.w) / 2, cy = (f.p.y + f.s.h) / 2, r = (f.s.w - f.p.x) / 2;
                int dx = col - cx, dy = row - cy;
                // The disc replaces the background value instead of adding to it: 185, or 195 in
                // every other cell. A negative remainder also counts as true, so the pattern goes
                // on left of and above the centre.
                if (dx * dx + dy * dy < r * r) v = 185 + ((dx / 40 + dy / 40) % 2 ? 10 : 0);
            }
            // Noise is drawn once per pixel in row order, so a change to the loop order changes
            // the picture for a given seed. The clamp comes before the cast, which would otherwise
            // wrap bright pixels to dark ones.
            v += 2 * noise.next();
            y[row * ys + col] = static_cast<uint8_t>(std::min(255, std::max(0, v)));
        }
    }
    // One chroma pair covers 2x2 pixels, hence the halved loops. NV21 stores V first: V rises from
    // 140 to 149 down the picture and U from 115 to 124 across it.
    for (int row = 0; row < kH / 2; ++row)
        for (int col = 0; col < kW / 2; ++col) {
            uv[row * uvs + 2 * col] = static_cast<uint8_t>(140 + 10 * row / (kH / 2));
            uv[row * uvs + 2 * col + 1] = static_cast<uint8_t>(115 + 10 * col / (kW / 2));
        }
}

// The faces of the still: the built-in two, or those detected in the photograph.
std::vector<MRect> stillFaces() {
    // The mapping uses the same cover(kW, kH) as the fill of the scene in runCapture(), so the
    // rectangles land on the faces drawn. A photograph may yield an empty list, which baseApp()
    // and runOne() both handle.
    if (const camsim::Scene* sc = camsim::activeScene()) return camsim::faceTagRects(*sc, sc->cover(kW, kH), kW, kH);
    return std::vector<MRect>(std::begin(kFaces), std::end(kFaces));
}

// Builds the controls that each set starts from; runOne() applies the set's own tags to the
// result. A sensor whose facing is 0 gets orientation 270, any other 90.
IMetadata baseApp(const camsim::SimSensor& s) {
    IMetadata m = camhal::MetaBuilder()
                      .i32(ANDROID_JPEG_ORIENTATION, s.facing == 0 ? 270 : 90)
                      .rect(MTK_SCALER_CROP_REGION, MRect(0, 0, kW, kH))
                      .f(KELO_CONTROL_ZOOM_RATIO, 1.0f)
                      .build();
    // With no face found the tag is left out altogether, so the provider sees a missing tag and
    // not an empty one.
    IMetadata::IEntry faces(MTK_STATISTICS_FACE_RECTANGLES);
    for (const MRect& f : stillFaces()) faces.push_back(f);
    if (faces.count() > 0) m.update(MTK_STATISTICS_FACE_RECTANGLES, faces);
    IMetadata::IEntry t(KELO_CONTROL_LOCALTIME);
    // The tag takes one 32-bit entry per character, holding its character code: the leading '2' is
    // stored as 50. The text is fixed, so the clock does not make two runs differ.
    for (char c : std::string("20261223180000")) t.push_back(static_cast<MINT32>(c));
    m.update(KELO_CONTROL_LOCALTIME, t);
    return m;
}

// A smaller or cropped view of an NV21 image (every `step`-th pixel of the
// region), for the report's pictures.
std::shared_ptr<camhal::HostImageBuffer> view(camhal::HostImageBuffer& s, MRect region, int step) {
    // Here the region is origin plus size, unlike the face rectangles, which hold two corners. It
    // must lie inside the source, as the loops below do no bounds check.
    int w = region.s.w / step, h = region.s.h / step;
    // NV21 needs even sizes, because each chroma pair serves two columns and two rows. A height of
    // 375 becomes 374.
    w -= w % 2;
    h -= h % 2;
    auto dst = camhal::allocImage(eImgFmt_NV21, MSize(w, h));
    // Callers get null when the image cannot be allocated; runOne() then skips the pictures and
    // still counts the run.
    if (!dst) return nullptr;
    size_t ss0 = s.getBufStridesInBytes(0), ss1 = s.getBufStridesInBytes(1);
    size_t ds0 = dst->getBufStridesInBytes(0), ds1 = dst->getBufStridesInBytes(1);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            dst->plane(0)[r * ds0 + c] = s.plane(0)[(region.p.y + r * step) * ss0 + region.p.x + c * step];
    for (int r = 0; r < h / 2; ++r)
        for (int c = 0; c < w / 2; ++c) {
            // The chroma plane is already at half size, so only the origin is halved while the
            // step stays whole. At step 8, output pair 1 reads source pair 8, at byte 16 of the
            // row. An odd origin such as 1115 starts at pair 557.
            size_t sr = (region.p.y / 2 + r * step), sc = (region.p.x / 2 + c * step) * 2;
            dst->plane(1)[r * ds1 + 2 * c] = s.plane(1)[sr * ss1 + sc];
            dst->plane(1)[r * ds1 + 2 * c + 1] = s.plane(1)[sr * ss1 + sc + 1];
        }
    return dst;
}

// Compares only the kW visible bytes of each row, as padding beyond them may differ. The width
// fits both planes, since kW / 2 chroma pairs also take kW bytes. Both images must be NV21 of kW x
// kH.
bool samePixels(camhal::HostImageBuffer& a, camhal::HostImageBuffer& b) {
    for (size_t p = 0; p < 2; ++p)
        for (size_t r = 0; r < a.getBufScanlines(p); ++r)
            if (std::memcmp(a.plane(p) + r * a.getBufStridesInBytes(p), b.plane(p) + r * b.getBufStridesInBytes(p),
                            static_cast<size_t>(kW)) != 0)
                return false;
    return true;
}

// The last text stands for a state that is neither yes nor no, which is how a field the provider
// left alone is told from one it refused.
const char* requiredText(RequiredState s) {
    return s == eRequired_Yes ? "required" : s == eRequired_No ? "not required" : "as the HAL set it";
}

// Read after negotiate(), this records the provider's answer, and it does so for declined sets as
// well. Each metadata entry reports only its required state.
json selectionJson(const Yuv::Selection& sel) {
    json j;
    j["mIBufferFull"] = {{"required", requiredText(sel.mIBufferFull.getRequiredState())},
                         {"formats", sel.mIBufferFull.getFormats()},
                         {"sizes", sel.mIBufferFull.getSizes()}};
    j["mOBufferFull"] = {{"required", requiredText(sel.mOBufferFull.getRequiredState())}};
    const std::pair<const char*, const MetadataSelection*> metas[] = {
        {"mIMetadataDynamic", &sel.mIMetadataDynamic}, {"mIMetadataDynamic2", &sel.mIMetadataDynamic2},
        {"mIMetadataApp", &sel.mIMetadataApp},         {"mIMetadataHal", &sel.mIMetadataHal},
        {"mIMetadataHal2", &sel.mIMetadataHal2},       {"mOMetadataApp", &sel.mOMetadataApp},
        {"mOMetadataHal", &sel.mOMetadataHal}};
    for (const auto& m : metas) j[m.first] = requiredText(m.second->getRequiredState());
    return j;
}

// The block's texts are fixed arrays that may be full to the last byte with no terminator;
// strnlen() stops at the array's size.
std::string fixedText(const char* s, size_t n) { return std::string(s, strnlen(s, n)); }

// The fields the capture translation writes, as the algorithm saw them.
json blockJson(const CameraAlgoParams& b) {
    json faces = json::array();
    // The count comes from the block, so it is limited to 0..KELO_MAX_FACES before it indexes the
    // array. The trace still shows the raw faceNum beside the list.
    for (int i = 0; i < std::min<int>(std::max(b.faceInfo.faceNum, 0), KELO_MAX_FACES); ++i) {
        const __tagKeloRect& r = b.faceInfo.rect[i];
        faces.push_back({r.left, r.top, r.right, r.bottom});
    }
    return {{"awbShotCct", b.awbShotCct},
            {"cameraFacingShot", b.cameraFacingShot},
            {"cameraTypeShot", fixedText(b.cameraTypeShot, sizeof(b.cameraTypeShot))},
            {"cameraCompositionShot", fixedText(b.cameraCompositionShot, sizeof(b.cameraCompositionShot))},
            {"jpegOrientation", b.jpegOrientation},
            {"isMirror", b.isMirror},
            {"faceInfo", {{"faceNum", b.faceInfo.faceNum}, {"rects", faces}}},
            {"portraitShotState", b.portraitShotState},
            {"styleShotParams", b.styleShotParams},
            {"genderShotType", b.genderShotType},
            {"beautyShotState", b.beautyShotState},
            {"zoomWoiRect", {b.zoomWoiRect[0], b.zoomWoiRect[1], b.zoomWoiRect[2], b.zoomWoiRect[3]}},
            {"beautyDeblacknevus", b.beautyDeblacknevus},
            {"zoomRatio", b.zoomRatio},
            {"filterIntensity", b.filterIntensity},
            {"filterType", b.filterType},
            {"filterMask", b.filterMask},
            {"portraitlightTypeShot", b.portraitlightTypeShot},
            {"portraitStyleShot", b.portraitStyleShot},
            {"shotMode", b.shotMode},
            {"distortionFlag", b.distortionFlag},
            {"dumpTimestamp", b.dumpTimestamp},
            {"singleBlurCaptureLevel", b.singleBlurCaptureLevel},
            {"isExtremeMode", b.isExtremeMode}};
}

// The path is relative to the output folder, so it serves as the image source in the report as it
// stands.
struct Picture {
    std::string caption, path;
};

// A picture joins the list only once it is written, so the report has no link to a missing file.
// runOne() does not stop on a failure here: the message is printed and that picture is absent.
bool savePicture(camsim::SimContext& ctx, const camhal::HostImageBuffer& img, const std::string& rel,
                 const std::string& caption, std::vector<Picture>& pics) {
    std::string err;
    if (!camsim::writeYuvPng(ctx.outPath(rel), img, &err)) {
        std::fprintf(stderr, "camsim capture: %s\n", err.c_str());
        return false;
    }
    pics.push_back({caption, rel});
    return true;
}

// Turns a set name into a file name: "AI scene 0" becomes "AI_scene_0". Names in a controls file
// should differ in letters or digits, since "a-b" and "a b" share one name and the later run
// overwrites the earlier. The cast is needed because isalnum() is undefined for negative values.
std::string slug(const std::string& s) {
    std::string o;
    for (char c : s) o += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return o;
}

// One capture of `set` on sensor `s` from the scene `scene`. Adds the set's
// row and pictures; returns false when the run could not be made.
bool runOne(camsim::SimContext& ctx, const camsim::SimSensor& s, const std::string& sensorName,
            camhal::HostImageBuffer& scene, const ControlSet& set, std::vector<std::vector<std::string>>& rows,
            std::vector<Picture>& pics) {
    // Each run gets its own driver, which goes out of scope on return, before runCapture() reads
    // the ledger.
    auto drv = camhal::ProviderDriver<Yuv>::fromRegistry("THIRD_PARTY_FB");
    if (!drv) {
        std::fprintf(stderr, "camsim capture: no provider named THIRD_PARTY_FB is registered\n");
        return false;
    }
    IMetadata app = baseApp(s);
    std::string err;
    // A set with a value that cannot be applied ends the whole command, not just this run.
    if (!camsim::applyJson(set.app, app, &err)) {
        std::fprintf(stderr, "camsim capture: set '%s': %s\n", set.name.c_str(), err.c_str());
        return false;
    }
    // The recorder is shared by all runs, so it is reset first to keep the calls read below to
    // this set. Block recording and the scripted failure must be in place before process() runs.
    kelostandin::reset();
    kelostandin::setRecordBlocks(true);
    if (set.fail) kelostandin::scriptStatus(kelostandin::Op::ShotStreamProcessV2, STATE_FAIL);

    json trace;
    trace["sensor"] = s.id;
    trace["set"] = set.name;
    Yuv::Selection sel;
    sel.mSensorId = s.id;
    // The selection gets a copy of its own, and the same controls go into the request further
    // down.
    if (set.hasApp) sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(app));
    MERROR neg = drv.negotiate(sel);
    trace["negotiate"] = neg;
    trace["selection"] = selectionJson(sel);
    if (set.hasApp) trace["app"] = camsim::metadataToJson(app, metadata::Container::APP);

    // These are the values a declined set reports; the block below replaces them only after an
    // accepted negotiation.
    std::string outcome = "declined", equal = "", releases = "0";
    // Zero means accepted. For any other answer init() and process() are skipped, but the trace
    // file and the row are still written.
    if (neg == 0) {
        drv.init();
        auto in = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
        auto out = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
        if (!in || !out) {
            std::fprintf(stderr, "camsim capture: cannot allocate the capture images\n");
            drv.uninit();
            return false;
        }
        // The scene is copied for each run because all sets of a sensor share it; a provider that
        // writes to its input cannot affect the next set. Both images have the same format and
        // size, so whole planes can be copied.
        for (size_t p = 0; p < 2; ++p)
            std::memcpy(in->plane(p), scene.plane(p), in->getBufSizeInBytes(p));
        auto req = std::make_shared<Yuv::Request>();
        req->mSensorId = s.id;
        req->mIBufferFull = camhal::bufferHandle(in, "input");
        req->mOBufferFull = camhal::bufferHandle(out, "output");
        req->mIMetadataApp = camhal::metadataHandle(app, "app");
        req->mIMetadataDynamic = camhal::metadataHandle(camhal::MetaBuilder().i32(MTK_3A_FEATURE_AWB_CCT, 5200).build(), "dynamic");
        req->mIMetadataHal = camhal::metadataHandle(IMetadata(), "hal");
        MERROR st = drv.process(req);
        auto done = drv.callback()->completed();
        trace["process"] = st;
        trace["completions"] = json::array();
        for (const auto& d : done) trace["completions"].push_back(d.second);
        auto shots = kelostandin::calls(kelostandin::Op::ShotStreamProcessV2);
        // The list is empty when the provider returned without calling the algorithm, and the
        // trace then has no "algorithm" or "block" entry. With several calls the last one is
        // reported.
        if (!shots.empty()) {
            trace["algorithm"] = {{"type", shots.back().value}, {"index", shots.back().index},
                                  {"status", shots.back().status}};
            if (shots.back().params) trace["block"] = blockJson(*shots.back().params);
            // Limited to one set, so that a sensor's boxes are noted once and not for every set.
            // It needs a photograph as the scene.
            if (const camsim::Scene* sc = camsim::activeScene(); sc && shots.back().params && set.name == "beauty mode bit") {
                const _tagKeloFaceInfo& fi = shots.back().params->faceInfo;
                const std::vector<camsim::Box> boxes = camsim::blockFaceBoxes(fi);
                camsim::noteBlockFaces("THIRD_PARTY_FB (" + sensorName + ")", boxes, sc->cover(kW, kH), kW, kH);
            }
        }
        // Counted before drv.uninit(), so the number covers the releases made up to the end of
        // process().
        releases = std::to_string(kelostandin::callCount(kelostandin::Op::ReleaseShotInstance));
        trace["releaseShotInstance"] = kelostandin::callCount(kelostandin::Op::ReleaseShotInstance);
        bool same = samePixels(*in, *out);
        trace["outputEqualsInput"] = same;
        equal = same ? "yes" : "no";
        outcome = st == 0 ? "processed" : "process " + std::to_string(st);
        // The suffix follows the set's flag and not the recorded status. A provider that hides the
        // failure from the HAL shows as "processed (algorithm failed)".
        if (set.fail) outcome += " (algorithm failed)";

        std::string base = "capture/" + sensorName + "/" + slug(set.name);
        const std::vector<MRect> faces = stillFaces();
        // Corner form again, so without a face this tiny rectangle centres the crop on the still.
        // For the first built-in face the centre (1499,1199) less 384 gives the crop origin
        // (1115,815). The origin is limited to 0..3232 across and 0..2232 down, and the crop
        // itself is origin plus size, as view() expects.
        const MRect f = faces.empty() ? MRect(kW / 2 - 1, kH / 2 - 1, kW / 2, kH / 2) : faces[0];
        // Kept inside the still: a detected face may sit at its edge.
        MRect crop(std::min(kW - kCropSize, std::max(0, (f.p.x + f.s.w) / 2 - kCropSize / 2)),
                   std::min(kH - kCropSize, std::max(0, (f.p.y + f.s.h) / 2 - kCropSize / 2)), kCropSize, kCropSize);
        auto inThumb = view(*in, MRect(0, 0, kW, kH), kThumbScale), outThumb = view(*out, MRect(0, 0, kW, kH), kThumbScale);
        auto inFace = view(*in, crop, 1), outFace = view(*out, crop, 1);
        std::string label = sensorName + ", " + set.name;
        if (inThumb && outThumb && inFace && outFace) {
            savePicture(ctx, *inThumb, base + "_in.png", label + ": input", pics);
            savePicture(ctx, *outThumb, base + "_out.png", label + ": output", pics);
            savePicture(ctx, *inFace, base + "_in_face.png", label + ": input, first face (full resolution)", pics);
            savePicture(ctx, *outFace, base + "_out_face.png", label + ": output, first face (full resolution)", pics);
        }
        drv.uninit();
    }
    camsim::writeTextFile(ctx.outPath("capture/" + sensorName + "/" + slug(set.name) + ".json"), trace.dump(2) + "\n");
    // The order of the cells must match the table head in runCapture(), whose printf also picks
    // them by index.
    rows.push_back({sensorName, set.name, neg == 0 ? "accepted" : "declined (" + std::to_string(neg) + ")", outcome,
                    equal, releases});
    kelostandin::setRecordBlocks(false);
    return true;
}

// Fills the list from the built-in sets or from the controls file, never from both. False comes
// after a message, and runCapture() turns it into exit code 2.
bool loadSets(std::vector<ControlSet>& sets) {
    if (gOpt.controls.empty()) {
        sets = builtinSets();
        return true;
    }
    std::ifstream in(gOpt.controls);
    if (!in) {
        std::fprintf(stderr, "camsim capture: cannot read %s\n", gOpt.controls.c_str());
        return false;
    }
    // Parsing runs with exceptions off, so broken JSON comes back as a discarded value, which the
    // next test catches before anything else is asked of it.
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("sets") || !j["sets"].is_array()) {
        std::fprintf(stderr, "camsim capture: %s is not an object with a list \"sets\"\n", gOpt.controls.c_str());
        return false;
    }
    for (const json& e : j["sets"]) {
        // The types are checked before any get<>(), which would throw on a mismatch. One bad entry
        // rejects the whole file.
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
            (e.contains("app") && !e["app"].is_object()) || (e.contains("fail") && !e["fail"].is_boolean())) {
            std::fprintf(stderr, "camsim capture: a set needs a text \"name\", an object \"app\" and a bool \"fail\"\n");
            return false;
        }
        ControlSet s;
        s.name = e["name"].get<std::string>();
        // An empty "app" object and a missing one differ: the first negotiates with the base
        // controls alone, the second with no app metadata.
        s.hasApp = e.contains("app");
        if (s.hasApp) s.app = e["app"];
        s.fail = e.value("fail", false);
        sets.push_back(s);
    }
    return true;
}

// Returns 2 when the options, the controls file or the device do not allow a run, and 1 when a
// run, an allocation or the ledger fails. The report section is added only if every run was made.
int runCapture(camsim::SimContext& ctx) {
    std::vector<ControlSet> sets;
    if (!loadSets(sets)) return 2;
    std::vector<std::pair<int, std::string>> which;
    const std::pair<camsim::SensorRole, const char*> roles[] = {{camsim::SensorRole::Wide, "back"},
                                                                {camsim::SensorRole::Front, "front"}};
    for (const auto& r : roles) {
        // An unknown --sensors text matches neither role, which leaves the list empty and is
        // reported after the loop.
        if (gOpt.sensors != "both" && gOpt.sensors != r.second) continue;
        const camsim::SimSensor* s = camsim::needSensor("capture", r.first);
        if (!s) return 2;
        which.emplace_back(s->id, r.second);
    }
    if (which.empty()) {
        std::fprintf(stderr, "camsim capture: --sensors is back, front or both\n");
        return 2;
    }
    camsim::registerStaticMetadata();
    // Cleared before the first handle exists, so that the report at the end covers just this
    // command's runs.
    camhal::ledgerReset();
    std::vector<std::vector<std::string>> rows;
    std::vector<Picture> pics;
    for (const auto& w : which) {
        const camsim::SimSensor* s = camsim::sensor(w.first);
        if (!s) continue;
        auto scene = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
        if (!scene) {
            std::fprintf(stderr, "camsim capture: cannot allocate the scene\n");
            return 1;
        }
        // Each sensor gets noise of its own that repeats from run to run. The arithmetic is
        // unsigned and wraps at 32 bits: seed 2 on sensor id 0 gives 5308871522 - 4294967296 + 1 =
        // 1013904227.
        camsim::Noise noise(gOpt.seed * 2654435761u + static_cast<unsigned>(s->id) + 1);
        if (const camsim::Scene* sc = camsim::activeScene())
            camsim::fillNv21(sc->picture, sc->cover(kW, kH), *scene, [&noise] { return 2 * noise.next(); });
        else
            drawScene(*scene, noise);
        // All sets run on the one scene, so differences between their outputs come from the
        // controls.
        for (const ControlSet& set : sets)
            if (!runOne(ctx, *s, w.second, *scene, set, rows, pics)) return 1;
    }
    // The driver's teardown: every handle released once, every request completed once.
    std::string ledger = camhal::ledgerReport();
    // An empty text means the books balance. The check must follow the loop, when each run's
    // driver and request are gone.
    if (!ledger.empty()) {
        std::fprintf(stderr, "camsim capture: handle and completion ledger:\n%s", ledger.c_str());
        return 1;
    }
    for (const auto& r : rows)
        std::printf("camsim capture: %-5s %-20s %-14s %s%s\n", r[0].c_str(), r[1].c_str(), r[2].c_str(), r[3].c_str(),
                    r[4].empty() ? "" : (", output equals input: " + r[4]).c_str());

    const camsim::Scene* photo = camsim::activeScene();
    std::string html =
        "<p>One 4000x3000 NV21 still per control set and sensor: " +
        (photo ? "the photograph " + camsim::htmlEscape(photo->path) + " with its detected faces"
               : std::string("a scene with two faces")) +
        " (the app's face rectangles), "
        "app controls on top of orientation, crop, zoom and local time. The provider accepts only when a control asks "
        "for an effect it serves. Per run: capture/&lt;sensor&gt;/&lt;set&gt;.json with the selection answer, the "
        "block fields the algorithm saw, the completions and the release calls. The stand-in's beauty smooths inside "
        "the faces; the failure run's output is the input unchanged.</p>\n";
    html += camsim::htmlTable({"sensor", "control set", "negotiate", "process", "output equals input",
                               "release_shot_instance calls"},
                              rows);
    html += "<div>";
    // Captions are escaped because set names can come from a controls file. The path needs none,
    // as slug() leaves only letters, digits and underscores of the name.
    for (const auto& p : pics)
        html += "<figure style=\"display:inline-block\"><img width=\"360\" src=\"" + p.path + "\" alt=\"" +
                camsim::htmlEscape(p.caption) + "\"><figcaption>" + camsim::htmlEscape(p.caption) + "</figcaption></figure>";
    html += "</div>\n";
    ctx.addSection("Capture beauty", html);
    return 0;
}

// Binds the options to gOpt. The --sensors text is not checked here but in runCapture().
void setupCapture(CLI::App& app) {
    app.add_option("--seed", gOpt.seed, "seed of the scene noise")->capture_default_str();
    app.add_option("--controls", gOpt.controls, "JSON file of control sets replacing the built-in ones");
    app.add_option("--sensors", gOpt.sensors, "back, front or both")->capture_default_str();
    camsim::addSceneOptions(app);
}

}  // namespace

CAMSIM_COMMAND("capture", "capture beauty stills on the back wide and the front sensor", 40, setupCapture, runCapture);
