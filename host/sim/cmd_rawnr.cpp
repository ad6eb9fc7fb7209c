// camsim rawnr: raw noise reduction on the back wide sensor as the HAL drives
// it. The app asks for raw NR; three bursts of a flat-patch scene with seeded
// noise that grows with the ISO:
//   - ISO 200 and ISO 3200, each sized by the tuning library stand-in from the
//     current exposure's ISO (more frames in more noise), merged in one pass;
//   - a low-light burst (the app's llsmode 1), sized and bracketed by the 3A's
//     EVs, each frame asking for its own exposure compensation.
// The report shows each plan, the metadata every frame asks for, pictures of
// one input and of the raw14 output, and the flat patch's noise before and
// after.
#include <NS3Av3/IHal3A.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <camhal_testing/TuningLibrary.h>
#include <kelo_standin/AlgoRecorder.h>

#include <algorithm>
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

// Filled from the command line through setupRawnr and read by runRawnr, which checks the size
// before anything else uses it. The same numbers then size the burst's images and appear in the
// report.
camsim::RawFrameOptions gOpt{768, 512, 11};

// The pedestal has to agree in three places: the OB offset scripted for the 3A, the black level
// handed to fillRawFrame, and the one handed over when a plane is saved as a picture.
constexpr int kBlack = 64;
// The patch ends at 64 + 128 = 192 in both directions, hence the 192x192 minimum in runRawnr.
// sceneSignal paints this rectangle and patchNoise measures the same one, so move it here and not
// in either function.
constexpr int kPatchX = 64, kPatchY = 64, kPatchW = 128, kPatchH = 128;
// Entry i is used twice: scripted as the 3A's custom EV answer, and applied by fillInput as the
// exposure of frame i. An EV of -1 scales the frame by 2^-1 = 0.5 and +1 by 2. Editing the list
// changes both sides together.
const std::vector<float> kLowLightEVs = {0.f, 0.f, -1.f, 0.f, 1.f, 0.f};

// One burst of the loop in runRawnr. iso sets the scripted gains, the metadata and the noise;
// lowLight switches on the LLS mode tag and the exposure steps of the input frames.
struct Run {
    const char* name;
    MUINT32 iso;
    bool lowLight;
};

// Signal above black: a flat grey patch, a gradient, a few bright bars.
double sceneSignal(int x, int y, int w, int h) {
    // Tested first so that neither the gradient nor the bars reach the patch: any slope inside it
    // would count as noise in patchNoise.
    if (x >= kPatchX && x < kPatchX + kPatchW && y >= kPatchY && y < kPatchY + kPatchH) return 200.0;
    double s = 60.0 + 160.0 * x / w + 60.0 * y / h;
    // At 768x512 the bars lie right of x = 512, between rows 103 and 255, in stripes 24 samples
    // wide. x / 24 is 22 for columns 528 to 551, an even number, so that is the first bright one.
    if (x > w * 2 / 3 && y > h / 5 && y < h / 2 && (x / 24) % 2 == 0) s += 400.0;
    return s;
}

// Read noise of the sensor at an ISO: sigma 2 at ISO 100, growing with its root.
double noiseSigma(MUINT32 iso) { return 2.0 * std::sqrt(std::max(1.0, iso / 100.0)); }

// With the synthetic scene the spread measured here is noise alone, as the signal under the
// rectangle is constant. With a photograph as the scene, the picture's own detail under the
// rectangle counts too.
double patchNoise(const IImageBuffer& img) {
    return camsim::patchStats(img, kPatchX, kPatchY, kPatchW, kPatchH).sigma;
}

bool savePlane(const std::string& path, const IImageBuffer& img) {
    return camsim::saveRawPlanePng(path, img, kBlack, 700.0, "rawnr");
}

// Has to run before the burst negotiates, as it sets the 3A answers for that burst. The reset
// comes first so that the scripts below start from an empty state. The gain, ISO and exposure
// repeat what runRawnr puts into dynamicBase, so change the two together.
void scriptRun(const Run& r) {
    camhal::resetHal3A();
    NS3Av3::CaptureParam_T exp{};
    exp.u4Eposuretime = 33000;
    // A gain of 1024 stands for ISO 100, so ISO 200 gives 2048 and ISO 3200 gives 32768. The ISP
    // gain stays at 4096 in every run, which leaves the sensor gain to carry the whole change of
    // ISO.
    exp.u4AfeGain = static_cast<MUINT32>(1024.0 * r.iso / 100.0);
    exp.u4IspGain = 4096;
    exp.u4RealISO = r.iso;
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetExposureParam, camhal::reply::exposure(exp));
    camhal::scriptIspCtrl(NS3Av3::EISPCtrl_GetOBOffset, camhal::reply::obOffset(kBlack, kBlack, kBlack, kBlack));
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetShadingGainTbl, camhal::reply::shadingTable(std::vector<float>(884, 1.0f)));
    // Scripted for the two tuning library runs as well; what sets the low-light run apart for the
    // provider is the LLS mode in its app controls.
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting,
                         camhal::reply::customEV(static_cast<MINT32>(kLowLightEVs.size()), kLowLightEVs));
}

// Returns 2 for a bad size or a missing sensor, 1 for a missing provider, a declined burst or a
// failed check, and 0 otherwise. A failed check in one run does not stop the loop, so the later
// runs still reach the report.
int runRawnr(camsim::SimContext& ctx) {
    // Packed 10-bit data holds four samples in five bytes, so a width that is a multiple of 4
    // fills whole groups. The even height keeps the two-row Bayer pattern complete.
    if (gOpt.width < kPatchX + kPatchW || gOpt.height < kPatchY + kPatchH || gOpt.width > 8000 ||
        gOpt.height > 6000 || gOpt.width % 4 || gOpt.height % 2) {
        std::fprintf(stderr, "camsim rawnr: the size must be 192x192 to 8000x6000, width a multiple of 4\n");
        return 2;
    }
    const camsim::SimSensor* wide = camsim::needSensor("rawnr", camsim::SensorRole::Wide);
    if (!wide) return 2;
    camsim::startBurstHost();
    camhal::resetTuning();
    // Seeded once ahead of the loop and not again for each run.
    std::mt19937 rng(gOpt.seed);
    auto drv = camhal::ProviderDriver<NSPipelinePlugin::MultiFrame>::fromRegistry("THIRD_PARTY_RAWNR");
    if (!drv) {
        std::fprintf(stderr, "camsim rawnr: the raw NR provider is not registered\n");
        return 1;
    }
    const Run runs[] = {{"iso200", 200, false}, {"iso3200", 3200, false}, {"lowlight", 1600, true}};
    json trace = json::array();
    std::string html = "<p>Raw NR bursts of a " + std::to_string(gOpt.width) + "x" + std::to_string(gOpt.height) +
                       " scene with a flat patch (seed " + std::to_string(gOpt.seed) +
                       ") on the back wide sensor, packed 10-bit input, raw14 output. Trace: rawnr/rawnr.json.</p>\n";
    bool ok = true;
    std::vector<std::vector<std::string>> summary;
    for (const Run& r : runs) {
        scriptRun(r);
        // Clearing the recorder for each run is what lets the check below demand exactly one
        // recorded pass. Block recording is switched on for the parameters read through
        // shots[0].params.
        kelostandin::reset();
        kelostandin::setRecordBlocks(true);
        // The tuning calls are reset once before the loop and so pile up over the runs. Comparing
        // the count before and after tells whether this run made a call; if it did, the last entry
        // belongs to it.
        const size_t tuningBefore = camhal::tuningCalls().size();
        camhal::BurstDriver d(drv.provider());
        d.sensorId = wide->id;
        d.imageSize = MSize(gOpt.width, gOpt.height);
        d.appControl = camhal::MetaBuilder()
                           .i32(KELO_CONTROL_RAWNR_CAPTURE, 1)
                           .i32(KELO_CONTROL_LLS_MODE, r.lowLight ? 1 : 0)
                           .i32(ANDROID_JPEG_ORIENTATION, 90)
                           .build();
        d.halBase = camsim::awbGains().build();
        camsim::addSceneFaces(d);
        d.dynamicBase = camhal::MetaBuilder()
                            .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, static_cast<MINT32>(1024.0 * r.iso / 100.0))
                            .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 4096)
                            .i32(MTK_3A_FEATURE_AWB_CCT, 4800)
                            .i32(MTK_SENSOR_SENSITIVITY, static_cast<MINT32>(r.iso))
                            .i64(ANDROID_SENSOR_EXPOSURE_TIME, 33000000)
                            .build();
        // Gives about 2.83 at ISO 200, 8 at ISO 1600 and 11.31 at ISO 3200.
        const double sigma = noiseSigma(r.iso);
        d.fillInput = [&](int i, camhal::HostImageBuffer& img) {
            // The provider decides the frame count, so an index past the end of the list falls
            // back to EV 0. The same sigma is passed for every exposure.
            const double ev = r.lowLight && i < static_cast<int>(kLowLightEVs.size()) ? kLowLightEVs[size_t(i)] : 0.0;
            if (const camsim::Scene* photo = camsim::activeScene()) {
                const int w = img.getImgSize().w, h = img.getImgSize().h;
                camsim::fillRawFrame(img,
                                     camsim::rawScene(photo->picture, photo->cover(w, h),
                                                      camsim::sensor(camsim::kBackWide)->colorFilter, false, 600.0),
                                     std::pow(2.0, ev), sigma, kBlack, rng);
            } else {
                camsim::fillRawFrame(img, sceneSignal, std::pow(2.0, ev), sigma, kBlack, rng);
            }
        };
        const MERROR neg = d.negotiate();
        // Besides a declined burst this turns away an empty one, which the frame(0) accesses
        // further down depend on.
        if (neg != 0 || d.count() < 1) {
            std::fprintf(stderr, "camsim rawnr: %s: negotiation declined (%d)\n", r.name, neg);
            return 1;
        }
        d.run();
        camsim::noteBurstFaces(std::string("THIRD_PARTY_RAWNR (") + r.name + ")", d);
        const auto shots = kelostandin::calls(Op::ShotStreamProcessV2);
        const auto tuning = camhal::tuningCalls();
        json t = {{"run", r.name}, {"iso", r.iso}, {"lowLight", r.lowLight}, {"frames", d.count()}};
        if (tuning.size() > tuningBefore) {
            const KeloTuningCall& c = tuning.back();
            t["tuningCall"] = {{"sensorId", c.sensorId}, {"front", c.front}, {"cameraType", c.cameraType},
                               {"iso", c.args[2]}, {"answer", c.answer}};
        }
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < d.count(); ++i) {
            const auto& sel = d.frame(i).sel;
            auto app = sel.mIMetadataApp.getAddtional();
            auto hal = sel.mIMetadataHal.getAddtional();
            rows.push_back({std::to_string(i), camsim::entryText<MINT32>(app, ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION),
                            camsim::entryText<MINT32>(app, MTK_CONTROL_CAPTURE_TUNING_HINT),
                            camsim::entryText<MINT32>(hal, MTK_ISP_LTM_BIT_MODE), camsim::entryText<MINT32>(hal, MTK_KELO_RAW14_FLAG),
                            std::to_string(sel.mField316), "0x" + [&] {
                                char b[16];
                                std::snprintf(b, sizeof(b), "%x", sel.mField320);
                                return std::string(b);
                            }(),
                            std::to_string(sel.mField328)});
            // These texts are taken back out of the row just built, so the indexes 1 to 4 follow
            // the column order above. Inserting a column there means renumbering them here.
            t["frameMetadata"].push_back({{"index", i}, {"aeCompensation", rows.back()[1]},
                                          {"tuningHint", rows.back()[2]}, {"ltmBitMode", rows.back()[3]},
                                          {"raw14Flag", rows.back()[4]}, {"word316", sel.mField316}});
        }
        auto in0 = d.frame(0).input->image();
        auto out = d.frame(0).output->image();
        const double inNoise = patchNoise(*in0), outNoise = patchNoise(*out);
        const double ratio = inNoise > 0 ? outNoise / inNoise : 0;
        // Averaging N equal frames with independent noise divides the sigma by sqrt(N), for
        // example 0.408 for 6 frames. It is a yardstick for the report and takes no part in the
        // pass check; the low-light frames are not equally exposed.
        const double expected = 1.0 / std::sqrt(static_cast<double>(d.count()));
        const std::string inPng = std::string("rawnr/") + r.name + "_input0.png";
        const std::string outPng = std::string("rawnr/") + r.name + "_output.png";
        // ok stands last so that an earlier failure does not short-circuit the writing of this
        // run's pictures.
        ok = savePlane(ctx.outPath(inPng), *in0) && savePlane(ctx.outPath(outPng), *out) && ok;
        const int completedOk = camsim::completedWithZero(d);
        ok = ok && shots.size() == 1 && completedOk == d.count() && d.outstandingBuffers() == 0;
        // Null when no pass was recorded or the pass carries no block; the JSON then gets zeros.
        // It points into the local shots, so it must not be kept beyond this iteration.
        const CameraAlgoParams* p = shots.empty() ? nullptr : shots[0].params.get();
        t["pass"] = {{"calls", shots.size()},
                     {"inputs", shots.empty() ? 0 : shots[0].in2.size()},
                     {"shotMode", p ? p->shotMode : 0},
                     {"isRawnrCapture", p ? p->isRawnrCapture : 0},
                     {"awbShotCct", p ? p->awbShotCct : 0},
                     {"realGain2", p ? p->realGain2 : 0.f}};
        t["noise"] = {{"input", inNoise}, {"output", outNoise}, {"ratio", ratio}, {"expected", expected}};
        trace.push_back(t);

        char head[512];
        std::snprintf(head, sizeof(head),
                      "%s: ISO %u, %s: %d frames (%s); %zu algorithm pass over %zu frames; %d of %zu requests "
                      "completed with 0. Flat patch noise %.2f in frame 0, %.2f in the output: %.3f of the input "
                      "(1/sqrt(%d) = %.3f).",
                      r.name, r.iso, r.lowLight ? "low-light mode" : "tuning library", d.count(),
                      r.lowLight ? "3A custom EV setting, mode 4" : "getLowlightMergeNumSAT", shots.size(),
                      shots.empty() ? size_t(0) : shots[0].in2.size(), completedOk, d.completed().size(), inNoise,
                      outNoise, ratio, d.count(), expected);
        std::printf("camsim rawnr: %s\n", head);
        html += "<h3>" + camsim::htmlEscape(r.name) + "</h3>\n<p>" + camsim::htmlEscape(head) + "</p>\n";
        html += camsim::htmlTable({"frame", "AE compensation", "tuning hint", "LTM bit mode", "raw14 flag",
                                   "word 316", "word 320", "word 328"},
                                  rows);
        html += "<div>" + camsim::figureHtml(inPng, "input, frame 0 (Bayer plane as grey)", 360) +
                camsim::figureHtml(outPng, "raw14 output", 360) + "</div>\n";
        summary.push_back({r.name, std::to_string(r.iso), std::to_string(d.count()), std::to_string(ratio)});
    }
    camsim::writeTextFile(ctx.outPath("rawnr/rawnr.json"), trace.dump(2) + "\n");
    ctx.addSection("Raw noise reduction", html);
    camsim::endBurstHost();
    return ok ? 0 : 1;
}

void setupRawnr(CLI::App& app) {
    camsim::addRawFrameOptions(app, gOpt);
    camsim::addSceneOptions(app);
}

}  // namespace

CAMSIM_COMMAND("rawnr", "raw NR bursts sized by the tuning library at two ISO levels, and one in low-light mode", 62,
               setupRawnr, runRawnr);
