// camsim hdr: an HDR burst on the back wide sensor as the HAL drives it. The
// scripted 3A gives the plan (3 or 6 EVs, two delayed frames); each frame is
// rendered from a synthetic high-dynamic-range scene at the EV the provider
// asked for (its compensation steps times the sensor's step); the provider
// merges the burst on the last frame. Shows the plan, the per-frame settings
// and dummy frames, the block the library got, pictures of the darkest,
// middle and brightest input and of the output, and the detail each keeps in
// the shadows and in the window.
#include <NS3Av3/IHal3A.h>
#include <NSCam/ImageFormat.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <kelo_standin/AlgoRecorder.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BurstSim.h"
#include "Device.h"
#include "HdrScene.h"
#include "MetaJson.h"
#include "PngWriter.h"
#include "SceneInput.h"
#include "SimCommand.h"
#include "kelo3rd/CameraAlgoParams.h"

namespace {

using namespace NSCam;
using nlohmann::json;
using NSCam::metadata::Container;

struct Options {
    int frames = 6;
    unsigned seed = 3;
    int width = 1600, height = 1200;
};
// The option parser writes into this object through the references bound in setupHdr, so runHdr
// reads the final values here. An option that is not given keeps the default set in the struct.
Options gOpt;

// The 3A's HDR EVs. The merge takes chroma from the middle frame of the
// list, so the list puts a short exposure there: it keeps the sky's colour.
std::vector<float> planEvs(int frames) {
    // Both lists hold -2 at index size / 2: index 1 of three and index 3 of six. Keep that
    // position filled with a short exposure when a list is edited. A count other than 3 gets the
    // six-entry list, which is right only because runHdr has already refused everything except 3
    // and 6.
    if (frames == 3) return {0.f, -2.f, 2.f};
    return {0.f, -3.f, 1.f, -2.f, 2.f, -1.f};
}

// The EV a frame was asked for: its compensation steps times the sensor's step.
float askedEv(const camhal::BurstDriver::Frame& f, const camsim::SimSensor& s) {
    // No additional app metadata, or none with a compensation entry, reads as EV 0, so a frame the
    // provider leaves alone is rendered at the base exposure.
    auto add = f.sel.mIMetadataApp.getAddtional();
    if (!add) return 0.f;
    IMetadata::IEntry e = add->entryFor(ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION);
    if (e.isEmpty()) return 0.f;
    // The steps become float before the division, so a fractional step is not lost. With a step of
    // 1/3, -6 steps give -6 * 1 / 3 = -2 EV.
    return float(e.itemAt<MINT32>(0)) * float(s.aeCompensationStep.numerator) /
           float(s.aeCompensationStep.denominator);
}

json detailJson(const camsim::HdrDetail& d) {
    return {{"shadowDetail", d.shadow}, {"shadowMean", d.shadowMean}, {"windowDetail", d.window},
            {"windowMean", d.windowMean}};
}

std::string fmt2(double v) {
    char b[32];
    std::snprintf(b, sizeof(b), "%.2f", v);
    return b;
}

// Returns 2 for bad options or a sensor that is not there, 1 when the burst or a picture fails,
// and 0 only when the final check on merge calls and completed requests holds.
int runHdr(camsim::SimContext& ctx) {
    if (gOpt.frames != 3 && gOpt.frames != 6) {
        std::fprintf(stderr, "camsim hdr: --frames is 3 or 6\n");
        return 2;
    }
    // NV21 stores one chroma pair for each 2x2 block of luma, so both sides have to be even.
    if (gOpt.width < 64 || gOpt.height < 48 || gOpt.width > 8000 || gOpt.height > 6000 || gOpt.width % 2 ||
        gOpt.height % 2) {
        std::fprintf(stderr, "camsim hdr: --width/--height: even, 64x48 to 8000x6000\n");
        return 2;
    }
    const camsim::SimSensor* s = camsim::needSensor("hdr", camsim::SensorRole::Wide);
    if (!s) return 2;
    camsim::startBurstHost();
    const std::vector<float> evs = planEvs(gOpt.frames);
    // Both 3A replies are scripted before negotiate(), because the frame count read from d.count()
    // afterwards is the plan that negotiation produced. The reply carries the list and its length,
    // and both come from evs so that they agree.
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting,
                         camhal::reply::customEV(static_cast<MINT32>(evs.size()), evs));
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetDelayedFrameCount, camhal::reply::delayedFrames(2));

    // The lookup is by registered name, and an unknown name gives a null provider. That ends the
    // command here, before a driver is built on it.
    auto provider = camhal::ProviderDriver<NSPipelinePlugin::MultiFrame>::fromRegistry("THIRD_PARTY_HDR").provider();
    if (!provider) {
        std::fprintf(stderr, "camsim hdr: no provider named THIRD_PARTY_HDR is registered\n");
        return 1;
    }
    camhal::BurstDriver d(provider);
    d.sensorId = s->id;
    d.imageSize = MSize(gOpt.width, gOpt.height);
    d.appControl = camhal::MetaBuilder()
                       .i32(KELO_CONTROL_CURRENTMODE, 0x2)
                       .i32(KELO_CONTROL_HDR_STATE, 1)
                       .i32(ANDROID_JPEG_ORIENTATION, 90)
                       .build();
    // Shared by the two callbacks and the report: fillInput stores the EV a frame was rendered at,
    // editDynamic turns it into an exposure time, and the tables and the picture choice below read
    // it after the run.
    std::vector<float> frameEv;
    // A photograph is fitted once; each frame exposes it at its EV.
    const camsim::Scene* photo = camsim::activeScene();
    // The callbacks below hold this buffer, the sensor, frameEv and the driver by reference, so
    // these locals have to stay in scope until d.run() has returned.
    std::shared_ptr<camhal::HostImageBuffer> fitted;
    if (photo) {
        fitted = camhal::allocImage(eImgFmt_NV21, MSize(gOpt.width, gOpt.height));
        if (!fitted) {
            std::fprintf(stderr, "camsim hdr: cannot allocate the fitted scene\n");
            return 1;
        }
        camsim::fillNv21(photo->picture, photo->cover(gOpt.width, gOpt.height), *fitted, {});
    }
    // The EV is taken from the frame's own settings and not from evs, so the pictures show what
    // the provider asked for. If it asked for something other than the plan, the trace shows the
    // two side by side.
    d.fillInput = [&](int i, camhal::HostImageBuffer& img) {
        float ev = askedEv(d.frame(i), *s);
        // Sizing to i + 1 relies on frames being filled in rising index order. A lower index
        // coming after a higher one would cut off the EVs already stored.
        frameEv.resize(static_cast<size_t>(i) + 1);
        frameEv[static_cast<size_t>(i)] = ev;
        if (photo) {
            // The state is derived from the seed and the frame index, so a run can be repeated
            // while frames differ in noise. Seed 3 starts frame 0 at 3 * 7919 = 23757 and frame 1
            // at 23758.
            uint32_t st = gOpt.seed * 7919u + static_cast<unsigned>(i);
            // The generator holds st by reference, so its state moves on from one call to the next
            // within the frame.
            camsim::exposeNv21(*fitted, img, ev, [&st] {
                st ^= st << 13;
                st ^= st >> 17;
                st ^= st << 5;
                // The remainder is 0, 1 or 2 and becomes -1, 0 or 1. The cast comes before the
                // subtraction because st is unsigned and 0 - 1 would wrap to a huge value.
                return static_cast<int>(st % 3) - 1;
            });
        } else {
            camsim::renderHdrScene(img, ev, gOpt.seed * 7919u + static_cast<unsigned>(i));
        }
    };
    // Reads the EV that fillInput stored for the same frame, so the reported exposure matches the
    // rendered brightness. A frame with no stored EV yet is described as EV 0.
    d.editDynamic = [&](int i, IMetadata& dyn) {
        // The exposure follows the EV at ISO 100; the 3A's gains are unity.
        float ev = i < static_cast<int>(frameEv.size()) ? frameEv[static_cast<size_t>(i)] : 0.f;
        // The base is 10,000,000 ns, that is 10 ms at EV 0. Each EV doubles or halves it: EV -2
        // gives 2.5 ms and EV 2 gives 40 ms. The sensitivity and gains stay fixed, so time alone
        // carries the exposure change.
        IMetadata m = camhal::MetaBuilder()
                          .i64(ANDROID_SENSOR_EXPOSURE_TIME, static_cast<MINT64>(10000000.0 * std::pow(2.0, ev)))
                          .i32(MTK_SENSOR_SENSITIVITY, 100)
                          .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 1024)
                          .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 4096)
                          .build();
        // Adds these entries to the metadata the driver passed in instead of replacing it, so
        // other entries already there are kept.
        dyn += m;
    };
    // This provider reads the app's face tag.
    if (photo) camsim::putFaceTag(d.appControl, MTK_STATISTICS_FACE_RECTANGLES, *photo, gOpt.width, gOpt.height);
    // The sensor, size, app control, callbacks and face tag are all set on the driver by now. Put
    // new inputs above this call if the provider has to see them while it plans.
    MERROR neg = d.negotiate();
    json trace;
    trace["sensor"] = s->name;
    trace["negotiate"] = neg;
    trace["plan"] = {{"evCount", evs.size()}, {"evs", evs}, {"frames", d.count()}, {"delayedFrames", 2}};
    // Past this check at least one frame exists, which the later uses of d.frame(0), order.front()
    // and order.back() depend on. The trace is written near the end, so a declined burst leaves
    // none.
    if (neg != 0 || d.count() < 1) {
        std::fprintf(stderr, "camsim hdr: the provider declined the burst (%d)\n", neg);
        return 1;
    }
    // The callbacks fill frameEv during this call. The loops below index it for each frame up to
    // d.count() without a range check, so they have to stay after it.
    d.run();
    camsim::noteBurstFaces("THIRD_PARTY_HDR", d);

    json frames = json::array();
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < d.count(); ++i) {
        const auto& f = d.frame(i);
        json j;
        j["index"] = i;
        j["ev"] = frameEv[static_cast<size_t>(i)];
        if (auto a = f.sel.mIMetadataApp.getAddtional()) j["additionalApp"] = camsim::metadataToJson(*a, Container::APP);
        if (auto h = f.sel.mIMetadataHal.getAddtional()) j["additionalHal"] = camsim::metadataToJson(*h, Container::HAL);
        // Dummy settings are recorded apart from the additional ones, so the trace tells what
        // belongs to the real frame from what belongs to the dummy frames requested with it.
        if (auto h = f.sel.mIMetadataHal.getDummy()) j["dummyHal"] = camsim::metadataToJson(*h, Container::HAL);
        j["dummyFrameCount"] = f.sel.mDummyFrameCount;
        if (f.dynamic) j["dynamic"] = camsim::metadataToJson(*f.dynamic->meta(), Container::DYNAMIC);
        frames.push_back(j);
        rows.push_back({std::to_string(i), fmt2(frameEv[static_cast<size_t>(i)]),
                        j["additionalApp"].value("ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION", json()).dump(),
                        j["additionalHal"].value("KELO_NOT_LAST_FRAME", json()).dump(),
                        std::to_string(f.sel.mDummyFrameCount)});
    }
    trace["frames"] = frames;
    json dummies = json::array();
    for (const auto& dm : d.dummyFrames()) dummies.push_back(camsim::metadataToJson(dm.hal, Container::HAL));
    trace["dummyFrames"] = dummies;

    auto shots = kelostandin::calls(kelostandin::Op::ShotStreamProcessV2);
    json algo = json::array();
    for (const auto& c : shots) {
        json a = {{"type", c.value}, {"index", c.index}, {"status", c.status}, {"inputs", c.in2.size()},
                  {"outputs", c.out2.size()}};
        if (c.params) {
            // Six slots are copied whatever the burst length, so the trace lists six gains and six
            // shutters for a 3-frame burst too.
            a["hdrGains"] = std::vector<float>(c.params->hdrGains, c.params->hdrGains + 6);
            a["hdrShutters"] = std::vector<float>(c.params->hdrShutters, c.params->hdrShutters + 6);
            a["hdrFrameMode"] = c.params->hdrFrameMode;
            a["shotMode"] = c.params->shotMode;
            a["jpegOrientation"] = c.params->jpegOrientation;
            a["faceNum"] = c.params->faceInfo.faceNum;
        }
        algo.push_back(a);
    }
    trace["algorithm"] = algo;
    json done = json::array();
    // A completion pairs a request with its status. indexOf turns the request back into a frame
    // number, so the trace shows the order of completion as frame indices.
    for (const auto& c : d.completed()) done.push_back({{"frame", d.indexOf(c.first)}, {"status", c.second}});
    trace["completed"] = done;

    // Pictures: the darkest, middle and brightest input by EV, and the output.
    std::vector<int> order(static_cast<size_t>(d.count()));
    for (int i = 0; i < d.count(); ++i) order[static_cast<size_t>(i)] = i;
    // Sorts frame numbers, not frames. When the provider asks for the 6-frame plan, the order
    // becomes 1, 3, 5, 0, 2, 4 for EVs -3 to 2, and index 6 / 2 = 3 picks frame 0 at EV 0 as the
    // middle. Equal EVs stay in burst order because the sort is stable.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return frameEv[size_t(a)] < frameEv[size_t(b)]; });
    std::vector<std::pair<std::string, const IImageBuffer*>> pics;
    // These are plain pointers without ownership, so the driver and its frames have to outlive
    // pics.
    auto inputOf = [&](int i) { return d.frame(i).input->image().get(); };
    pics.emplace_back("darkest input, EV " + fmt2(frameEv[size_t(order.front())]), inputOf(order.front()));
    pics.emplace_back("middle input, EV " + fmt2(frameEv[size_t(order[order.size() / 2])]),
                      inputOf(order[order.size() / 2]));
    pics.emplace_back("brightest input, EV " + fmt2(frameEv[size_t(order.back())]), inputOf(order.back()));
    // The result is read from the output buffer of frame 0, although the merge runs when the last
    // frame arrives.
    pics.emplace_back("merged output", d.frame(0).output->image().get());
    // Runs parallel to pics: entry k names the file for picture k. Change both together.
    const char* files[] = {"in_darkest.png", "in_middle.png", "in_brightest.png", "out_merged.png"};
    std::string html = "<p>" + std::to_string(d.count()) + "-frame HDR burst, " + std::to_string(gOpt.width) + "x" +
                       std::to_string(gOpt.height) +
                       " NV21 on the back wide sensor; the scripted 3A gave the EVs and 2 delayed frames. Trace: "
                       "hdr/trace.json.</p>\n<div>";
    std::vector<std::vector<std::string>> detailRows;
    json details = json::array();
    for (size_t k = 0; k < pics.size(); ++k) {
        // The relative path serves twice: outPath turns it into the place to write, and the report
        // refers to the picture by it.
        std::string rel = std::string("hdr/") + files[k], err;
        if (!camsim::writeYuvPng(ctx.outPath(rel), *pics[k].second, &err)) {
            std::fprintf(stderr, "camsim hdr: %s\n", err.c_str());
            return 1;
        }
        // Inputs and output go through the same measurement, so the rows can be compared directly
        // to see which detail the merge kept.
        camsim::HdrDetail dt = camsim::measureHdrDetail(*pics[k].second);
        details.push_back({{"picture", pics[k].first}, {"detail", detailJson(dt)}});
        detailRows.push_back({pics[k].first, fmt2(dt.shadow), fmt2(dt.shadowMean), fmt2(dt.window), fmt2(dt.windowMean)});
        html += camsim::figureHtml(rel, pics[k].first);
    }
    trace["detail"] = details;
    html += "</div>\n<h3>Detail kept (mean neighbour difference of luma, and mean luma)</h3>\n";
    html += camsim::htmlTable({"picture", "shadow detail", "shadow mean", "window detail", "window mean"}, detailRows);
    html += "<h3>Per-frame settings</h3>\n";
    html += camsim::htmlTable({"frame", "EV", "AE compensation (steps)", "KELO_NOT_LAST_FRAME", "dummy frames"}, rows);
    // The first call stands for the batch in this sentence. With no recorded call it prints a dash
    // and 0 inputs instead of indexing an empty list.
    html += "<p>Algorithm calls: " + std::to_string(shots.size()) + " (type " +
            (shots.empty() ? std::string("-") : std::to_string(shots[0].value)) + ", " +
            (shots.empty() ? std::string("0") : std::to_string(shots[0].in2.size())) + " inputs); requests completed: " +
            std::to_string(d.completed().size()) + "; dummy frames after the burst: " +
            std::to_string(d.dummyFrames().size()) + ".</p>\n";
    camsim::writeTextFile(ctx.outPath("hdr/trace.json"), trace.dump(2) + "\n");
    ctx.addSection("HDR", html);
    std::printf("camsim hdr: %d frames merged in %zu call(s), %zu requests completed\n", d.count(), shots.size(),
                d.completed().size());
    // Success means one merge call and as many completions as frames. The completion statuses go
    // into the trace and do not affect the exit code.
    const bool ok = shots.size() == 1 && d.completed().size() == static_cast<size_t>(d.count());
    camsim::endBurstHost();
    return ok ? 0 : 1;
}

// Only binds the options; runHdr checks the ranges. capture_default_str takes the current value of
// gOpt for the help text, so the defaults have to be in place before this runs.
void setupHdr(CLI::App& app) {
    app.add_option("--frames", gOpt.frames, "frames of the burst the 3A plans: 3 or 6")->capture_default_str();
    app.add_option("--seed", gOpt.seed, "seed of the scene noise")->capture_default_str();
    app.add_option("--width", gOpt.width, "frame width")->capture_default_str();
    app.add_option("--height", gOpt.height, "frame height")->capture_default_str();
    camsim::addSceneOptions(app);
}

}  // namespace

CAMSIM_COMMAND("hdr", "an HDR burst of a high-dynamic-range scene, merged by the HDR provider", 60, setupHdr, runHdr);
