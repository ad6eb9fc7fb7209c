// camsim srzoom: a super-resolution zoom capture on the back tele sensor at
// zoom 4x, as the HAL drives it: six frames negotiated one by one, then
// processed one by one; the provider fuses them on the last. The scene is a
// synthetic fine-detail chart (a zone plate, stripes of 3 to 8 pixel periods
// and a flat patch), each frame shifted by a seeded sub-pixel amount and
// carrying seeded noise. A second run scripts the algorithm to fail and shows
// the first input delivered as the output.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/DumpRoot.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <kelo_standin/AlgoRecorder.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Device.h"
#include "MetaJson.h"
#include "PngWriter.h"
#include "SceneNoise.h"
#include "SceneInput.h"
#include "SimCommand.h"
#include "kelo3rd/CameraAlgoParams.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using nlohmann::json;
using NSCam::metadata::Container;

// The size of every frame and of the chart. The report text spells out 1280x960 itself, so it
// needs the same edit.
constexpr int kW = 1280, kH = 960;
constexpr MINT32 kClearZoom = 0x1000000;
// The flat patch of the chart, and the part of it the noise is measured on
// (inside it by more than any frame's shift).
constexpr int kFlatX = 1040, kFlatY = 760;
// Covers columns 1048 to 1247 and rows 768 to 927. That leaves 8 pixels to the patch's left and
// top edges against a largest shift of 0.75, so no stripe leaks into the measurement.
constexpr int kMeasureX = kFlatX + 8, kMeasureY = kFlatY + 8, kMeasureW = 200, kMeasureH = 160;
// The zone plate's centre and the magnified crop around it.
constexpr int kZoneX = 320, kZoneY = 320, kZoneR = 300;
// Takes columns 380 to 619 and rows 230 to 409, the right side of the plate where the rings get
// finest. Enlarged three times it makes a 720x540 picture.
constexpr int kCropX = kZoneX + 60, kCropY = kZoneY - 90, kCropW = 240, kCropH = 180, kCropScale = 3;

// The zoom travels to the provider as metadata and does not scale the chart. dump applies to the
// fused run alone.
struct Options {
    unsigned seed = 1;
    float zoom = 4.0f;
    bool failRun = true;
    bool dump = false;
};
Options gOpt;

constexpr double kPi = 3.14159265358979323846;

// The chart's luma at a continuous position.
double chart(double x, double y) {
    // The order of the tests matters: the flat patch lies inside the area right of column 680, so
    // it has to be decided before the stripes.
    double dx = x - kZoneX, dy = y - kZoneY;
    double r2 = dx * dx + dy * dy;
    if (r2 < double(kZoneR) * kZoneR)  // rings up to about 2.5 pixels apart at the rim
        return 128.0 + 90.0 * std::cos(kPi * r2 / (2.5 * kZoneR));
    if (x >= kFlatX && y >= kFlatY) return 128.0;
    if (x >= 680) {
        // Four bands of vertical stripes, then horizontal ones, 3 to 8 pixel periods.
        static const double kPeriods[] = {3.0, 4.0, 6.0, 8.0};
        // The bands change at y = 150, 260 and 370, and below row 480 the horizontal stripes
        // change at x = 830, 980 and 1130. The clamp keeps positions outside these ranges on the
        // first or last period instead of outside the table.
        int band = std::min(3, std::max(0, int((y - 40) / 110)));
        if (y < 480) return 128.0 + 80.0 * std::sin(2.0 * kPi * x / kPeriods[band]);
        band = std::min(3, std::max(0, int((x - 680) / 150)));
        return 128.0 + 80.0 * std::sin(2.0 * kPi * y / kPeriods[band]);
    }
    return 70.0 + 100.0 * y / kH;
}

// One frame of the burst: the chart shifted by (sx, sy) with seeded noise.
void drawFrame(camhal::HostImageBuffer& img, double sx, double sy, camsim::Noise& noise) {
    uint8_t* y = img.plane(0);
    uint8_t* uv = img.plane(1);
    const size_t ys = img.getBufStridesInBytes(0), uvs = img.getBufStridesInBytes(1);
    for (int row = 0; row < kH; ++row)
        for (int col = 0; col < kW; ++col) {
            // The chart is a function of continuous coordinates, so a shift of 0.3 pixel is
            // evaluated exactly and no interpolation softens the detail. Noise is drawn once per
            // pixel in row order.
            double v = chart(col + sx, row + sy) + noise.next();
            y[row * ys + col] = static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, v))));
        }
    for (int row = 0; row < kH / 2; ++row)
        for (int col = 0; col < kW / 2; ++col) {
            // Chroma takes no part in the shift or the noise. V rises from 128 in the first row to
            // 137 in the last, and U is constant; V comes first in each pair, the NV21 order.
            uv[row * uvs + 2 * col] = static_cast<uint8_t>(128 + 10 * row / (kH / 2));  // V
            uv[row * uvs + 2 * col + 1] = 124;                                           // U
        }
}

// Standard deviation of the luma over the flat patch.
double flatNoise(const IImageBuffer& img) {
    const auto* y = reinterpret_cast<const uint8_t*>(img.getBufVA(0));
    const size_t ys = img.getBufStridesInBytes(0);
    double sum = 0, sum2 = 0;
    for (int row = kMeasureY; row < kMeasureY + kMeasureH; ++row)
        for (int col = kMeasureX; col < kMeasureX + kMeasureW; ++col) {
            double v = y[row * ys + col];
            sum += v;
            sum2 += v * v;
        }
    const double n = double(kMeasureW) * kMeasureH, mean = sum / n;
    // The mean of the squares minus the square of the mean, over 200 * 160 = 32000 samples.
    // Rounding can push that difference slightly below zero for an even area, and the max then
    // keeps the square root from returning NaN.
    return std::sqrt(std::max(0.0, sum2 / n - mean * mean));
}

// Compares the raw bytes of the luma and the chroma plane up to the smaller buffer size, row
// padding included. Two images therefore need the same strides to count as equal.
bool sameImage(const IImageBuffer& a, const IImageBuffer& b) {
    for (size_t p = 0; p < 2; ++p)
        if (std::memcmp(reinterpret_cast<const void*>(a.getBufVA(p)), reinterpret_cast<const void*>(b.getBufVA(p)),
                        std::min(a.getBufSizeInBytes(p), b.getBufSizeInBytes(p))) != 0)
            return false;
    return true;
}

// The luma of the crop around the zone plate, enlarged, as a grey picture.
bool writeCropPng(const std::string& path, const IImageBuffer& img, std::string* err) {
    const auto* y = reinterpret_cast<const uint8_t*>(img.getBufVA(0));
    const size_t ys = img.getBufStridesInBytes(0);
    const int w = kCropW * kCropScale, h = kCropH * kCropScale;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            // Integer division repeats each source pixel in a 3x3 block, so the enlargement adds
            // no smoothing of its own and the detail stays comparable between input and output.
            uint8_t v = y[(kCropY + row / kCropScale) * ys + kCropX + col / kCropScale];
            uint8_t* px = &rgb[(size_t(row) * w + col) * 3];
            px[0] = px[1] = px[2] = v;
        }
    return camsim::writeRgbPng(path, w, h, rgb, err);
}

json recordJson(const VImageInfo2& r) {
    return {{"size", {r.width, r.height}},
            {"stride", {r.stride[0], r.stride[1]}},
            {"scanline", {r.scanline[0], r.scanline[1]}},
            {"planeSize", {r.planeSize[0], r.planeSize[1]}},
            {"fd", {r.fd[0], r.fd[1]}},
            {"format", r.format}};
}

json blockJson(const CameraAlgoParams& b) {
    json faces = json::array();
    // The loop is bounded by the size of the face array, whatever count the block holds. The count
    // itself goes into the trace unchanged, so a number above the limit remains visible.
    for (int i = 0; i < std::min<int>(b.faceInfo.faceNum, KELO_MAX_FACES); ++i)
        faces.push_back({b.faceInfo.rect[i].left, b.faceInfo.rect[i].top, b.faceInfo.rect[i].right,
                         b.faceInfo.rect[i].bottom});
    return {{"shotMode", b.shotMode},
            {"cameraTypeShot", std::string(b.cameraTypeShot, strnlen(b.cameraTypeShot, sizeof(b.cameraTypeShot)))},
            {"cameraFacingShot", b.cameraFacingShot},
            {"jpegOrientation", b.jpegOrientation},
            {"zoomRatio", b.zoomRatio},
            {"dumpTimestamp", b.dumpTimestamp},
            {"faceInfo", {{"faceNum", b.faceInfo.faceNum}, {"rects", faces}}}};
}

// Builds the app metadata of one frame. runBurst uses frame 0's for the controls of the burst and
// calls it again through editApp for the frame being prepared.
IMetadata appFor(int frame) {
    const char* localtime = "20261223180500";
    IMetadata::IEntry lt(KELO_CONTROL_LOCALTIME);
    // Each character goes in as one MINT32 holding its character code.
    for (const char* c = localtime; *c; ++c) lt.push_back(static_cast<MINT32>(*c), Type2Type<MINT32>());
    IMetadata m = camhal::MetaBuilder()
                      .i32(KELO_CONTROL_CURRENTMODE, kClearZoom)
                      .f(KELO_CONTROL_ZOOM_RATIO, gOpt.zoom)
                      .i32(ANDROID_JPEG_ORIENTATION, 90)
                      .build();
    if (const camsim::Scene* photo = camsim::activeScene()) {
        IMetadata::IEntry faces(MTK_STATISTICS_FACE_RECTANGLES);
        // This provider reads its face tag as origin and size, as the built-in face is written.
        for (const MRect& r : camsim::faceTagRects(*photo, photo->cover(kW, kH), kW, kH))
            faces.push_back(MRect(r.p.x, r.p.y, r.s.w - r.p.x, r.s.h - r.p.y));
        // A photograph without faces leaves the tag out instead of writing an empty entry.
        if (faces.count() > 0) m.update(MTK_STATISTICS_FACE_RECTANGLES, faces);
    } else {
        IMetadata::IEntry face(MTK_STATISTICS_FACE_RECTANGLES);
        // The face moves down by one pixel per frame, to y = 562 in frame 2. The rectangle in the
        // algorithm's block therefore tells which frame's metadata it came from.
        face.push_back(MRect(900, 560 + frame, 120, 140));
        m.update(MTK_STATISTICS_FACE_RECTANGLES, face);
    }
    m.update(KELO_CONTROL_LOCALTIME, lt);
    return m;
}

// What runSrZoom needs once the burst is gone. The shared pointers keep the two images alive after
// the driver is destroyed, as the pictures are written later.
struct BurstResult {
    std::shared_ptr<camhal::HostImageBuffer> firstIn, out;
    double noiseIn = 0, noiseOut = 0;
    bool outIsFirstInput = false;
    // Stays at -1 when the burst never reached the algorithm.
    int algoStatus = -1;
    std::vector<MERROR> statuses;
    bool completedInOrder = false;
    // Zero by default, so a failure run that was skipped passes the buffer check in runSrZoom.
    long held = 0;
};

// One burst through the provider, driven as the HAL drives it; writes its
// trace under srzoom/<name>/.
int runBurst(camsim::SimContext& ctx, const std::string& name, bool fail, BurstResult& res) {
    auto drv = camhal::ProviderDriver<MultiFrame>::fromRegistry("TP_SRZOOM");
    if (!drv) {
        std::fprintf(stderr, "camsim srzoom: no provider named TP_SRZOOM is registered\n");
        return 1;
    }
    // Done per burst, so the calls read back after the run belong to this burst, and ahead of the
    // scripted failure so that the script is set on a recorder already reset.
    kelostandin::reset();
    kelostandin::setRecordBlocks(true);
    if (fail) kelostandin::scriptStatus(kelostandin::Op::ShotStreamProcessV2, STATE_FAIL, 1);
    // The product wraps at 32 bits, which spreads neighbouring seeds far apart. The small offsets
    // separate the shifts from the noise and the failed run from the fused one, while the same
    // seed still repeats both bursts exactly.
    std::mt19937 rng(gOpt.seed * 2654435761u + (fail ? 7u : 0u));
    std::uniform_real_distribution<double> shift(-0.75, 0.75);
    camsim::Noise noise(gOpt.seed * 2654435761u + (fail ? 13u : 1u));
    json trace;
    const int tele = camsim::sensorWithRole(camsim::SensorRole::Tele)->id;
    trace["sensor"] = tele;
    trace["zoom"] = gOpt.zoom;
    trace["scriptedFailure"] = fail;

    // The provider reads its dump switch when it is built: set before.
    if (gOpt.dump && !fail) {
        camhal::setProperty("vendor.debug.camera.superzoom.dump", "1");
        camhal::setDumpRoot(ctx.outPath("srzoom/dumps/"));
        // The provider obtained above was built with the switch off, so it is fetched again while
        // the switch is on. Switching it off right afterwards keeps the failure run's provider
        // from dumping. The dump root stays in place until the burst has run.
        drv = camhal::ProviderDriver<MultiFrame>::fromRegistry("TP_SRZOOM");
        camhal::setProperty("vendor.debug.camera.superzoom.dump", "0");
    }
    camhal::BurstDriver burst(drv.provider());
    burst.sensorId = tele;
    burst.appControl = appFor(0);
    burst.editApp = [](int i, IMetadata& app) { app = appFor(i); };
    burst.imageSize = MSize(kW, kH);
    std::vector<std::pair<double, double>> shifts;
    burst.fillInput = [&](int i, camhal::HostImageBuffer& img) {
        // Frame 0 keeps its position and serves as the reference for the noise and output
        // comparisons. The other frames draw two values, each within 0.75 pixel. They are stored
        // in the order of the calls, which the trace later matches to frames by index.
        double sx = i == 0 ? 0.0 : shift(rng), sy = i == 0 ? 0.0 : shift(rng);
        shifts.emplace_back(sx, sy);
        if (const camsim::Scene* photo = camsim::activeScene())
            camsim::fillNv21(photo->picture, photo->cover(kW, kH), img, camsim::noiseOf(noise), sx, sy);
        else
            drawFrame(img, sx, sy, noise);
    };
    const MERROR negotiated = burst.negotiate();
    for (const auto& f : burst.frames()) {
        json s = {{"index", f.sel.mRequestIndex},
                  {"status", f.negotiated},
                  {"mRequestCount", f.sel.mRequestCount},
                  {"inputRequired", bool(f.sel.mIBufferFull.getRequired())},
                  {"outputRequired", bool(f.sel.mOBufferFull.getRequired())}};
        if (auto add = f.sel.mIMetadataHal.getAddtional())
            s["additionalHal"] = camsim::metadataToJson(*add, Container::HAL);
        trace["negotiate"].push_back(s);
    }
    // Also refuses an accepted burst without frames, because frame 0 is accessed right after this.
    if (negotiated != 0 || burst.count() < 1) {
        std::fprintf(stderr, "camsim srzoom: the provider declined the burst (%d)\n", negotiated);
        return 1;
    }
    res.out = burst.frame(0).output ? std::static_pointer_cast<camhal::HostImageBuffer>(burst.frame(0).output->image())
                                    : nullptr;
    res.firstIn = burst.frame(0).input
                      ? std::static_pointer_cast<camhal::HostImageBuffer>(burst.frame(0).input->image())
                      : nullptr;
    if (!res.out || !res.firstIn) {
        std::fprintf(stderr, "camsim srzoom: frame 0 has no input or output image\n");
        return 1;
    }
    // Fills the output with black luma and neutral chroma before the run. An output that nobody
    // writes then differs from the first input and cannot pass for a delivered picture.
    std::memset(res.out->plane(0), 0, res.out->getBufSizeInBytes(0));
    std::memset(res.out->plane(1), 128, res.out->getBufSizeInBytes(1));
    for (int i = 0; i < burst.count(); ++i) {
        const auto& f = burst.frame(i);
        json fr = {{"index", i}};
        if (size_t(i) < shifts.size()) fr["shift"] = {shifts[i].first, shifts[i].second};
        if (f.app) fr["app"] = camsim::metadataToJson(*f.app->meta(), Container::APP);
        if (f.hal) fr["hal"] = camsim::metadataToJson(*f.hal->meta(), Container::HAL);
        trace["frames"].push_back(fr);
    }
    burst.run();
    // Put back before the results are gathered, so the redirected folder does not carry over to
    // the failure run.
    if (gOpt.dump && !fail) camhal::setDumpRoot("");

    auto shots = kelostandin::calls(kelostandin::Op::ShotStreamProcessV2);
    if (!shots.empty()) {
        const auto& c = shots.back();
        json call = {{"type", c.value}, {"index", c.index}, {"status", c.status}};
        for (const auto& r : c.in2) call["in"].push_back(recordJson(r));
        for (const auto& r : c.out2) call["out"].push_back(recordJson(r));
        if (c.params) call["block"] = blockJson(*c.params);
        const camsim::Scene* photo = camsim::activeScene();
        // Face boxes are noted for the fused run alone, and when a photograph supplied the faces.
        if (photo && c.params && !fail) {
            const _tagKeloFaceInfo& fi = c.params->faceInfo;
            const std::vector<camsim::Box> boxes = camsim::blockFaceBoxes(fi);
            camsim::noteBlockFaces("TP_SRZOOM", boxes, photo->cover(kW, kH), kW, kH);
        }
        trace["algorithm"] = call;
        res.algoStatus = c.status;
    }
    auto done = burst.completed();
    // Starts from the count, so a missing or doubled completion already clears the flag. The loop
    // then requires completion i to belong to frame i.
    res.completedInOrder = done.size() == size_t(burst.count());
    for (size_t i = 0; i < done.size(); ++i) {
        res.statuses.push_back(done[i].second);
        trace["completed"].push_back({{"index", done[i].first->mRequestIndex}, {"status", done[i].second}});
        if (burst.indexOf(done[i].first) != int(i)) res.completedInOrder = false;
    }
    res.held = burst.outstandingBuffers();
    trace["buffersStillHeld"] = res.held;

    res.noiseIn = flatNoise(*res.firstIn);
    res.noiseOut = flatNoise(*res.out);
    // For the scripted failure this is the result that counts: the provider has to deliver frame 0
    // unchanged. In the fused run it would mean that nothing was merged.
    res.outIsFirstInput = sameImage(*res.firstIn, *res.out);
    trace["noise"] = {{"input0", res.noiseIn}, {"output", res.noiseOut}};
    trace["outputIsFirstInput"] = res.outIsFirstInput;
    camsim::writeTextFile(ctx.outPath("srzoom/" + name + "/trace.json"), trace.dump(2) + "\n");
    kelostandin::setRecordBlocks(false);
    return 0;
}

std::string figure(const std::string& path, const std::string& caption, int width) {
    return "<figure style=\"display:inline-block\"><img width=\"" + std::to_string(width) + "\" src=\"" + path +
           "\" alt=\"" + camsim::htmlEscape(caption) + "\"><figcaption>" + camsim::htmlEscape(caption) +
           "</figcaption></figure>";
}

bool picture(camsim::SimContext& ctx, const IImageBuffer& img, const std::string& rel, bool crop) {
    std::string err;
    bool ok = crop ? writeCropPng(ctx.outPath(rel), img, &err) : camsim::writeYuvPng(ctx.outPath(rel), img, &err);
    if (!ok) std::fprintf(stderr, "camsim srzoom: %s\n", err.c_str());
    return ok;
}

// Joins the statuses with spaces, such as "0 0 0", and says "none" when no request completed, so
// the table cell is never blank.
std::string statusText(const std::vector<MERROR>& s) {
    std::string t;
    for (MERROR v : s) t += (t.empty() ? "" : " ") + std::to_string(v);
    return t.empty() ? "none" : t;
}

// Returns 2 for a bad zoom or a missing tele sensor, and 1 when a burst, a picture or the final
// check fails. The failure run starts only after the fused one has gone through.
int runSrZoom(camsim::SimContext& ctx) {
    // Written as a negated comparison because NaN compares false with everything: a plain zoom <=
    // 0 test would let it pass.
    if (!(gOpt.zoom > 0.0f)) {
        std::fprintf(stderr, "camsim srzoom: --zoom must be positive\n");
        return 2;
    }
    if (!camsim::needSensor("srzoom", camsim::SensorRole::Tele)) return 2;
    camsim::registerStaticMetadata();
    BurstResult fused, failed;
    int rc = runBurst(ctx, "fused", false, fused);
    if (rc == 0 && gOpt.failRun) rc = runBurst(ctx, "failure", true, failed);
    if (rc != 0) return rc;

    bool pics = picture(ctx, *fused.firstIn, "srzoom/fused/input0.png", false) &&
                picture(ctx, *fused.out, "srzoom/fused/output.png", false) &&
                picture(ctx, *fused.firstIn, "srzoom/fused/input0_detail.png", true) &&
                picture(ctx, *fused.out, "srzoom/fused/output_detail.png", true);
    // failed.out is set by the failure run alone, so dereferencing it without this condition would
    // use a null pointer.
    if (gOpt.failRun)
        pics = pics && picture(ctx, *failed.out, "srzoom/failure/output.png", false);
    if (!pics) return 1;

    // The noise ratio is there for the reader and does not decide the exit status. The yardstick
    // is 1/sqrt(6) = 0.408, for six equal frames with independent noise.
    const double ratio = fused.noiseIn > 0 ? fused.noiseOut / fused.noiseIn : 0.0;
    std::printf("camsim srzoom: six frames fused, flat-patch noise %.2f -> %.2f (ratio %.2f, 1/sqrt(6) = 0.41)\n",
                fused.noiseIn, fused.noiseOut, ratio);
    char line[160];
    std::string html =
        "<p>Six 1280x960 NV21 frames of a fine-detail chart on the back tele sensor at zoom " +
        camsim::htmlEscape(std::to_string(gOpt.zoom)) +
        "x, each shifted by a seeded sub-pixel amount, with seeded noise. Negotiation, per-frame metadata, the "
        "algorithm call with its records and block, and the completions: srzoom/&lt;run&gt;/trace.json.</p>\n<div>" +
        figure("srzoom/fused/input0.png", "input, frame 0", 400) + figure("srzoom/fused/output.png", "fused output", 400) +
        "</div>\n<div>" + figure("srzoom/fused/input0_detail.png", "frame 0, zone plate enlarged 3x", 360) +
        figure("srzoom/fused/output_detail.png", "output, zone plate enlarged 3x", 360) + "</div>\n";
    std::vector<std::vector<std::string>> rows;
    std::snprintf(line, sizeof(line), "%.2f -> %.2f (ratio %.2f; six equal frames averaged: 0.41)", fused.noiseIn,
                  fused.noiseOut, ratio);
    rows.push_back({"fused", std::to_string(fused.algoStatus), line, fused.outIsFirstInput ? "yes" : "no",
                    statusText(fused.statuses), fused.completedInOrder ? "yes" : "no", std::to_string(fused.held)});
    if (gOpt.failRun) {
        // The buffer can be used again, since the row for the fused run already holds its own copy
        // of the text.
        std::snprintf(line, sizeof(line), "%.2f -> %.2f", failed.noiseIn, failed.noiseOut);
        rows.push_back({"scripted failure", std::to_string(failed.algoStatus), line,
                        failed.outIsFirstInput ? "yes" : "no", statusText(failed.statuses),
                        failed.completedInOrder ? "yes" : "no", std::to_string(failed.held)});
        html += "<div>" + figure("srzoom/failure/output.png", "output of the failed run: frame 0 delivered", 400) +
                "</div>\n";
    }
    html += camsim::htmlTable({"run", "algorithm status", "flat-patch noise (input 0 -> output)",
                               "output is input 0", "completion statuses", "in arrival order", "buffers still held"},
                              rows);
    if (gOpt.dump) {
        std::vector<std::vector<std::string>> files;
        std::error_code ec;
        // With the error code, a folder that does not exist yields an empty loop instead of an
        // exception, and the table simply has no rows.
        for (const auto& e : std::filesystem::directory_iterator(ctx.outDir + "/srzoom/dumps/superzoom", ec))
            files.push_back({"srzoom/dumps/superzoom/" + e.path().filename().string(),
                             std::to_string(e.file_size(ec))});
        // The order in which a directory is listed is unspecified; sorting by path makes the
        // report repeatable.
        std::sort(files.begin(), files.end());
        html += "<p>Dumps of the fused run (the device's folder moved under the output folder):</p>\n" +
                camsim::htmlTable({"file", "bytes"}, files);
    }
    ctx.addSection("Super-resolution zoom", html);
    // Both runs must hand back their buffers. Completion order is required of the fused run, and
    // delivery of the first input of the failed run if it took place. The section is added before
    // this check, so the report is there to explain a failure.
    if (fused.held != 0 || failed.held != 0 || !fused.completedInOrder || (gOpt.failRun && !failed.outIsFirstInput)) {
        std::fprintf(stderr, "camsim srzoom: the burst did not end as it should (see the report)\n");
        return 1;
    }
    return 0;
}

void setupSrZoom(CLI::App& app) {
    app.add_option("--seed", gOpt.seed, "seed of the shifts and the noise")->capture_default_str();
    app.add_option("--zoom", gOpt.zoom, "zoom ratio the app asks for")->capture_default_str();
    // The leading exclamation mark makes the flag store false when it is given, so failRun stays
    // true by default and --no-failure-run clears it.
    app.add_flag("!--no-failure-run", gOpt.failRun, "skip the run with a scripted algorithm failure");
    app.add_flag("--dump", gOpt.dump,
                 "dump the fused run's frames (the device's /data/vendor/camera_dump/ lands in srzoom/dumps/)");
    camsim::addSceneOptions(app);
}

}  // namespace

CAMSIM_COMMAND("srzoom", "a six-frame super-resolution zoom burst on the back tele sensor", 90, setupSrZoom,
               runSrZoom);
