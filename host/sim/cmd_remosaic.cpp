// camsim remosaic: the remosaic provider on the device's 4-cell back sensor.
// Shows the negotiation over a set of app controls (sensor mode, in-place
// flag, the declines), then one full-resolution capture: a synthetic scene
// read out as a 4-cell mosaic with seeded noise, the 3A, AWB and calibration
// values in the block the algorithm got, and the planes before and after as
// pictures, each read as a standard Bayer mosaic.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/DumpRoot.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Device.h"
#include "FourCellSensor.h"
#include "PngWriter.h"
#include "RawPicture.h"
#include "SceneInput.h"
#include "SimCommand.h"
#include "kelo3rd/CameraAlgoParams.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using nlohmann::json;

constexpr int kBits = 12;  // samples of the BAYER12 planes
// 4095, the limit readOutFourCell clamps to after adding noise. The four extra bits over 8-bit
// values are also what the shifts in sceneAt and pictureError convert.
constexpr int kMax = (1 << kBits) - 1;

// The seed, size and UI mode of the one capture. The table of negotiation cases carries its own UI
// modes and does not look at uiMode here.
struct Options {
    unsigned seed = 1;
    int width = 640;
    int height = 480;
    int uiMode = 29;
};
Options gOpt;

// A 32-bit xorshift generator. A state of zero would stay zero forever, so seed 0 is replaced by
// 1, and the seeds 0 and 1 therefore give the same noise.
struct Noise {
    explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
    int next() {  // about -60..60 in 12-bit units
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Adds two 6-bit fields, each 0 to 63, and subtracts 63, so the result lies between -63
        // and 63, averages zero and favours small values. With seed 1 the first state is 0x42021:
        // the fields are 33 and 32, and the first sample gets +2.
        return static_cast<int>(state & 0x3f) + static_cast<int>((state >> 8) & 0x3f) - 63;
    }
    uint32_t state;
};

// The scene in 12-bit RGB: six colour bars over the top two thirds, a grey
// ramp below, and a white disc.
void sceneAt(int x, int y, int w, int h, int rgb[3]) {
    // An active photograph replaces the whole synthetic scene. Both the readout and pictureError
    // go through this function, so they always compare against the same picture.
    if (const camsim::Scene* photo = camsim::activeScene()) {
        // The photograph's 8-bit values at the sample, in 12 bits.
        const camsim::PictureRegion r = photo->cover(w, h);
        const camsim::RgbImage& p = photo->picture;
        // The sample's centre is mapped into the region of the photograph that covers the frame.
        // With r.x = 0 and r.w = 1280 for a 640 wide frame, x = 0 lands at 0.5 * 2 = 1, so pixel
        // 1. The clamp keeps rounding at the region's edge inside the picture.
        int px = std::min(p.width - 1, std::max(0, static_cast<int>(r.x + (x + 0.5) * r.w / w)));
        int py = std::min(p.height - 1, std::max(0, static_cast<int>(r.y + (y + 0.5) * r.h / h)));
        // A shift by 4 takes 255 to 4080, slightly below the 4095 limit.
        for (int c = 0; c < 3; ++c) rgb[c] = p.rgb[(static_cast<size_t>(py) * p.width + px) * 3 + c] << 4;
        return;
    }
    static const int kBars[6][3] = {{3600, 600, 500}, {3400, 3300, 400}, {500, 3400, 600},
                                    {500, 3300, 3400}, {600, 700, 3600}, {3300, 500, 3300}};
    if (y < 2 * h / 3) {
        // At width 640, x = 106 gives 636 / 640 = 0 and x = 107 gives 642 / 640 = 1, so a bar is
        // about 107 samples wide. The min guards the table against an x at or past the width.
        const int* b = kBars[std::min(5, 6 * x / w)];
        for (int c = 0; c < 3; ++c) rgb[c] = b[c];
    } else {
        // Runs from 200 at the left edge to 3800 at the right one; the max keeps a width of 1 from
        // dividing by zero.
        int v = 200 + 3600 * x / std::max(1, w - 1);
        rgb[0] = rgb[1] = rgb[2] = v;
    }
    // Drawn last, over the bars. At 640x480 the disc is centred on (320, 160) with radius 80, so
    // it ends at row 240 and stays clear of the ramp that starts at row 320.
    int dx = x - w / 2, dy = y - h / 3, r = h / 6;
    if (dx * dx + dy * dy < r * r) rgb[0] = rgb[1] = rgb[2] = 3900;
}

// The sensor's 4-cell readout: the colour of each 2x2 cell follows an RGGB
// pattern of cells.
void readOutFourCell(camhal::HostImageBuffer& img, Noise& noise) {
    const int w = img.getImgSize().w, h = img.getImgSize().h;
    // Indexes into rgb, by cell row times 2 plus cell column: red, green, green, blue.
    static const int kCell[4] = {0, 1, 1, 2};
    for (int y = 0; y < h; ++y) {
        // The stride counts bytes, so the row offset is added before the cast to 16-bit samples.
        // Adding it afterwards would step twice as far.
        auto* row = reinterpret_cast<uint16_t*>(img.plane(0) + y * img.getBufStridesInBytes(0));
        for (int x = 0; x < w; ++x) {
            int rgb[3];
            sceneAt(x, y, w, h, rgb);
            // Halving the coordinates makes two neighbouring samples share a colour. Samples 0 and
            // 1 of row 0 are red, 2 and 3 green, and 4 starts again with red; sample 2 of row 2
            // has index 3, blue. The pattern repeats every 4 samples in both directions, which is
            // why the size must be a multiple of 4.
            int c = kCell[((y / 2) & 1) * 2 + ((x / 2) & 1)];
            // One noise value is drawn per sample in row order, so the seed and the size fix the
            // whole plane. The clamp stops a dark sample from wrapping to a huge unsigned value.
            row[x] = static_cast<uint16_t>(std::min(kMax, std::max(0, rgb[c] + noise.next())));
        }
    }
}

// Mean absolute error (8-bit units) of a half-resolution picture against the
// scene at the centre of each 2x2 group.
double pictureError(const camsim::RgbImage& pic, int w, int h) {
    // Picture pixel (x, y) stands for the 2x2 group that starts at sample (2x, 2y). The reference
    // is the scene without noise, so noise adds to the error along with wrong colours.
    double sum = 0;
    size_t n = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            int rgb[3];
            sceneAt(2 * x, 2 * y, w, h, rgb);
            for (int c = 0; c < 3; ++c) {
                // The shift by 4 brings the 12-bit scene down to the picture's 8 bits, for example
                // 3600 to 225.
                sum += std::fabs(pic.rgb[(static_cast<size_t>(y) * pic.width + x) * 3 + c] - (rgb[c] >> (kBits - 8)));
                ++n;
            }
        }
    return n ? sum / n : 0.0;
}

// One set of app controls for the negotiation table. A value of -1 leaves the tag out of the
// metadata, which is not the same as sending 0: the case "app did not enable it" sends the
// remosaic tag with 0.
struct NegotiationCase {
    const char* name;
    int intent;       // -1: none
    int cshot;        // -1: none
    int enRemosaic;   // -1: none
    int uiMode;       // -1: none
    bool rawOutput;
    // False means that no control metadata is attached to the selection at all, as opposed to
    // attaching an empty set.
    bool controls;
};

// The provider's line that says why it accepted or declined.
std::string decisionLine(const camhal::LogCapture& log) {
    // Pieces of the provider's own log text. They have to follow its wording: a line that matches
    // none of them is passed over, and the table then shows no reason for the case.
    static const char* kKeys[] = {"enabled remosaic", "disable remosaic", "Binning Size Raw", "not a 4-cell",
                                  "create IHal3A instance failed"};
    std::string last;
    for (const auto& l : log.lines()) {
        if (l.tag != "keloRemosaic") continue;
        for (const char* k : kKeys)
            if (l.text.find(k) != std::string::npos) {
                // Cuts everything up to the first "] ", so "[3] disable remosaic" becomes "disable
                // remosaic"; a line without it is kept whole. The search goes on after a match, so
                // the last matching line wins.
                size_t p = l.text.find("] ");
                last = p == std::string::npos ? l.text : l.text.substr(p + 2);
            }
    }
    return last;
}

camhal::MetaBuilder controlsFor(const NegotiationCase& c) {
    camhal::MetaBuilder b;
    if (c.intent >= 0) b.u8(ANDROID_CONTROL_CAPTURE_INTENT, static_cast<MUINT8>(c.intent));
    if (c.cshot >= 0) b.i32(MTK_CSHOT_FEATURE_CAPTURE, c.cshot);
    if (c.enRemosaic >= 0) b.i32(MTK_CONTROL_CAPTURE_REMOSAIC_EN, c.enRemosaic);
    if (c.uiMode >= 0) b.i32(KELO_CONTROL_CURRENT_UI_MODE, c.uiMode);
    return b;
}

// Returns the relative path whether or not the write worked, so that the call can sit inside the
// list of pictures. A failed write shows up on stderr and does not change the command's result.
std::string writePicture(camsim::SimContext& ctx, const std::string& rel, const camsim::RgbImage& img) {
    std::string err;
    if (!camsim::writeRgbPng(ctx.outPath(rel), img.width, img.height, img.rgb, &err))
        std::fprintf(stderr, "camsim remosaic: %s: %s\n", rel.c_str(), err.c_str());
    return rel;
}

std::string fmt(double v, int digits = 3) {
    char b[64];
    std::snprintf(b, sizeof(b), "%.*f", digits, v);
    return b;
}

// calibrationBytes must not exceed the size of the remosaicEeprom array, as that many bytes are
// read from it. The caller passes the length of the sensor's calibration.
json blockJson(const CameraAlgoParams& p, size_t calibrationBytes) {
    json j;
    j["sensorGain"] = p.sensorGain;
    j["ispGain"] = p.ispGain;
    j["adrcGain"] = p.adrcGain;
    j["luxIndex"] = p.luxIndex;
    j["expIndex"] = p.expIndex;
    j["exposureTime"] = p.exposureTime;
    j["exposureTimeMs"] = p.exposureTimeMs;
    j["sensorGainShot"] = p.sensorGainShot;
    j["ispGainShot"] = p.ispGainShot;
    j["adrcGainShot"] = p.adrcGainShot;
    j["awbRGainNorm"] = p.awbRGainNorm;
    j["awbBGainNorm"] = p.awbBGainNorm;
    j["awbGGainNorm"] = p.awbGGainNorm;
    j["cameraFacingShot"] = p.cameraFacingShot;
    // strnlen bounds the read by the array, so a name that fills it without a terminating zero is
    // still handled.
    j["cameraTypeShot"] = std::string(p.cameraTypeShot, strnlen(p.cameraTypeShot, sizeof(p.cameraTypeShot)));
    j["jpegOrientation"] = p.jpegOrientation;
    j["remosaicShot"] = p.remosaicShot;
    j["shotMode"] = p.shotMode;
    j["enRemosaic"] = p.enRemosaic;
    j["bayerFilter"] = p.bayerFilter;
    j["dumpTimestamp"] = p.dumpTimestamp;
    j["remosaicEeprom"] = std::vector<int>(p.remosaicEeprom, p.remosaicEeprom + calibrationBytes);
    return j;
}

// Returns 2 when the size or the sensor rules the run out, and 1 when the provider, the buffers,
// the algorithm call or a final check fails. The provider is driven in the order negotiate, init,
// process, uninit.
int runRemosaic(camsim::SimContext& ctx) {
    if (gOpt.width < 4 || gOpt.height < 4 || gOpt.width % 4 || gOpt.height % 4 || gOpt.width > 8000 ||
        gOpt.height > 6000) {
        std::fprintf(stderr, "camsim remosaic: --width and --height are multiples of 4 up to 8000x6000\n");
        return 2;
    }
    if (!camsim::needFourCellSensor("remosaic")) return 2;
    camsim::registerStaticMetadata();
    camsim::registerFourCellSensor();
    // A dump root that is already set is kept; the output folder is used when there is none.
    if (camhal::dumpRoot().empty()) camhal::setDumpRoot(ctx.outPath("dumps/"));
    kelostandin::reset();
    kelostandin::setRecording(true);
    // Needed for the parameter block read after the capture. A recorded call without params is
    // treated further down like no call at all.
    kelostandin::setRecordBlocks(true);
    const camsim::FourCellSensor fc = camsim::fourCellSensor();

    auto drv = camhal::ProviderDriver<Raw>::fromRegistry("KELO_Remosaic");
    if (!drv) {
        std::fprintf(stderr, "camsim remosaic: no raw provider named KELO_Remosaic is registered\n");
        return 1;
    }
    json trace;
    trace["sensor"] = {{"id", fc.sensorId}, {"driverName", fc.driverName},
                       {"captureSize", {fc.captureSize.w, fc.captureSize.h}},
                       {"custom3Size", {fc.custom3Size.w, fc.custom3Size.h}}, {"pattern", fc.pattern}};

    // The negotiation over the usual app control sets.
    const NegotiationCase cases[] = {
        {"high-resolution UI, remosaic on", -1, -1, 1, 29, false, true},
        {"normal UI, remosaic on", -1, -1, 1, 0, false, true},
        {"video snapshot", 4, -1, 1, 29, false, true},
        {"continuous shot", -1, 1, 1, 29, false, true},
        {"app did not enable it", -1, -1, 0, 29, false, true},
        {"raw (DNG) stream requested", -1, -1, 1, 29, true, true},
        {"no app controls", -1, -1, -1, -1, false, false},
    };
    std::vector<std::vector<std::string>> rows;
    json negotiations = json::array();
    for (const auto& c : cases) {
        // A new capture for each case, so decisionLine cannot pick up the line of the case before.
        // The selection is new as well, but the provider is shared, which is why the in-place flag
        // is read right after each negotiation.
        camhal::LogCapture log(5, 0xffffffffu, 0x1);
        Raw::Selection sel;
        sel.mSensorId = fc.sensorId;
        sel.mRequestInfo.mHasAppRawOutput = c.rawOutput;
        if (c.controls) sel.mIMetadataApp.setControl(controlsFor(c).shared());
        MERROR st = drv.negotiate(sel);
        std::string why = decisionLine(log);
        rows.push_back({c.name, st == 0 ? "accepted" : "declined (" + std::to_string(st) + ")",
                        st == 0 ? std::to_string(sel.mSensorMode) : "-",
                        std::to_string(drv.property().mInPlace), camsim::htmlEscape(why)});
        negotiations.push_back({{"case", c.name}, {"status", st}, {"sensorMode", sel.mSensorMode},
                                {"inPlace", drv.property().mInPlace}, {"line", why}});
    }
    trace["negotiations"] = negotiations;

    // One capture at full resolution (scaled down to the chosen size).
    Raw::Selection sel;
    sel.mSensorId = fc.sensorId;
    camhal::MetaBuilder control =
        camhal::MetaBuilder().i32(MTK_CONTROL_CAPTURE_REMOSAIC_EN, 1).i32(KELO_CONTROL_CURRENT_UI_MODE, gOpt.uiMode);
    sel.mIMetadataApp.setControl(control.shared());
    // Negotiated afresh, since the last case in the table sent no controls. A decline does not
    // stop the run: the status goes into the report and fails the check at the end.
    MERROR accepted = drv.negotiate(sel);
    drv.init();

    const MSize size(gOpt.width, gOpt.height);
    // The unpacked format keeps one 12-bit sample in 16 bits, as readOutFourCell expects. Input
    // and output share format and size, so both can be read back by the same picture functions.
    auto in = camhal::allocImage(eImgFmt_BAYER12_UNPAK, size);
    auto out = camhal::allocImage(eImgFmt_BAYER12_UNPAK, size);
    if (!in || !out) {
        std::fprintf(stderr, "camsim remosaic: cannot allocate %dx%d raw planes\n", size.w, size.h);
        return 1;
    }
    Noise noise(gOpt.seed);
    readOutFourCell(*in, noise);
    // Repeats the two controls the capture was negotiated with, then adds what concerns the
    // request alone. Keep the UI mode equal in both places.
    camhal::MetaBuilder app = camhal::MetaBuilder()
                                  .i32(MTK_CONTROL_CAPTURE_REMOSAIC_EN, 1)
                                  .i32(KELO_CONTROL_CURRENT_UI_MODE, gOpt.uiMode)
                                  .i32(ANDROID_JPEG_ORIENTATION, 90)
                                  .i32(KELO_CONTROL_REMOSAIC_MODE, 1);
    // Sent as one MINT32 per character holding its code, so '2' travels as 50 and not as the
    // number 2.
    app.add<MINT32>(KELO_CONTROL_LOCALTIME, {'2', '0', '2', '6', '1', '2', '2', '3', '1', '8', '3', '0'});
    // The values are easy to recognise in the block table: by the scales named there 4096 / 1024
    // is a gain of 4, 6144 / 4096 is 1.5 and 1250 / 1000 is 1.25. The exposure of 20000000 ns is
    // 20 ms.
    IMetadata dyn = camhal::MetaBuilder()
                        .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 4096)
                        .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 6144)
                        .i32(MTK_3A_FEATURE_AE_LUX_INDEX, 180)
                        .i32(MTK_3A_FEATURE_ADRC_GAIN, 1250)
                        .i32(MTK_3A_FEATURE_AE_EXPOSURE_INDEX, 320)
                        .i64(ANDROID_SENSOR_EXPOSURE_TIME, 20000000)
                        .i32(MTK_SENSOR_SENSITIVITY, 400)
                        .build();
    // Against green at 1024, red comes to about 1.855 and blue to 1.5625, for comparison with the
    // white balance row of the block table.
    IMetadata hal = camhal::MetaBuilder()
                        .i32(KELO_AWB_R_GAIN, 1900)
                        .i32(KELO_AWB_G_GAIN, 1024)
                        .i32(KELO_AWB_B_GAIN, 1600)
                        .build();
    // A photograph's faces where the HAL puts them for a raw capture (the provider only logs them).
    if (const camsim::Scene* photo = camsim::activeScene())
        camsim::putFaceTag(hal, MTK_FEATURE_FACE_RECTANGLES, *photo, size.w, size.h);
    auto req = std::make_shared<Raw::Request>();
    req->mSensorId = fc.sensorId;
    req->mIBufferFull = camhal::bufferHandle(in);
    req->mOBufferFull = camhal::bufferHandle(out);
    req->mIMetadataDynamic = camhal::metadataHandle(dyn);
    req->mIMetadataApp = camhal::metadataHandle(app.build());
    req->mIMetadataHal = camhal::metadataHandle(hal);
    req->mOMetadataApp = camhal::metadataHandle();
    req->mOMetadataHal = camhal::metadataHandle();
    MERROR processed = drv.process(req);
    drv.uninit();
    auto completed = drv.callback()->completed();

    auto shots = kelostandin::calls(kelostandin::Op::ShotStreamProcessV2);
    const size_t calBytes = camsim::fourCellCalibration().size();
    std::string html = "<p>The " + camsim::htmlEscape(camsim::sensor(fc.sensorId)->name) + " sensor (" +
                       camsim::htmlEscape(fc.driverName) + ", capture " +
                       std::to_string(fc.captureSize.w) + "x" + std::to_string(fc.captureSize.h) + ", custom3 " +
                       std::to_string(fc.custom3Size.w) + "x" + std::to_string(fc.custom3Size.h) +
                       ") reads out a 4-cell mosaic that is rearranged in software. Trace: remosaic/remosaic.json.</p>\n";
    html += "<h3>Negotiation</h3>\n" +
            camsim::htmlTable({"app controls", "answer", "sensor mode", "in-place flag after", "provider's line"}, rows);

    html += "<h3>Capture</h3>\n<p>negotiate " + std::to_string(accepted) + ", sensor mode " +
            std::to_string(sel.mSensorMode) + "; process " + std::to_string(processed) + ", completed " +
            std::to_string(completed.size()) + " time(s) with status " +
            (completed.empty() ? std::string("-") : std::to_string(completed[0].second)) +
            "; output colour arrangement " + std::to_string(out->getColorArrange()) + " (set " +
            std::to_string(out->colorArrangeSets()) + "x, cache synced " + std::to_string(out->cacheSyncs()) +
            "x).</p>\n";
    // Must come before shots.back() is dereferenced below. The report still gets the negotiation
    // and the capture summary; the trace file is written later and so does not appear in this
    // case.
    if (shots.empty() || !shots.back().params) {
        std::fprintf(stderr, "camsim remosaic: the capture reached no remosaic call\n");
        ctx.addSection("Remosaic", html);
        return 1;
    }
    const auto& call = shots.back();
    const CameraAlgoParams& p = *call.params;
    trace["capture"] = {{"negotiate", accepted}, {"sensorMode", sel.mSensorMode}, {"process", processed},
                        {"algorithmType", call.value}, {"instanceIndex", call.index}, {"status", call.status},
                        {"colorArrange", out->getColorArrange()}, {"block", blockJson(p, calBytes)}};
    // Compares the whole calibration byte for byte, while the table prints no more than its first
    // 16 bytes. The result is one of the conditions for exit status 0.
    bool calibrationCarried =
        std::memcmp(p.remosaicEeprom, camsim::fourCellCalibration().data(), calBytes) == 0;
    std::string calHex;
    for (size_t i = 0; i < 16 && i < calBytes; ++i) {
        // Room for two hex digits, the space and the terminating zero.
        char b[4];
        std::snprintf(b, sizeof(b), "%02x ", p.remosaicEeprom[i]);
        calHex += b;
    }
    std::vector<std::vector<std::string>> fields = {
        {"algorithm type / instance", std::to_string(call.value) + " / " + std::to_string(call.index)},
        {"sensorGain (x1024 in)", fmt(p.sensorGain)},
        {"ispGain (x4096 in)", fmt(p.ispGain)},
        {"adrcGain (x1000 in)", fmt(p.adrcGain)},
        {"luxIndex", fmt(p.luxIndex, 1)},
        {"expIndex", fmt(p.expIndex, 1)},
        {"exposureTime ms / exposureTimeMs", fmt(p.exposureTime) + " / " + std::to_string(p.exposureTimeMs)},
        {"awb R/G, B/G, G", fmt(p.awbRGainNorm) + ", " + fmt(p.awbBGainNorm) + ", " + fmt(p.awbGGainNorm)},
        {"cameraFacingShot / cameraTypeShot",
         std::to_string(p.cameraFacingShot) + " / " +
             camsim::htmlEscape(std::string(p.cameraTypeShot, strnlen(p.cameraTypeShot, sizeof(p.cameraTypeShot))))},
        {"jpegOrientation", std::to_string(p.jpegOrientation)},
        {"remosaicShot / enRemosaic / bayerFilter",
         std::to_string(p.remosaicShot) + " / " + std::to_string(p.enRemosaic) + " / " + std::to_string(p.bayerFilter)},
        {"dumpTimestamp", std::to_string(p.dumpTimestamp)},
        {"calibration (first 16 of " + std::to_string(calBytes) + " bytes)",
         calHex + (calibrationCarried ? "(all match the driver's)" : "(DIFFER from the driver's)")},
    };
    html += camsim::htmlTable({"block field", "value"}, fields);

    // Both planes read as a standard Bayer mosaic, the way the ISP reads them.
    camsim::RgbImage inPic = camsim::bayerPicture(*in, 0, kBits);
    camsim::RgbImage outPic = camsim::bayerPicture(*out, 0, kBits);
    const double inErr = pictureError(inPic, size.w, size.h), outErr = pictureError(outPic, size.w, size.h);
    // Rounding down to a multiple of 4 starts the crop at the beginning of a 4-cell period, so its
    // first sample belongs to a red cell. At 640x480 it starts at (320, 312) and spans rows 312 to
    // 327, across the border between the bars and the ramp at row 320.
    const int cx = (size.w / 2) & ~3, cy = (size.h * 2 / 3 - 8) & ~3;
    std::vector<std::pair<std::string, std::string>> pics = {
        {"4-cell input read as Bayer", writePicture(ctx, "remosaic/input_as_bayer.png", inPic)},
        {"remosaic output read as Bayer", writePicture(ctx, "remosaic/output_as_bayer.png", outPic)},
        {"input samples at the centre (16x16, x12)",
         writePicture(ctx, "remosaic/input_mosaic.png", camsim::mosaicCrop(*in, cx, cy, 16, 12, 0, kBits))},
        {"output samples at the centre (16x16, x12)",
         writePicture(ctx, "remosaic/output_mosaic.png", camsim::mosaicCrop(*out, cx, cy, 16, 12, 0, kBits))},
    };
    html += "<p>Colour error against the scene (mean absolute, 8-bit units): input read as Bayer " + fmt(inErr, 1) +
            ", output " + fmt(outErr, 1) + ".</p>\n<div>";
    for (const auto& pic : pics)
        html += "<figure style=\"display:inline-block\"><img width=\"320\" src=\"" + pic.second + "\" alt=\"" +
                camsim::htmlEscape(pic.first) + "\"><figcaption>" + camsim::htmlEscape(pic.first) +
                "</figcaption></figure>";
    html += "</div>\n";
    trace["colourError"] = {{"input", inErr}, {"output", outErr}};
    camsim::writeTextFile(ctx.outPath("remosaic/remosaic.json"), trace.dump(2) + "\n");
    ctx.addSection("Remosaic", html);

    std::printf("camsim remosaic: %zu negotiation(s); capture mode %d, colour error %.1f -> %.1f, calibration %s\n",
                rows.size(), sel.mSensorMode, inErr, outErr, calibrationCarried ? "carried" : "MISSING");
    // Demands exactly one completion, so a request answered twice fails as much as one never
    // answered. The output must also lie closer to the scene than the unprocessed input; equal
    // errors, as from a plain copy, fail.
    const bool ok = accepted == 0 && processed == 0 && completed.size() == 1 && calibrationCarried && outErr < inErr;
    return ok ? 0 : 1;
}

void setupRemosaic(CLI::App& app) {
    app.add_option("--seed", gOpt.seed, "seed of the sensor noise")->capture_default_str();
    app.add_option("--width", gOpt.width, "width of the raw capture (multiple of 4)")->capture_default_str();
    app.add_option("--height", gOpt.height, "height of the raw capture (multiple of 4)")->capture_default_str();
    app.add_option("--ui-mode", gOpt.uiMode, "the app's UI mode of the capture (29: high resolution)")
        ->capture_default_str();
    camsim::addSceneOptions(app);
}

}  // namespace

CAMSIM_COMMAND("remosaic", "a 4-cell raw capture through the remosaic provider", 40, setupRemosaic, runRemosaic);
