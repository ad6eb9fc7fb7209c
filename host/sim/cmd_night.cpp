// camsim night: a night shot on the back wide sensor. A synthetic low-light
// raw scene with seeded noise is captured as a 10-frame raw14 burst that the
// scripted 3A plans; the burst goes through the night-shot provider in the
// HAL's order. The report shows the plan, the metadata each frame asks for,
// the algorithm's batches, pictures of one input and of the output, and the
// noise of a flat patch in both. A second burst is aborted in the middle.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <camhal_testing/Services.h>
#include <kelo_standin/AlgoRecorder.h>
#include <kelo_standin/RawSamples.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BurstSim.h"
#include "Device.h"
#include "RawPlane.h"
#include "SceneInput.h"
#include "SimCommand.h"

namespace {

using namespace NSCam;
using json = nlohmann::json;
using kelostandin::Op;

// Derives from the shared raw-frame options so that setupNight can pass the same object to the
// common option helper and add just this one field.
struct NightOptions : camsim::RawFrameOptions {
    int abortAfter;  // frames of the second burst before its abort
};
// The inner braces fill the base class part and the 4 is abortAfter.
NightOptions gOpt{{1024, 768, 7}, 4};

// Sizes kEVs and is the count sent in the scripted 3A reply, so the plan and its list cannot
// differ in length.
constexpr int kFrames = 10;
// Used in three places that have to agree: the level added to the rendered samples, the offset the
// ISP reports, and the level subtracted for the pictures.
constexpr int kBlack = 64;
constexpr double kNoiseSigma = 12.0;
// Indexed by frame number for brightness, for the reported exposure time and for the report.
const float kEVs[kFrames] = {0, 0, 0, 0, -1, 0, -1, 0, 0, 0};
// The flat grey patch where the noise is measured.
constexpr int kPatchX = 64, kPatchY = 64, kPatchW = 128, kPatchH = 128;

// Signal above black of the scene at (x, y): a dim room with a flat patch,
// a gradient and a few bright bars (a lit window).
double sceneSignal(int x, int y, int w, int h) {
    // Tested first, so neither the gradient nor a bar can reach into the patch. The signal there
    // is constant, and what varies within it in a rendered frame is the added noise.
    if (x >= kPatchX && x < kPatchX + kPatchW && y >= kPatchY && y < kPatchY + kPatchH) return 120.0;
    // The gradient runs from 30 in the top left corner to just under 160 in the bottom right.
    double s = 30.0 + 90.0 * x / w + 40.0 * y / h;
    // The bars are 24 pixels wide with gaps of 24, in the right third of the picture. In a
    // 1024x768 frame, (960, 192) has 960 / 24 = 40, which is even, so 124.4 becomes 524.4. At x =
    // 984 the quotient is 41 and there is no bar.
    if (x > w * 2 / 3 && y > h / 5 && y < h / 2 && (x / 24) % 2 == 0) s += 400.0;
    return s;
}

// Brightness follows the scripted plan in kEVs, not the compensation the provider asks for. A
// frame at EV -1 is scaled by 2^-1, so the patch signal drops from 120 to 60. The generator is
// passed by reference and moves on with each frame, so frames get different noise.
void fillFrame(camhal::HostImageBuffer& img, int index, std::mt19937& rng) {
    if (const camsim::Scene* photo = camsim::activeScene()) {
        // A photograph in the back wide sensor's colour order, as dim as the built-in room.
        const int w = img.getImgSize().w, h = img.getImgSize().h;
        camsim::fillRawFrame(img,
                             camsim::rawScene(photo->picture, photo->cover(w, h),
                                              camsim::sensor(camsim::kBackWide)->colorFilter, false, 500.0),
                             std::pow(2.0, static_cast<double>(kEVs[index])), kNoiseSigma, kBlack, rng);
        return;
    }
    camsim::fillRawFrame(img, sceneSignal, std::pow(2.0, static_cast<double>(kEVs[index])), kNoiseSigma, kBlack, rng);
}

// Mean and standard deviation of the flat patch.
std::pair<double, double> patchNoise(const IImageBuffer& img) {
    const camsim::PatchStats s = camsim::patchStats(img, kPatchX, kPatchY, kPatchW, kPatchH);
    return {s.mean, s.sigma};
}

// The Bayer plane as grey.
bool savePlane(const std::string& path, const IImageBuffer& img) {
    return camsim::saveRawPlanePng(path, img, kBlack, 300.0, "night");
}

// runNight calls this after the host is started and before a burst is built, so the replies are
// there when negotiation begins.
void scriptHost() {
    camhal::resetHal3A();
    camsim::registerSensorDriverNames();
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting,
                         camhal::reply::customEV(kFrames, std::vector<float>(kEVs, kEVs + kFrames)));
    // Describes the same capture as the per-frame metadata in makeBurst: 100000 us is the
    // 100000000 ns used there at EV 0, and the two gains and the ISO of 3200 match as well. Change
    // both together.
    NS3Av3::CaptureParam_T exp{};
    exp.u4Eposuretime = 100000;
    exp.u4AfeGain = 8 * 1024;
    exp.u4IspGain = 4096;
    exp.u4RealISO = 3200;
    exp.i4LightValue_x10 = 10;
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetExposureParam, camhal::reply::exposure(exp));
    camhal::scriptIspCtrl(NS3Av3::EISPCtrl_GetOBOffset, camhal::reply::obOffset(kBlack, kBlack, kBlack, kBlack));
    // The table has 13 rows of 68 entries, 13 * 68 = 884. The loop sets the even positions 0 to 32
    // of each row to 1, which is 13 * 17 = 221 entries; the rest keep the tiny value. The last row
    // starts at 816 and its last 1 is at 848.
    std::vector<float> table(884, 0.000001f);
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 17; ++c) table[static_cast<size_t>(68 * r + 2 * c)] = 1.0f;
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetShadingGainTbl, camhal::reply::shadingTable(table));
}

// Sets up a burst without negotiating it, so the caller chooses how to run it; both bursts of
// runNight come from here. The caller's generator is captured by reference and has to outlive the
// returned driver.
camhal::BurstDriver makeBurst(NSPipelinePlugin::PipelinePlugin<NSPipelinePlugin::MultiFrame>::IProviderPtr p,
                              std::mt19937& rng) {
    camhal::BurstDriver d(std::move(p));
    // The result is used without a null check, which holds because runNight has already made sure
    // that a wide sensor exists.
    d.sensorId = camsim::sensorWithRole(camsim::SensorRole::Wide)->id;
    d.imageSize = MSize(gOpt.width, gOpt.height);
    d.appControl = camhal::MetaBuilder()
                       .i32(KELO_CONTROL_CURRENTMODE, 0x80000)
                       .i32(KELO_CONTROL_RAW14_CAPTURE, 1)
                       .i32(ANDROID_JPEG_ORIENTATION, 90)
                       .build();
    // The same timestamp is given to publishFaces below. The two have to stay in step, or the
    // faces would no longer belong to this burst's time.
    d.halBase = camsim::awbGains().i64(MTK_P1NODE_FRAME_TIMESTAMP, 1000000000).build();
    // Replaces the frame's dynamic metadata as a whole, so an entry the provider needs has to be
    // listed here. The exposure time is 100 ms at EV 0 and 50 ms for the frames at EV -1.
    d.editDynamic = [](int i, IMetadata& m) {
        const double gain = std::pow(2.0, static_cast<double>(kEVs[i]));
        m = camhal::MetaBuilder()
                .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 8 * 1024)
                .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 4096)
                .i32(MTK_3A_FEATURE_ADRC_GAIN, 1000)
                .i32(MTK_3A_FEATURE_AE_LUX_INDEX, 420)
                .i32(MTK_3A_FEATURE_AE_EXPOSURE_INDEX, 500)
                .i64(ANDROID_SENSOR_EXPOSURE_TIME, static_cast<MINT64>(100000000.0 * gain))
                .i32(MTK_SENSOR_SENSITIVITY, 3200)
                .build();
    };
    // Captures the generator and not d. The driver is returned by value, so a reference to the
    // local object could be left dangling.
    d.fillInput = [&rng](int i, camhal::HostImageBuffer& img) { fillFrame(img, i, rng); };
    // This provider takes its faces from the face container, the newest
    // result up to the burst's P1 timestamp.
    if (const camsim::Scene* photo = camsim::activeScene()) {
        // The same crop of the photograph as fillFrame renders, so the face positions fall on the
        // faces in the picture.
        const camsim::PictureRegion all = photo->cover(gOpt.width, gOpt.height);
        camhal::publishFaces(d.sensorId, 1000000000, camsim::faceSpecs(*photo, all, gOpt.width, gOpt.height),
                             camsim::faceArrays(*photo, all, gOpt.width, gOpt.height));
    }
    return d;
}

// Returns 2 for a bad size or a sensor that is not there. Later failures return 1, and some of
// them only after the whole report is written.
int runNight(camsim::SimContext& ctx) {
    // The lower limit is the far edge of the patch, 192 in both directions, so the noise
    // measurement stays inside the image. The even height keeps the two-row Bayer pattern whole.
    if (gOpt.width < kPatchX + kPatchW || gOpt.height < kPatchY + kPatchH || gOpt.width % 4 || gOpt.height % 2) {
        std::fprintf(stderr, "camsim night: the size must be at least 192x192, width a multiple of 4\n");
        return 2;
    }
    if (!camsim::needSensor("night", camsim::SensorRole::Wide)) return 2;
    camsim::startBurstHost();
    scriptHost();
    // Seeded once for the whole command. The second burst goes on from where the first left the
    // generator, so its noise differs while a run with the same seed repeats.
    std::mt19937 rng(gOpt.seed);

    auto drv = camhal::ProviderDriver<NSPipelinePlugin::MultiFrame>::fromRegistry("THIRD_PARTY_SUPER_NIGHT_SHOT");
    if (!drv) {
        std::fprintf(stderr, "camsim night: the night-shot provider is not registered\n");
        return 1;
    }
    json trace;
    std::string html;

    // ---- the burst
    camhal::BurstDriver d = makeBurst(drv.provider(), rng);
    const MERROR neg = d.negotiate();
    // A positive frame count is needed further down, where frame 0 is read and 1 / sqrt(count) is
    // computed.
    if (neg != 0 || d.count() < 1) {
        std::fprintf(stderr, "camsim night: negotiation declined (%d)\n", neg);
        return 1;
    }
    d.run();
    camsim::noteBurstFaces("THIRD_PARTY_SUPER_NIGHT_SHOT", d);
    const auto shots = kelostandin::calls(Op::ShotStreamProcessV2);
    std::vector<std::vector<std::string>> frameRows;
    for (int i = 0; i < d.count(); ++i) {
        auto app = d.frame(i).sel.mIMetadataApp.getAddtional();
        auto hal = d.frame(i).sel.mIMetadataHal.getAddtional();
        frameRows.push_back({std::to_string(i), std::to_string(kEVs[i]),
                             camsim::entryText<MINT32>(app, ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION),
                             camsim::entryText<MUINT8>(hal, KELO_NOT_LAST_FRAME),
                             camsim::entryText<MINT32>(hal, MTK_KELO_SUPER_NIGHT_ON),
                             camsim::entryText<MINT32>(hal, MTK_KELO_RAW_CAPTURE_TYPE),
                             camsim::entryText<MINT32>(hal, MTK_ISP_LTM_BIT_MODE),
                             camsim::entryText<MINT32>(hal, MTK_KELO_RAW14_FLAG),
                             d.frame(i).sel.mOBufferFull.getRequired() ? "yes" : "no"});
        // Takes its texts from the row just added, by column: 2 is the AE compensation, 3 the
        // not-last flag and 6 the LTM bit mode. A column inserted in the row above shifts these
        // numbers.
        trace["frames"].push_back({{"index", i},
                                   {"ev", kEVs[i]},
                                   {"aeCompensation", frameRows.back()[2]},
                                   {"notLastFrame", frameRows.back()[3]},
                                   {"ltmBitMode", frameRows.back()[6]}});
    }
    std::vector<std::vector<std::string>> batchRows;
    for (size_t k = 0; k < shots.size(); ++k) {
        std::string frames;
        // The recorder knows buffers and not frame numbers, so each algorithm input is matched to
        // a frame by the file descriptor of its first plane. The cell then lists the frames of the
        // pass separated by spaces, such as "0 1 2".
        for (const auto& r : shots[k].in2)
            for (int i = 0; i < d.count(); ++i)
                if (d.frame(i).input && d.frame(i).input->image()->getFD(0) == r.fd[0])
                    frames += (frames.empty() ? "" : " ") + std::to_string(i);
        // The parameter block can be absent, in which case the cells taken from it show a dash.
        const CameraAlgoParams* p = shots[k].params.get();
        batchRows.push_back({std::to_string(k + 1), frames, std::to_string(shots[k].value),
                             std::to_string(shots[k].status), p ? std::to_string(p->multiFrameCount) : "-",
                             p ? std::to_string(p->blackLevel[0]) : "-",
                             p ? std::to_string(p->exposureTimeMs) : "-"});
        trace["batches"].push_back({{"frames", frames}, {"status", shots[k].status}});
    }
    // Counts only completions with status 0; the final check compares it with the number of
    // frames.
    const int completedOk = camsim::completedWithZero(d);

    auto in0 = d.frame(0).input->image();
    auto out = d.frame(0).output->image();
    // Frame 0 is planned at EV 0, so its noise is measured at full signal, with the same patch and
    // the same function as the output.
    const auto inNoise = patchNoise(*in0);
    const auto outNoise = patchNoise(*out);
    // The test avoids a division by zero when the input patch shows no variation.
    const double ratio = inNoise.second > 0 ? outNoise.second / inNoise.second : 0;
    // A failed first picture skips the second, but the command goes on. The report and trace are
    // still written, and the failure shows in the exit code.
    bool pictures = savePlane(ctx.outPath("night/input_frame0.png"), *in0) &&
                    savePlane(ctx.outPath("night/output.png"), *out);
    // The expected ratio is what averaging frames with equal, independent noise gives. For 10
    // frames it is 1 / sqrt(10) = 0.316, so sigma 12 would fall to about 3.8. The measured ratio
    // is reported next to it and does not decide the result.
    trace["noise"] = {{"input", inNoise.second}, {"output", outNoise.second}, {"ratio", ratio},
                      {"expected", 1.0 / std::sqrt(static_cast<double>(d.count()))}};
    std::printf("camsim night: %d frames, %zu algorithm passes, %d of %zu requests completed with 0, patch noise %.2f -> %.2f (x%.3f, 1/sqrt(%d) = %.3f)\n",
                d.count(), shots.size(), completedOk, d.completed().size(), inNoise.second, outNoise.second, ratio,
                d.count(), 1.0 / std::sqrt(static_cast<double>(d.count())));

    char planText[256];
    // Points into shots and owns nothing. With no call, or no block in the last one, the black
    // levels print as -1.
    const CameraAlgoParams* last = shots.empty() ? nullptr : shots.back().params.get();
    std::snprintf(planText, sizeof(planText), "plan: %d frames, black level %d %d %d %d, EVs as below", d.count(),
                  last ? last->blackLevel[0] : -1, last ? last->blackLevel[1] : -1, last ? last->blackLevel[2] : -1,
                  last ? last->blackLevel[3] : -1);
    html += "<p>A " + std::to_string(gOpt.width) + "x" + std::to_string(gOpt.height) +
            " low-light raw scene (seed " + std::to_string(gOpt.seed) +
            ", noise sigma 12) as a raw14 night burst on the back wide sensor; " + camsim::htmlEscape(planText) +
            ". Trace: night/night.json.</p>\n";
    html += "<h3>Frames and the metadata each adds</h3>\n" +
            camsim::htmlTable({"frame", "EV", "AE compensation", "not last", "super night", "raw capture type",
                               "LTM bit mode", "raw14 flag", "output required"},
                              frameRows);
    html += "<h3>Algorithm passes</h3>\n" +
            camsim::htmlTable({"pass", "frames", "type", "status", "multiFrameCount", "blackLevel[0]", "exposure ms"},
                              batchRows);
    char noiseText[256];
    std::snprintf(noiseText, sizeof(noiseText),
                  "Flat patch (%d,%d %dx%d): noise %.2f in frame 0, %.2f in the output: %.3f of the input "
                  "(1/sqrt(%d) = %.3f). %d of %zu requests completed with status 0; buffers still held: %d.",
                  kPatchX, kPatchY, kPatchW, kPatchH, inNoise.second, outNoise.second, ratio, d.count(),
                  1.0 / std::sqrt(static_cast<double>(d.count())), completedOk, d.completed().size(),
                  d.outstandingBuffers());
    html += "<p>" + camsim::htmlEscape(noiseText) + "</p>\n<div>";
    for (const auto& pic : {std::make_pair("night/input_frame0.png", "input, frame 0 (Bayer plane as grey)"),
                            std::make_pair("night/output.png", "output of the burst")})
        html += std::string("<figure style=\"display:inline-block\"><img width=\"480\" src=\"") + pic.first +
                "\" alt=\"" + pic.second + "\"><figcaption>" + pic.second + "</figcaption></figure>";
    html += "</div>\n";

    // ---- a burst aborted in the middle
    kelostandin::reset();
    // A fresh driver on the same provider object, so this also exercises a second burst after a
    // completed one.
    camhal::BurstDriver a = makeBurst(drv.provider(), rng);
    // Stays at -1 when the second burst is declined. The final check wants 0, so a declined burst
    // fails the command instead of passing unnoticed.
    int abortedHeld = -1;
    if (a.negotiate() == 0) {
        // With the default of 4, the run stops after 4 frames, frame 4 / 2 = 2 is the one aborted,
        // and the uninit point is also set to 4.
        camhal::BurstDriver::RunOptions o;
        o.abortAfter = gOpt.abortAfter;
        o.abortFrames = {gOpt.abortAfter / 2};
        o.uninitAfter = gOpt.abortAfter;
        a.run(o);
        abortedHeld = a.outstandingBuffers();
    }
    char abortText[256];
    std::snprintf(abortText, sizeof(abortText),
                  "A second burst, aborted after frame %d by aborting frame %d: %zu requests reported aborted, "
                  "%zu completed, buffers still held: %d.",
                  gOpt.abortAfter, gOpt.abortAfter / 2, a.aborted().size(), a.completed().size(), abortedHeld);
    std::printf("camsim night: %s\n", abortText);
    html += "<h3>Abort in the middle</h3>\n<p>" + camsim::htmlEscape(abortText) + "</p>\n";
    trace["abort"] = {{"aborted", a.aborted().size()}, {"completed", a.completed().size()}, {"held", abortedHeld}};
    camsim::writeTextFile(ctx.outPath("night/night.json"), trace.dump(2) + "\n");
    ctx.addSection("Night shot", html);
    camsim::endBurstHost();
    // Success needs both pictures, a zero status for each frame of the first burst, and no buffer
    // still held after either burst. The aborted and completed counts of the second burst are only
    // reported.
    const bool ok = pictures && completedOk == d.count() && d.outstandingBuffers() == 0 && abortedHeld == 0;
    return ok ? 0 : 1;
}

// The shared helper binds the base fields of gOpt and the call after it adds the abort point. The
// size is checked later, in runNight.
void setupNight(CLI::App& app) {
    camsim::addRawFrameOptions(app, gOpt);
    app.add_option("--abort-after", gOpt.abortAfter, "frames of the second burst before its abort")
        ->capture_default_str();
    camsim::addSceneOptions(app);
}

}  // namespace

CAMSIM_COMMAND("night", "a 10-frame night burst on the back wide sensor, and one aborted mid-burst", 40, setupNight,
               runNight);
