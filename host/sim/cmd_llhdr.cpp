// camsim llhdr: a 7-frame low-light HDR raw burst on the back wide sensor as
// the HAL drives it. The scripted 3A gives seven EVs and, for each, the EV
// capture's exposure; the provider sends each frame's exposure record with
// the frame (KELO_CAPTURE_PARAM), the HAL captures the frame with it (the
// raw frame is rendered at that exposure from the high-dynamic-range scene)
// and hands the record back in the frame's input HAL metadata, where the
// provider reads it. Shows every frame's record as sent and as read back, the
// single batch, pictures of the shortest and the longest frame and of the
// output (the Bayer plane as grey).
#include <NS3Av3/IHal3A.h>
#include <NS3Av3/IHalISP.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <kelo_standin/AlgoRecorder.h>
#include <kelo_standin/RawSamples.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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
using NS3Av3::CaptureParam_T;

struct Options {
    int width = 1000, height = 750;
};
// Filled by the option parser through setupLlhdr. The noise has no option here: each frame's seed
// is fixed in runLlhdr.
Options gOpt;

// One base serves three places: the exposure the 3A reports, the EV replies scaled from it, and
// renderRaw, which divides by it. They have to share it for an EV 0 record to give an exposure
// ratio of exactly 1.
constexpr MUINT32 kBaseExposureUs = 10000;  // the current exposure: EV 0
constexpr int kBlack = 64, kWhite = 1023;   // 10-bit samples in 16 bits
// Entry i belongs to frame i: the list goes to the 3A as the plan, and the report looks the EV up
// again by frame number.
const std::vector<float> kEvs = {0.f, -1.f, -2.f, 1.f, -3.f, 2.f, -0.5f};

// Used twice: as the 3A's answer for the current exposure, and as the record a frame falls back to
// when the provider attached none. An AFE gain of 1024 counts as 1x in renderRaw.
CaptureParam_T currentExposure() {
    CaptureParam_T c{};
    c.u4ExposureMode = 0;
    c.u4Eposuretime = kBaseExposureUs;
    c.u4AfeGain = 1024;
    c.u4IspGain = 4096;
    c.u4RealISO = 100;
    c.i4LightValue_x10 = 60;
    return c;
}

// Returns false for null metadata, a missing tag or a block shorter than the record, and leaves
// *out untouched then, so a caller can preload a default. A longer block is accepted and its first
// bytes are used. The copy avoids relying on the alignment of the stored bytes.
bool recordIn(const IMetadata* m, CaptureParam_T* out) {
    if (!m) return false;
    IMetadata::IEntry e = m->entryFor(KELO_CAPTURE_PARAM);
    if (e.isEmpty()) return false;
    IMetadata::Memory mem = e.itemAt<IMetadata::Memory>(0);
    if (mem.size() < sizeof(*out)) return false;
    std::memcpy(out, mem.array(), sizeof(*out));
    return true;
}

// Shows five fields for reading. The read-back check in runLlhdr compares the whole record, so it
// can report a difference that these fields do not show.
json recordJson(const CaptureParam_T& r) {
    return {{"u4Eposuretime", r.u4Eposuretime}, {"u4AfeGain", r.u4AfeGain}, {"u4IspGain", r.u4IspGain},
            {"u4RealISO", r.u4RealISO}, {"i4LightValue_x10", r.i4LightValue_x10}};
}

// The scene as the sensor sees it with a record's exposure and gain.
void renderRaw(camhal::HostImageBuffer& img, const CaptureParam_T& r, uint32_t seed) {
    const int w = img.getImgSize().w, h = img.getImgSize().h;
    const size_t stride = img.getBufStridesInBytes(0);
    // The sample layout is worked out from the stride and width, here and in saveRawPng alike, so
    // writer and reader agree on it without a separate setting.
    const auto pack = kelostandin::rawPacking(stride, static_cast<size_t>(w));
    // Brightness follows exposure time and AFE gain; the ISP gain and ISO in the record do not
    // enter. A 2500 us record at gain 1024 gives 2500 / 10000 * 1 = 0.25 of the EV 0 level.
    const double scale = double(r.u4Eposuretime) / kBaseExposureUs * (r.u4AfeGain / 1024.0) *
                         camsim::kHdrExposureEv0 * 0.5;
    // The xorshift steps below map zero to zero, so a zero seed would give the same noise value at
    // every pixel. It is replaced by 1.
    uint32_t s = seed ? seed : 1;
    // A photograph's linear light in the sensor's colour order stands for the
    // radiance: at EV 0 it is exposed as it was taken.
    const camsim::Scene* photo = camsim::activeScene();
    // The factor 1 / kHdrExposureEv0 cancels the same factor inside scale. Without a photograph an
    // empty scene is stored, and the pixel loop does not call it because it tests photo first.
    const camsim::RawScene photoRadiance =
        photo ? camsim::rawScene(photo->picture, photo->cover(w, h), camsim::sensor(camsim::kBackWide)->colorFilter,
                                 false, 1.0 / camsim::kHdrExposureEv0)
              : camsim::RawScene();
    for (int y = 0; y < h; ++y) {
        uint8_t* row = img.plane(0) + y * stride;
        for (int x = 0; x < w; ++x) {
            // One generator step per pixel, in row order, so the noise depends only on the seed
            // and the image size.
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            const double radiance = photo ? photoRadiance(x, y, w, h) : camsim::hdrRadiance(x, y, w, h);
            // The remainder 0 to 8 minus 4 gives noise from -4 to 4. With scale * radiance at 0.5
            // the sample is 64 + 959 * 0.5 = 543.5 plus noise.
            double v = kBlack + (kWhite - kBlack) * scale * radiance + double(s % 9) - 4.0;
            // Clamping keeps the sample between black 64 and white 1023, which still fits in 10
            // bits. Noise that would fall below black is cut off, so dark areas sit at 64 or just
            // above it.
            kelostandin::setRawSample(row, pack, static_cast<size_t>(x),
                                      static_cast<uint32_t>(std::clamp(v, double(kBlack), double(kWhite))));
        }
    }
}

// The Bayer plane as grey, black-subtracted, gamma 1/2.2.
bool saveRawPng(const std::string& path, const IImageBuffer& img, std::string* err) {
    const int w = img.getImgSize().w, h = img.getImgSize().h;
    const size_t stride = img.getBufStridesInBytes(0);
    const auto pack = kelostandin::rawPacking(stride, static_cast<size_t>(w));
    const auto* base = reinterpret_cast<const uint8_t*>(img.getBufVA(0));
    if (!base) {
        // The caller may pass no error string, so it is checked before the message is stored.
        if (err) *err = "no image plane";
        return false;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Maps black to 0 and white to 1; a sample of 543 gives 479 / 959, about 0.4995.
            double v = (double(kelostandin::rawSample(base + y * stride, pack, size_t(x))) - kBlack) / (kWhite - kBlack);
            // The clamp has to come before pow, because a negative base with a fractional exponent
            // gives NaN. The value 0.4995 becomes about 0.729 after gamma, which is grey level
            // 186.
            auto g = static_cast<uint8_t>(std::lround(255.0 * std::pow(std::clamp(v, 0.0, 1.0), 1 / 2.2)));
            // The offset is computed in size_t, so large frames do not overflow int. The three
            // channels get the same value, which makes the picture grey.
            size_t o = (static_cast<size_t>(y) * w + x) * 3;
            rgb[o] = rgb[o + 1] = rgb[o + 2] = g;
        }
    return camsim::writeRgbPng(path, w, h, rgb, err);
}

// Returns 2 for bad options or a sensor that is not there, 1 when the burst, a picture or the
// final check fails, and 0 otherwise.
int runLlhdr(camsim::SimContext& ctx) {
    if (gOpt.width < 64 || gOpt.height < 48 || gOpt.width > 8000 || gOpt.height > 6000) {
        std::fprintf(stderr, "camsim llhdr: --width/--height: 64x48 to 8000x6000\n");
        return 2;
    }
    const camsim::SimSensor* s = camsim::needSensor("llhdr", camsim::SensorRole::Wide);
    if (!s) return 2;
    camsim::startBurstHost();
    // The replies from here to the shading table are set up before negotiate() and run(), so the
    // provider finds them whenever it asks during either one.
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting,
                         camhal::reply::customEV(static_cast<MINT32>(kEvs.size()), kEvs));
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetExposureParam, camhal::reply::exposure(currentExposure()));
    // The EV arrives in thousandths. -2000 gives 10000 * 2^-2 = 2500 us, and -500 gives 7071 us
    // after rounding. Both gains stay the same for each EV, so the frames differ in exposure time
    // alone.
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetEvCapture, camhal::reply::evCapture([](MINT64 ev1000) {
                             camhal::reply::EvExposure e;
                             e.exposureTime =
                                 static_cast<MUINT32>(std::lround(kBaseExposureUs * std::pow(2.0, ev1000 / 1000.0)));
                             e.afeGain = 1024;
                             e.ispGain = 4096;
                             return e;
                         }));
    // The reported black level is the one renderRaw adds to the samples. If the two differed,
    // subtracting the reported level would leave an offset in the image.
    camhal::scriptIspCtrl(NS3Av3::EISPCtrl_GetOBOffset, camhal::reply::obOffset(kBlack, kBlack, kBlack, kBlack));
    // A flat table: each of the 884 gains is 1.
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetShadingGainTbl, camhal::reply::shadingTable(std::vector<float>(884, 1.0f)));

    auto provider = camhal::ProviderDriver<NSPipelinePlugin::MultiFrame>::fromRegistry("THIRD_PARTY_LLHDR").provider();
    if (!provider) {
        std::fprintf(stderr, "camsim llhdr: no provider named THIRD_PARTY_LLHDR is registered\n");
        return 1;
    }
    camhal::BurstDriver d(provider);
    d.sensorId = s->id;
    d.imageSize = MSize(gOpt.width, gOpt.height);
    d.appControl = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x40000).i32(ANDROID_JPEG_ORIENTATION, 90).build();
    // With green at 1024, these gains make red about 1.86 and blue about 1.66 times green.
    d.halBase = camhal::MetaBuilder()
                    .i32(KELO_AWB_R_GAIN, 1900)
                    .i32(KELO_AWB_G_GAIN, 1024)
                    .i32(KELO_AWB_B_GAIN, 1700)
                    .build();
    std::vector<CaptureParam_T> sent;
    d.fillInput = [&](int i, camhal::HostImageBuffer& img) {
        // The fallback is loaded first because recordIn leaves it alone when the provider sent no
        // usable record.
        CaptureParam_T r = currentExposure();
        recordIn(d.frame(i).sel.mIMetadataHal.getAddtional().get(), &r);
        // Keeps the record that each frame was rendered with, for the comparison and the picture
        // choice below. It relies on frames being filled in rising order, since a smaller size
        // would drop later entries.
        sent.resize(static_cast<size_t>(i) + 1);
        sent[static_cast<size_t>(i)] = r;
        // A seed per frame, 977 for frame 0 and 978 for frame 1, gives the frames different noise
        // that is the same in each run.
        renderRaw(img, r, 977u + static_cast<unsigned>(i));
    };
    camsim::addSceneFaces(d);
    MERROR neg = d.negotiate();
    if (neg != 0 || d.count() < 1) {
        std::fprintf(stderr, "camsim llhdr: the provider declined the burst (%d)\n", neg);
        return 1;
    }
    d.run();
    camsim::noteBurstFaces("THIRD_PARTY_LLHDR", d);

    json trace;
    trace["plan"] = {{"evs", kEvs}, {"frames", d.count()}};
    json frames = json::array();
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < d.count(); ++i) {
        const auto& f = d.frame(i);
        CaptureParam_T back{};
        // The frame's input HAL metadata may be absent, so it is tested first. back is shown only
        // when a whole record was found there.
        bool hasBack = f.hal && recordIn(f.hal->meta().get(), &back);
        const CaptureParam_T& out = sent[static_cast<size_t>(i)];
        json j = {{"index", i}, {"ev", kEvs[size_t(i)]}, {"sent", recordJson(out)}};
        if (hasBack) j["readBack"] = recordJson(back);
        if (auto h = f.sel.mIMetadataHal.getAddtional())
            j["additionalHal"] = camsim::metadataToJson(*h, NSCam::metadata::Container::HAL);
        frames.push_back(j);
        char ev[16];
        std::snprintf(ev, sizeof(ev), "%.2f", double(kEvs[size_t(i)]));
        // The last cell says yes only when the record came back byte for byte equal to the one the
        // frame was rendered with. A missing record counts as no.
        rows.push_back({std::to_string(i), ev, std::to_string(out.u4Eposuretime), std::to_string(out.u4AfeGain),
                        std::to_string(out.u4IspGain), hasBack ? std::to_string(back.u4Eposuretime) : "-",
                        hasBack && std::memcmp(&back, &out, sizeof(back)) == 0 ? "yes" : "no"});
    }
    trace["frames"] = frames;
    auto shots = kelostandin::calls(kelostandin::Op::ShotStreamProcessV2);
    json algo = json::array();
    for (const auto& c : shots) {
        json a = {{"type", c.value}, {"index", c.index}, {"status", c.status}, {"inputs", c.in2.size()}};
        // A call recorded without a parameter block keeps its type, status and input count in the
        // trace and simply has no block entry.
        if (c.params)
            a["block"] = {{"shotMode", c.params->shotMode},        {"multiFrameCount", c.params->multiFrameCount},
                          {"expoTimeShort", c.params->expoTimeShort}, {"sensorGainShort", c.params->sensorGainShort},
                          {"ispGainShort", c.params->ispGainShort},   {"blackLevel", std::vector<int>(c.params->blackLevel, c.params->blackLevel + 4)},
                          {"awbRGainNorm", c.params->awbRGainNorm},   {"awbBGainNorm", c.params->awbBGainNorm}};
        algo.push_back(a);
    }
    trace["algorithm"] = algo;
    json done = json::array();
    for (const auto& c : d.completed()) done.push_back({{"frame", d.indexOf(c.first)}, {"status", c.second}});
    trace["completed"] = done;
    // Written before the pictures, so the trace is still there to look at when a PNG cannot be
    // saved.
    camsim::writeTextFile(ctx.outPath("llhdr/trace.json"), trace.dump(2) + "\n");

    // Compares the exposure times used for rendering, not the planned EVs. If the records carry
    // the scripted replies, frame 4 at EV -3 is shortest with 1250 us and frame 5 at EV 2 longest
    // with 40000 us. Strict comparison keeps the first frame on a tie.
    int shortest = 0, longest = 0;
    for (int i = 1; i < d.count(); ++i) {
        if (sent[size_t(i)].u4Eposuretime < sent[size_t(shortest)].u4Eposuretime) shortest = i;
        if (sent[size_t(i)].u4Eposuretime > sent[size_t(longest)].u4Eposuretime) longest = i;
    }
    // The entries match the file names below by position. They point into images owned elsewhere,
    // so the driver has to stay alive until they are saved.
    std::vector<std::pair<std::string, const IImageBuffer*>> pics = {
        {"shortest frame " + std::to_string(shortest), d.frame(shortest).input->image().get()},
        {"longest frame " + std::to_string(longest), d.frame(longest).input->image().get()},
        {"output", d.frame(0).output->image().get()}};
    const char* files[] = {"in_shortest.png", "in_longest.png", "out.png"};
    std::string html = "<p>" + std::to_string(d.count()) + "-frame raw burst, " + std::to_string(gOpt.width) + "x" +
                       std::to_string(gOpt.height) +
                       " 16-bit Bayer on the back wide sensor; each frame captured with its own exposure record. "
                       "Trace: llhdr/trace.json.</p>\n<div>";
    for (size_t k = 0; k < pics.size(); ++k) {
        std::string rel = std::string("llhdr/") + files[k], err;
        if (!saveRawPng(ctx.outPath(rel), *pics[k].second, &err)) {
            std::fprintf(stderr, "camsim llhdr: %s\n", err.c_str());
            return 1;
        }
        html += camsim::figureHtml(rel, pics[k].first);
    }
    html += "</div>\n<h3>Exposure records (KELO_CAPTURE_PARAM) sent and read back</h3>\n";
    html += camsim::htmlTable({"frame", "EV", "exposure sent", "AFE gain", "ISP gain", "exposure read back",
                               "read back whole"},
                              rows);
    std::string shortExpo = "-";
    // Needs both a recorded call and its parameter block; otherwise the report shows a dash.
    if (!shots.empty() && shots[0].params) {
        char b[64];
        std::snprintf(b, sizeof(b), "%.2f ms", double(shots[0].params->expoTimeShort));
        shortExpo = b;
    }
    html += "<p>Algorithm calls: " + std::to_string(shots.size()) + " (type " +
            (shots.empty() ? std::string("-") : std::to_string(shots[0].value)) + ", " +
            (shots.empty() ? std::string("0") : std::to_string(shots[0].in2.size())) +
            " frames); frame 6's short exposure in the block: " + shortExpo +
            "; requests completed: " + std::to_string(d.completed().size()) + ".</p>\n";
    ctx.addSection("Low-light HDR", html);
    std::printf("camsim llhdr: %d frames, %zu algorithm call(s), %zu requests completed\n", d.count(), shots.size(),
                d.completed().size());
    camsim::endBurstHost();
    // One algorithm call has to cover the burst and the number of completions has to equal the
    // number of frames. A record that did not come back whole shows in the table but does not
    // change the exit code.
    return shots.size() == 1 && d.completed().size() == static_cast<size_t>(d.count()) ? 0 : 1;
}

// Only binds the options; runLlhdr checks the range before it uses them.
void setupLlhdr(CLI::App& app) {
    app.add_option("--width", gOpt.width, "frame width")->capture_default_str();
    app.add_option("--height", gOpt.height, "frame height")->capture_default_str();
    camsim::addSceneOptions(app);
}

}  // namespace

CAMSIM_COMMAND("llhdr", "a low-light HDR raw burst, each frame with its own exposure record", 61, setupLlhdr,
               runLlhdr);
