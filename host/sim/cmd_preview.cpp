// camsim preview: the preview beauty provider on the back wide and the front
// sensor, frame by frame as the HAL drives it: configuration negotiation, a
// P2 negotiation and a process() per frame, with a synthetic scene, face
// results that appear, move and vanish, and app controls scriptable per frame.
//
// Script file (--controls): {"app": {...}, "hal": {...}, "dynamic": {...},
//   "frames": {"<frame>": {"app": {...}, "hal": {...}, "dynamic": {...}}}}
// with tag names as keys; per-frame values are added to those of every frame.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <camhal_testing/Services.h>
#include <kelo_standin/AlgoRecorder.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
using NSCam::metadata::Container;

// Frame size shared by the drawn scene, the face path, the negotiated sizes and the HAL crops.
// Both values must stay even, because drawScene halves them for the chroma plane. The report text
// in runPreview spells 1920x1080 out by hand and has to be changed along with them.
constexpr int kW = 1920, kH = 1080;
// The 64-bit type matters: frame * kFrameNs is then computed in 64 bits, while a 32-bit product
// would overflow after 64 frames.
constexpr MINT64 kFrameNs = 33333333;

// Filled from the command line through setupPreview and read by runPreview and runSensor; the
// initial values here are the defaults of the command.
struct Options {
    int frames = 30;
    unsigned seed = 1;
    int videoBeautyLevel = 1;
    std::string controls;
    std::string sensors = "both";
};
// setupPreview binds its options to these fields by reference, so the object has to outlive the
// parsing; file scope ensures that.
Options gOpt;

// Where the simulated face is on a frame, if anywhere: it appears after the
// first sixth of the run, crosses the picture and is gone after two thirds.
bool faceAt(int frame, int frames, camhal::FaceSpec& f) {
    // With 30 frames, appear is 5 and vanish is 20, so the face is there on frames 5 to 19. With a
    // single frame both are 0 and there is no face at all.
    int appear = frames / 6, vanish = (2 * frames) / 3;
    if (frame < appear || frame >= vanish) return false;
    // t runs from 0 on the first face frame to 1 on the last: with 30 frames the divisor is 14, so
    // frame 19 gives 14/14. When the face lasts one frame the divisor would be 0, hence the fixed
    // 0.
    float t = vanish > appear + 1 ? float(frame - appear) / float(vanish - appear - 1) : 0.f;
    int size = 280;
    // x goes from 300 to 1340 and y from 300 to 500, so the 280-pixel box ends at most at column
    // 1619 and row 779, well inside the picture.
    int x = 300 + int(t * float(kW - 600 - size));
    int y = 300 + int(t * 200.f);
    // Right and bottom are inclusive, which is why 1 is taken off: a face at x = 300 covers
    // columns 300 to 579.
    f = camhal::FaceSpec{x, y, x + size - 1, y + size - 1, 95, 1};
    return true;
}

// A smooth checkered scene, a bright disc where the face is, seeded noise.
void drawScene(camhal::HostImageBuffer& img, int frame, const camhal::FaceSpec* face, camsim::Noise& noise) {
    // NV21 has a full-size luma plane followed by one half-size plane of interleaved V and U
    // bytes.
    uint8_t* y = img.plane(0);
    uint8_t* uv = img.plane(1);
    // Rows are addressed through the buffer's own strides, since a row may be padded beyond the
    // picture width.
    size_t ys = img.getBufStridesInBytes(0), uvs = img.getBufStridesInBytes(1);
    int cx = 0, cy = 0, r = 0;
    if (face) {
        // The disc is centred on the face box and its radius is half the box width: columns 300 to
        // 579 give a centre of 439 and a radius of 139.
        cx = (face->left + face->right) / 2;
        cy = (face->top + face->bottom) / 2;
        r = (face->right - face->left) / 2;
    }
    for (int row = 0; row < kH; ++row) {
        for (int col = 0; col < kW; ++col) {
            // The gradient brightens to the right and downwards, and the frame term shifts the
            // whole picture by 0 to 19, repeating after 20 frames. With the tile bonus below, the
            // value lies between 50 and 237 before noise.
            int v = 50 + 120 * col / kW + 30 * row / kH + (frame * 3) % 20;
            if (((col / 120) + (row / 120)) % 2 == 0) v += 20;
            int dx = col - cx, dy = row - cy;
            // The face test comes first because without a face the centre and radius are just
            // zeros. The disc replaces the gradient but still receives noise, as the noise is
            // added afterwards.
            if (face && dx * dx + dy * dy < r * r) v = 190;
            // One noise value is drawn per pixel in row order from a generator that carries on
            // across frames, so a frame's noise depends on the seed and on how many frames were
            // drawn before it. The sum is clamped below so it cannot wrap in a byte.
            v += noise.next();
            y[row * ys + col] = static_cast<uint8_t>(std::min(255, std::max(0, v)));
        }
    }
    for (int row = 0; row < kH / 2; ++row) {
        for (int col = 0; col < kW / 2; ++col) {
            // V rises from 130 to 149 down the picture and U from 118 to 137 across it, so the
            // colour stays near neutral but differs from place to place.
            uv[row * uvs + 2 * col] = static_cast<uint8_t>(130 + 20 * row / (kH / 2));      // V
            uv[row * uvs + 2 * col + 1] = static_cast<uint8_t>(118 + 20 * col / (kW / 2));  // U
        }
    }
}

// Used once for the configuration negotiation and again for each frame; script values go on top of
// the result.
IMetadata defaultApp(const camsim::SimSensor& s) {
    // The app's crop: the 16:9 band of the active array.
    int h = s.activeArray.w * 9 / 16;
    // The crop keeps the full width and centres the band vertically: a 4000x3000 array gives h =
    // 2250 and a top of 375. This presumes an array at least as tall as 16:9, otherwise the top
    // would be negative.
    return camhal::MetaBuilder()
        .i32(KELO_CONTROL_CURRENTMODE, 0x1)
        .i32(KELO_CONTROL_CURRENT_UI_MODE, 5)
        .i32(KELO_CONTROL_BEAUTY_ALGO_TYPE, 2)
        .i32(KELO_CONTROL_BEAUTY_LEVEL, 40)
        .i32(KELO_CONTROL_BEAUTY_SKIN_LEVEL, 60)
        .i32(KELO_CONTROL_PORTRAIT_LIGHT_TYPE, 1)
        .i32(ANDROID_JPEG_ORIENTATION, s.facing == 0 ? 270 : 90)
        .f(KELO_CONTROL_ZOOM_RATIO, 1.0f)
        .rect(MTK_SCALER_CROP_REGION, MRect(0, (s.activeArray.h - h) / 2, s.activeArray.w, h))
        .build();
}

// The timestamp set here equals the one runSensor publishes the faces with, so metadata and faces
// of a frame share one time. Request ids are offset from frame numbers, so frame 7 has id 1007 and
// the two can be told apart in a trace.
IMetadata defaultHal(const camsim::SimSensor& s, int frame) {
    int h = s.activeArray.w * 9 / 16;
    // The same band as the default app crop, but worked out separately: a script that changes the
    // app's crop leaves the P1 crops as they are unless it sets them under "hal" too.
    MRect band(0, (s.activeArray.h - h) / 2, s.activeArray.w, h);
    return camhal::MetaBuilder()
        .i32(MTK_PIPELINE_FRAME_NUMBER, frame)
        .i32(MTK_PIPELINE_REQUEST_ID, 1000 + frame)
        .rect(MTK_3A_PRV_CROP_REGION, MRect(0, 0, kW, kH))
        .i64(MTK_P1NODE_FRAME_TIMESTAMP, frame * kFrameNs)
        .rect(MTK_P1NODE_YUV_CROP_REGION, band)
        .rect(MTK_P1NODE_SCALAR_CROP_REGION, band)
        .rect(MTK_P1NODE_SENOSR_CROP_REGION, MRect(0, 0, s.activeArray.w, s.activeArray.h))
        .rect(MTK_P1NODE_RESIZE_CROP_REGION, MRect(0, 0, kW, kH))
        .build();
}

IMetadata defaultDynamic(int frame) {
    // The sine repeats about every 21 frames and moves the sensor gain between 1024 and 3072:
    // frame 0 gives 2048, frame 5 gives 3069. Neighbouring frames thus differ, which helps tell
    // the current gain from the previous one in the trace.
    float wave = std::sin(float(frame) * 0.3f);
    return camhal::MetaBuilder()
        .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, int(1024 * (2.0f + wave)))
        .i32(MTK_3A_FEATURE_AE_ISP_GAIN, int(4096 * 1.25f))
        .i32(MTK_3A_FEATURE_AE_LUX_INDEX, 300 + frame)
        .i32(MTK_3A_FEATURE_ADRC_GAIN, 1100)
        .i64(ANDROID_SENSOR_EXPOSURE_TIME, 33333333)
        .i32(MTK_SENSOR_SENSITIVITY, 200)
        .i32(MTK_3A_FEATURE_AWB_CCT, 5000)
        .u8(MTK_CONTROL_AF_STATE, 2)
        .u8(MTK_CONTROL_AE_MODE, 1)
        .f(MTK_LENS_FOCUS_DISTANCE, 2.5f)
        .add<MINT32>(MTK_3A_FEATURE_AF_ROI, {0, 1, 860, 440, 1060, 640, 1})
        .build();
}

// Script values for one container of one frame on top of `meta`.
bool applyScript(const json& script, const char* key, int frame, IMetadata& meta, std::string* err) {
    // Values for the whole run are applied before those of the single frame. A missing key is no
    // error and leaves meta as it was.
    if (script.contains(key) && !camsim::applyJson(script[key], meta, err)) return false;
    // Frame keys are plain decimal numbers without padding, so frame 7 is looked up as "7" and a
    // key "007" is not found.
    std::string f = std::to_string(frame);
    // The contains checks must precede the lookups, because indexing a const json object with an
    // absent key is undefined.
    if (script.contains("frames") && script["frames"].contains(f) && script["frames"][f].contains(key))
        return camsim::applyJson(script["frames"][f][key], meta, err);
    return true;
}

// Called after negotiate, so it shows what the provider has filled in along with the stage it was
// asked for.
json selectionJson(const Join::Selection& sel) {
    json j;
    j["mSelStage"] = sel.mSelStage;
    // Stage 0 is the configuration negotiation and carries the mode, run and buffer answers; for
    // the per-frame stage the trace keeps just mP2Run. The metadata flags further down are written
    // for both.
    if (sel.mSelStage == 0) {
        j["mCfgMode"] = sel.mCfgMode;
        j["mCfgInplace"] = sel.mCfgInplace;
        j["mCfgFlag"] = sel.mCfgFlag;
        j["mCfgRun"] = sel.mCfgRun;
        j["mIBufferMain1.formats"] = sel.mIBufferMain1.getFormats();
        j["mIBufferMain1.required"] = sel.mIBufferMain1.getRequired();
        // The size is written only when one was set, so a missing key in the trace means that the
        // provider named none.
        if (sel.mIBufferMain1.hasSpecifiedSize())
            j["mIBufferMain1.specifiedSize"] = {sel.mIBufferMain1.getSpecifiedSize().w,
                                                sel.mIBufferMain1.getSpecifiedSize().h};
        j["mOBufferFull.required"] = sel.mOBufferFull.getRequired();
    } else {
        j["mP2Run"] = sel.mP2Run;
    }
    j["metadataRequired"] = {{"dynamic1", sel.mIMetadataDynamic1.getRequired()},
                             {"dynamic2", sel.mIMetadataDynamic2.getRequired()},
                             {"app", sel.mIMetadataApp.getRequired()},
                             {"hal1", sel.mIMetadataHal1.getRequired()},
                             {"hal2", sel.mIMetadataHal2.getRequired()},
                             {"outApp", sel.mOMetadataApp.getRequired()}};
    return j;
}

// Mind the order in the traces: crops are width, height, x, y, while the rectangles of the next
// function are left, top, right, bottom.
json cropJson(const KeloCropRect& r) { return {r.width, r.height, r.x, r.y}; }
json rectJson(const __tagKeloRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The block fields the translation wrote, as the algorithm saw them.
json blockJson(const CameraAlgoParams& b) {
    // Some keys are shorter than the fields they come from, such as luxIndex for luxIndexPreview
    // and exposureTime for exposureTimePreviewMs. runSensor reads faceInfo.faceNum back out of
    // this object, so that key cannot be renamed here alone.
    json j;
    j["realGain"] = b.realGain;
    j["luxIndex"] = b.luxIndexPreview;
    j["adrcGain"] = b.adrcGainPreview;
    j["safeGain"] = b.safeGain;
    j["ispGain"] = b.ispGain;
    j["sensorGain"] = b.sensorGain;
    j["prevSensorGain"] = b.prevSensorGain;
    j["prevIspGain"] = b.prevIspGain;
    j["isoValue"] = b.isoValue;
    j["exposureTime"] = b.exposureTimePreviewMs;
    j["exposureTimeNs"] = b.exposureTimeNs;
    j["prevExposureTime"] = b.prevExposureTime;
    j["afStatus"] = b.afStatus;
    j["awbCct"] = b.awbCct;
    j["aeLock"] = b.aeLock;
    j["activeArraySize"] = {b.activeArraySize[0], b.activeArraySize[1]};
    j["mCameraFacing"] = b.mCameraFacing;
    // The text fields are fixed-size arrays that may be full without a terminator, so the length
    // is bounded by the array size.
    j["cameraType"] = std::string(b.cameraType, strnlen(b.cameraType, sizeof(b.cameraType)));
    j["cameraComposition"] =
        std::string(b.cameraComposition, strnlen(b.cameraComposition, sizeof(b.cameraComposition)));
    j["cameraSatRole"] = b.cameraSatRole;
    j["orientation"] = b.orientation;
    json faces = json::array();
    // The loop is capped at the array's capacity so a large count cannot read past it, while
    // faceNum itself is written uncapped. A count of zero or less gives an empty list.
    for (int i = 0; i < std::min<int>(b.faceInfoPreview.faceNum, KELO_MAX_FACES); ++i)
        faces.push_back(rectJson(b.faceInfoPreview.rect[i]));
    j["faceInfo"] = {{"faceNum", b.faceInfoPreview.faceNum}, {"rects", faces}};
    // Copied at fixed length whatever faceNum says, so entries beyond the face count appear in the
    // trace as well.
    j["faceIds"] = std::vector<int>(b.faceIds, b.faceIds + 10);
    j["afRoi"] = rectJson(b.afRoi);
    j["beautyParams"] = std::vector<int>(b.beautyParams, b.beautyParams + 22);
    j["beautyAlgoType"] = b.beautyAlgoType;
    j["zoomRatio"] = b.zoomRatioPreview;
    j["platformZoomRatio"] = b.platformZoomRatio;
    j["mDigitalZoom"] = b.mDigitalZoom;
    j["mVideoBeautyLevel"] = b.mVideoBeautyLevel;
    j["portraitLight"] = b.portraitLight;
    j["previewModeType"] = b.previewModeType;
    j["framenumber"] = b.framenumber;
    j["requestId"] = b.requestId;
    j["currentUiMode"] = b.currentUiMode;
    j["flashStatus"] = b.flashStatus;
    j["cropRegion"] = cropJson(b.cropRegion);
    j["p1YuvCrop"] = cropJson(b.p1YuvCrop);
    j["p1ScalerCrop"] = cropJson(b.p1ScalerCrop);
    j["p1SensorCrop"] = cropJson(b.p1SensorCrop);
    j["p1ResizeCrop"] = cropJson(b.p1ResizeCrop);
    return j;
}

// What one runSensor call leaves for the report. A frame that negotiation skips counts neither as
// processed nor as failed, but still gets a row.
struct SensorRun {
    std::string name;
    int processed = 0;
    int failed = 0;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::pair<std::string, std::string>> pictures;  // caption, relative path
};

// The path is kept relative to the output directory because the report uses it as the image
// source. A picture is listed only once it has been written; the callers ignore the result, so a
// failed write costs that picture and not the run.
bool savePicture(camsim::SimContext& ctx, SensorRun& run, const IImageBuffer& img, const std::string& file,
                 const std::string& caption) {
    std::string rel = "preview/" + run.name + "/" + file;
    std::string err;
    if (!camsim::writeYuvPng(ctx.outPath(rel), img, &err)) {
        std::fprintf(stderr, "camsim preview: %s\n", err.c_str());
        return false;
    }
    run.pictures.emplace_back(caption, rel);
    return true;
}

// Returns 0 when the frames were gone through, 1 when the provider or a buffer cannot be had, and
// 2 when the script cannot be applied. Frames that process() refuses do not change the result;
// they are only counted in run.
int runSensor(camsim::SimContext& ctx, const camsim::SimSensor& s, const json& script, SensorRun& run) {
    auto drv = camhal::ProviderDriver<Join>::fromRegistry("THIRD_PARTY_PREVIEW");
    if (!drv) {
        std::fprintf(stderr, "camsim preview: no provider named THIRD_PARTY_PREVIEW is registered\n");
        return 1;
    }
    // The recorder and the published faces are shared by both sensor runs, so they are emptied
    // first; otherwise the second sensor would start with the first one's calls and faces.
    kelostandin::reset();
    kelostandin::setRecordBlocks(true);
    camhal::clearFaces();
    // The multiplication wraps, which is well defined for unsigned values. Adding the sensor id
    // gives each sensor its own noise for the same seed: seed 1 and id 0 start from 2654435762.
    camsim::Noise noise(gOpt.seed * 2654435761u + static_cast<unsigned>(s.id) + 1);
    bool facePictured = false;
    std::string err;
    // A photograph is fitted once per sensor; its faces stay where the detector found them.
    const camsim::Scene* photo = camsim::activeScene();
    std::shared_ptr<camhal::HostImageBuffer> fitted;
    std::vector<camhal::FaceSpec> photoFaces;
    std::vector<std::vector<MINT32>> photoArrays;
    bool blockFacesNoted = false;
    if (photo) {
        fitted = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
        if (!fitted) {
            std::fprintf(stderr, "camsim preview: cannot allocate the fitted scene\n");
            return 1;
        }
        // Picture, face boxes and face arrays all use the same cover(kW, kH) fit, which keeps the
        // boxes on the faces. A different fit in one of them would shift the two apart.
        camsim::fillNv21(photo->picture, photo->cover(kW, kH), *fitted, {});
        photoFaces = camsim::faceSpecs(*photo, photo->cover(kW, kH), kW, kH);
        photoArrays = camsim::faceArrays(*photo, photo->cover(kW, kH), kW, kH);
    }

    // Configuration sees the script values of frame 0, so an "app" entry for that frame affects
    // the negotiated configuration as well as the first frame.
    IMetadata app0 = defaultApp(s);
    if (!applyScript(script, "app", 0, app0, &err)) {
        std::fprintf(stderr, "camsim preview: %s\n", err.c_str());
        return 2;
    }
    Join::Selection cfg;
    cfg.mSelStage = 0;
    cfg.mMaxOutputSize = MSize(kW, kH);
    cfg.mStreamingSize = MSize(kW, kH);
    cfg.mSensorIdList = {static_cast<MUINT32>(s.id)};
    cfg.mIMetadataApp.setControl(std::make_shared<IMetadata>(app0));
    // The provider answers by filling cfg, which stays in use: the loop reads mCfgRun and
    // mCfgInplace from it and copies its sizes and sensor list.
    drv.negotiate(cfg);
    json config = selectionJson(cfg);
    camsim::writeTextFile(ctx.outPath("preview/" + run.name + "/config.json"), config.dump(2) + "\n");

    // init and config come after the negotiation and before the first process(). They run even
    // when mCfgRun is off; the loop then only records the selections.
    drv.init();
    Join::ConfigParam param;
    param.mHasMain1 = true;
    param.mHasOutput = true;
    param.mIBufferMain1Info = ImageInfo{eImgFmt_NV21, MSize(kW, kH), static_cast<size_t>(kW)};
    param.mOBufferFullInfo = param.mIBufferMain1Info;
    drv.config(param);

    for (int f = 0; f < gOpt.frames; ++f) {
        // Built anew from the defaults on each pass, so script values for one frame do not carry
        // over to the next.
        IMetadata app = defaultApp(s), hal = defaultHal(s, f), dyn = defaultDynamic(f);
        if (!applyScript(script, "app", f, app, &err) || !applyScript(script, "hal", f, hal, &err) ||
            !applyScript(script, "dynamic", f, dyn, &err)) {
            std::fprintf(stderr, "camsim preview: frame %d: %s\n", f, err.c_str());
            drv.uninit();
            return 2;
        }
        json frame;
        frame["frame"] = f;
        frame["sensor"] = s.id;

        Join::Selection p2;
        p2.mSelStage = 2;
        p2.mMaxOutputSize = cfg.mMaxOutputSize;
        p2.mStreamingSize = cfg.mStreamingSize;
        p2.mSensorIdList = cfg.mSensorIdList;
        p2.mIMetadataApp.setControl(std::make_shared<IMetadata>(app));
        drv.negotiate(p2);
        frame["selection"] = selectionJson(p2);

        camhal::FaceSpec face{};
        // Faces are published before process() and with the frame's own timestamp, so they are in
        // place when the provider runs. An empty list is published too, which is how a vanished
        // face becomes known.
        MINT64 ts = f * kFrameNs;
        bool hasFace;
        if (photo) {
            hasFace = !photoFaces.empty();
            camhal::publishFaces(s.id, ts, photoFaces, photoArrays);
            frame["facesPublished"] = photoFaces.size();
        } else {
            hasFace = faceAt(f, gOpt.frames, face);
            camhal::publishFaces(s.id, ts,
                                 hasFace ? std::vector<camhal::FaceSpec>{face} : std::vector<camhal::FaceSpec>{});
            frame["facesPublished"] = hasFace ? 1 : 0;
        }

        std::string status = "not run";
        // Both answers are needed: the configuration must want to run at all and this frame must
        // not be declined. Otherwise the row says "not run" and the trace has no block or results.
        if (cfg.mCfgRun && p2.mP2Run) {
            auto in = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
            // In place, input and output are the same buffer, so process() overwrites the input.
            // That is why the input pictures are saved before the call.
            auto out = cfg.mCfgInplace ? in : camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
            if (!in || !out) {
                std::fprintf(stderr, "camsim preview: cannot allocate frame %d\n", f);
                drv.uninit();
                return 1;
            }
            if (photo)
                camsim::copyWithNoise(*fitted, *in, camsim::noiseOf(noise));
            else
                drawScene(*in, f, hasFace ? &face : nullptr, noise);
            // first depends on the number of successes and not on the frame index, so frames
            // skipped at the start do not use up the first picture.
            bool first = run.processed == 0, last = f == gOpt.frames - 1;
            // The flag is set only after the output has been saved, so in_face.png and
            // out_face.png come from the same frame.
            bool withFace = hasFace && !facePictured;
            if (first) savePicture(ctx, run, *in, "in_first.png", "input, frame " + std::to_string(f));
            if (withFace) savePicture(ctx, run, *in, "in_face.png", "input with a face, frame " + std::to_string(f));
            if (last) savePicture(ctx, run, *in, "in_last.png", "input, frame " + std::to_string(f));

            auto req = std::make_shared<Join::Request>();
            req->mIBufferMain1 = camhal::bufferHandle(in);
            req->mOBufferFull = camhal::bufferHandle(out);
            req->mIMetadataApp = camhal::metadataHandle(app);
            req->mIMetadataHal1 = camhal::metadataHandle(hal);
            req->mIMetadataDynamic1 = camhal::metadataHandle(dyn);
            auto outApp = camhal::metadataHandle();
            req->mOMetadataApp = outApp;
            // Comparing the call count before and after shows whether this process() reached the
            // algorithm. Without it, a frame that stopped earlier would be given the block of a
            // previous frame.
            size_t before = kelostandin::callCount(kelostandin::Op::PreviewStreamProcess);
            MERROR st = drv.process(req);
            status = st == 0 ? "ok" : std::to_string(st);
            frame["processStatus"] = st;
            if (st == 0) ++run.processed; else ++run.failed;
            auto calls = kelostandin::calls(kelostandin::Op::PreviewStreamProcess);
            if (calls.size() > before && calls.back().params) {
                frame["algorithm"] = {{"index", calls.back().index}, {"status", calls.back().status}};
                frame["block"] = blockJson(*calls.back().params);
                const _tagKeloFaceInfo& fi = calls.back().params->faceInfoPreview;
                // For a photograph the faces do not move, so the first block that holds any is
                // noted and later ones are passed over.
                if (photo && !blockFacesNoted && fi.faceNum > 0) {
                    const std::vector<camsim::Box> boxes = camsim::blockFaceBoxes(fi);
                    camsim::noteBlockFaces("THIRD_PARTY_PREVIEW (" + run.name + ")", boxes, photo->cover(kW, kH), kW, kH);
                    blockFacesNoted = true;
                }
            }
            frame["results"] = camsim::metadataToJson(*outApp->meta(), Container::APP);
            if (first) savePicture(ctx, run, *out, "out_first.png", "output, frame " + std::to_string(f));
            if (withFace) {
                savePicture(ctx, run, *out, "out_face.png", "output with a face, frame " + std::to_string(f));
                facePictured = true;
            }
            if (last) savePicture(ctx, run, *out, "out_last.png", "output, frame " + std::to_string(f));
        }
        char file[64];
        std::snprintf(file, sizeof(file), "preview/%s/frame_%03d.json", run.name.c_str(), f);
        camsim::writeTextFile(ctx.outPath(file), frame.dump(2) + "\n");
        // Zero stands both for a block without faces and for a frame where the algorithm was not
        // called; the "block" key in the trace file tells them apart.
        int blockFaces = frame.contains("block") ? frame["block"]["faceInfo"]["faceNum"].get<int>() : 0;
        // The order must match the column titles given to htmlTable in runPreview.
        run.rows.push_back({run.name, std::to_string(f), std::to_string(p2.mP2Run), status,
                            std::to_string(hasFace ? 1 : 0), std::to_string(blockFaces),
                            frame.contains("results") ? std::to_string(frame["results"].size()) : "0"});
    }
    drv.uninit();
    drv.reset();
    // The recording switch is global, so it is turned off again once this sensor is done.
    kelostandin::setRecordBlocks(false);
    return 0;
}

int runPreview(camsim::SimContext& ctx) {
    json script = json::object();
    if (!gOpt.controls.empty()) {
        std::ifstream in(gOpt.controls);
        if (!in) {
            std::fprintf(stderr, "camsim preview: cannot read %s\n", gOpt.controls.c_str());
            return 2;
        }
        // With exceptions turned off, bad JSON yields a discarded value, which is tested next.
        // Arrays and plain values are refused too, because applyScript looks things up by key.
        script = json::parse(in, nullptr, false);
        if (script.is_discarded() || !script.is_object()) {
            std::fprintf(stderr, "camsim preview: %s is not a JSON object\n", gOpt.controls.c_str());
            return 2;
        }
    }
    if (gOpt.frames < 1) {
        std::fprintf(stderr, "camsim preview: --frames must be at least 1\n");
        return 2;
    }
    camsim::registerStaticMetadata();
    auto service = camhal::registerKeloCameraProvider(gOpt.videoBeautyLevel);

    std::vector<std::pair<int, std::string>> which;
    const std::pair<camsim::SensorRole, const char*> roles[] = {{camsim::SensorRole::Wide, "back"},
                                                                {camsim::SensorRole::Front, "front"}};
    for (const auto& r : roles) {
        // A --sensors value that matches neither name skips both roles and leaves the list empty,
        // which the check after the loop reports as a usage error.
        if (gOpt.sensors != "both" && gOpt.sensors != r.second) continue;
        const camsim::SimSensor* s = camsim::needSensor("preview", r.first);
        if (!s) return 2;
        which.emplace_back(s->id, r.second);
    }
    if (which.empty()) {
        std::fprintf(stderr, "camsim preview: --sensors is back, front or both\n");
        return 2;
    }
    int rc = 0;
    const camsim::Scene* photo = camsim::activeScene();
    std::string html = "<p>" + std::to_string(gOpt.frames) + " frames of 1920x1080 NV21 per sensor; " +
                       (photo ? "the photograph " + camsim::htmlEscape(photo->path) + " with its detected faces"
                              : std::string("the face appears, moves and vanishes")) +
                       ". Per-frame traces: preview/&lt;sensor&gt;/frame_NNN.json.</p>\n";
    std::vector<std::vector<std::string>> rows;
    for (const auto& w : which) {
        const camsim::SimSensor* s = camsim::sensor(w.first);
        if (!s) continue;
        SensorRun run;
        run.name = w.second;
        int r = runSensor(ctx, *s, script, run);
        // Code 1 does not stop the loop, so the other sensor still runs, and a later success does
        // not clear the error. Whatever the sensor collected before failing still goes into the
        // report.
        if (r != 0) rc = r;
        if (r == 2) break;  // the script is wrong for every sensor alike
        std::printf("camsim preview: %s sensor: %d frame(s) processed, %d declined\n", run.name.c_str(),
                    run.processed, run.failed);
        html += "<h3>" + camsim::htmlEscape(std::string(s->name)) + "</h3>\n<div>";
        for (const auto& p : run.pictures)
            html += "<figure style=\"display:inline-block\"><img width=\"480\" src=\"" + p.second + "\" alt=\"" +
                    camsim::htmlEscape(p.first) + "\"><figcaption>" + camsim::htmlEscape(p.first) +
                    "</figcaption></figure>";
        html += "</div>\n";
        rows.insert(rows.end(), run.rows.begin(), run.rows.end());
    }
    html += camsim::htmlTable({"sensor", "frame", "mP2Run", "process", "faces published", "faces in block",
                               "result tags"},
                              rows);
    // The section is added even when a sensor failed, so the report shows what was done up to
    // then; the exit code carries the failure.
    ctx.addSection("Preview beauty", html);
    camhal::unregisterKeloCameraProvider();
    return rc;
}

void setupPreview(CLI::App& app) {
    // The default shown in the help is taken from the current value of gOpt, so changing an
    // initialiser in Options updates the help as well.
    app.add_option("--frames", gOpt.frames, "frames per sensor")->capture_default_str();
    app.add_option("--seed", gOpt.seed, "seed of the scene noise")->capture_default_str();
    app.add_option("--video-beauty-level", gOpt.videoBeautyLevel, "level the maker's service answers")
        ->capture_default_str();
    app.add_option("--controls", gOpt.controls, "JSON file of per-frame metadata");
    app.add_option("--sensors", gOpt.sensors, "back, front or both")->capture_default_str();
    camsim::addSceneOptions(app);
}

}  // namespace

// Ties the two halves together: setupPreview binds the options to gOpt, and runPreview reads them
// once the command line has been parsed.
CAMSIM_COMMAND("preview", "preview beauty frames on the back wide and the front sensor", 30, setupPreview, runPreview);
