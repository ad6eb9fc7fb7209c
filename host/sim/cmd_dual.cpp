// camsim dual: the dual-camera preview provider on the logical back camera, a
// few frames as the HAL drives it: configuration negotiation, then process()
// per frame with the wide camera as master (main1) and the ultra-wide as
// slave (main2), both seeing one scene through their own field of view.
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Device.h"
#include "MultiCamScene.h"
#include "PngWriter.h"
#include "SceneInput.h"
#include "SimCommand.h"
#include "kelo3rd/keloalgointerfacefuncs.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

// One size for both inputs, the output, the negotiated maximum and the preview crop tag, so the
// provider has no scaling between buffers to do.
constexpr int kW = 640, kH = 480;
// The option's range starts at 1, which guarantees that the last frame's images exist when the
// pictures are written.
int gFrames = 3;

// Negotiates once, then builds fresh images and metadata for each frame and reads the algorithm's
// block back after process() to fill the table. Returns 2 when the device lacks a needed camera, 1
// when the provider or a picture fails.
int runDual(camsim::SimContext& ctx) {
    // Each lookup runs only if the one before it succeeded, so the single test of `ultra` covers
    // all three pointers.
    const camsim::LogicalDevice* back = camsim::needLogical("dual", camsim::LogicalUse::Zoom);
    const camsim::SimSensor* wide = back ? camsim::needSensor("dual", camsim::SensorRole::Wide) : nullptr;
    const camsim::SimSensor* ultra = wide ? camsim::needSensor("dual", camsim::SensorRole::UltraWide) : nullptr;
    if (!ultra) return 2;
    camsim::registerStaticMetadata();
    // The logical device id is a process-wide static. Every way out from here on must put the
    // saved value back, or a later command would see this one's device.
    const MINT32 savedDevice = StereoSettingProvider::__logicalDeviceID;
    StereoSettingProvider::__logicalDeviceID = back->id;
    auto drv = camhal::ProviderDriver<Join>::fromRegistry("KeloDualS_Plugin");
    if (!drv) {
        std::fprintf(stderr, "camsim dual: no KeloDualS_Plugin provider registered\n");
        StereoSettingProvider::__logicalDeviceID = savedDevice;
        return 1;
    }
    Join::Selection sel;
    sel.mSelStage = 0;
    sel.mMaxOutputSize = MSize(kW, kH);
    drv.negotiate(sel);
    drv.init();
    // A 16:9 crop of the wide's active array, the AE region in its middle.
    const MSize aa = wide->activeArray;
    // Full width, centred in height. An active array of 4000x3000 gives a height of 2250 and a top
    // of 375. The array must be no wider than 16:9, or the top turns negative.
    const MRect crop(0, (aa.h - aa.w * 9 / 16) / 2, aa.w, aa.w * 9 / 16);
    std::vector<std::vector<std::string>> rows;
    // These keep the last frame's images alive after the loop, for the pictures.
    std::shared_ptr<camhal::HostImageBuffer> lastMain1, lastMain2, lastOut;
    for (int i = 0; i < gFrames; ++i) {
        auto m1 = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
        auto m2 = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
        auto out = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
        // Each view takes its own camera's zoom ratio, with the ultra-wide's as the common second
        // ratio. The last argument differs for every view: 1 and 2 in frame 0, 3 and 4 in frame 1.
        camsim::drawCameraView(*m1, wide->basicZoomRatio, ultra->basicZoomRatio, static_cast<uint32_t>(2 * i + 1));
        camsim::drawCameraView(*m2, ultra->basicZoomRatio, ultra->basicZoomRatio, static_cast<uint32_t>(2 * i + 2));
        auto req = std::make_shared<Join::Request>();
        req->mIBufferMain1 = camhal::bufferHandle(m1);
        req->mIBufferMain2 = camhal::bufferHandle(m2);
        req->mOBufferFull = camhal::bufferHandle(out);
        // The AE region is left, top, right, bottom and weight in active array coordinates. For
        // 4000x3000 it is 1500,1000 to 2500,2000, with the same centre as the crop.
        req->mIMetadataApp = camhal::metadataHandle(camhal::MetaBuilder()
                                                        .f(KELO_CONTROL_ZOOM_RATIO, 1.0f)
                                                        .i32(KELO_CONTROL_CURRENT_UI_MODE, 5)
                                                        .rect(MTK_SCALER_CROP_REGION, crop)
                                                        .add<MINT32>(ANDROID_CONTROL_AE_REGIONS,
                                                                     {aa.w * 3 / 8, aa.h / 3, aa.w * 5 / 8, aa.h * 2 / 3, 1})
                                                        .build());
        // The timestamp moves on by 33333333 per frame, so frame 2 carries 1066666666. The LL
        // suffix keeps the product in 64 bits, as it passes the range of int within the 100 frames
        // allowed.
        req->mIMetadataHal1 = camhal::metadataHandle(camhal::MetaBuilder()
                                                         .rect(MTK_3A_PRV_CROP_REGION, MRect(0, 0, kW, kH))
                                                         .i32(MTK_PIPELINE_FRAME_NUMBER, i)
                                                         .i64(MTK_P1NODE_FRAME_TIMESTAMP, 1000000000 + i * 33333333LL)
                                                         .build());
        // The slave carries the same frame number as the master, which marks the two images as one
        // pair.
        req->mIMetadataHal2 = camhal::metadataHandle(camhal::MetaBuilder().i32(MTK_PIPELINE_FRAME_NUMBER, i).build());
        req->mIMetadataDynamic1 = camhal::metadataHandle(camhal::MetaBuilder()
                                                             .i64(ANDROID_SENSOR_EXPOSURE_TIME, 33333333)
                                                             .i32(MTK_SENSOR_SENSITIVITY, 100)
                                                             .build());
        // The handle is kept here so that the tags the provider wrote can be counted after
        // process().
        auto outApp = camhal::metadataHandle();
        req->mOMetadataApp = outApp;
        MERROR st = drv.process(req);
        // Read after process(), so the row shows the block as this frame left it. Without a block
        // the row shows 0.000 and "-".
        const CameraAlgoParams* b = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(0);
        char zoom[32];
        std::snprintf(zoom, sizeof(zoom), "%.3f", b ? b->platformZoomRatio : 0.0f);
        std::string ae = b ? std::to_string(b->aeRoi[0].left) + "," + std::to_string(b->aeRoi[0].top) + " " +
                                 std::to_string(b->aeRoi[0].right) + "," + std::to_string(b->aeRoi[0].bottom)
                           : "-";
        rows.push_back({std::to_string(i), std::to_string(st), zoom, ae, std::to_string(outApp->meta()->count())});
        lastMain1 = m1;
        lastMain2 = m2;
        lastOut = out;
    }
    // The provider is shut down and destroyed while its logical device id is still in force; only
    // then is the old id restored.
    drv.uninit();
    drv.reset();
    StereoSettingProvider::__logicalDeviceID = savedDevice;

    std::string pictures;
    const std::pair<const char*, std::shared_ptr<camhal::HostImageBuffer>> shots[] = {
        {"dual/main1.png", lastMain1}, {"dual/main2.png", lastMain2}, {"dual/output.png", lastOut}};
    for (const auto& s : shots) {
        std::string err;
        // A failed write ends the command before the section is added, so the report never shows
        // part of the pictures.
        if (!camsim::writeYuvPng(ctx.outPath(s.first), *s.second, &err)) {
            std::fprintf(stderr, "camsim dual: %s\n", err.c_str());
            return 1;
        }
        pictures += "<figure style=\"display:inline-block;margin:4px\"><img src=\"" + std::string(s.first) +
                    "\" width=\"240\"><figcaption>" + s.first + "</figcaption></figure>\n";
    }
    ctx.addSection("Dual-camera preview",
                   "<p>The dual-camera preview provider on the logical back camera: main1 the wide camera "
                   "(master), main2 the ultra-wide (slave); the algorithm stand-in smooths the master into the "
                   "output. Last frame:</p>\n" +
                       pictures +
                       camsim::htmlTable({"frame", "status", "platformZoomRatio", "AE ROI", "output tags"}, rows));
    std::printf("camsim dual: %d frames\n", gFrames);
    return 0;
}

// The upper limit of 100 also bounds the frame arithmetic in runDual().
void setupDual(CLI::App& app) {
    app.add_option("--frames", gFrames, "frames to process")->capture_default_str()->check(CLI::Range(1, 100));
    camsim::addSceneOptions(app);
}

}  // namespace

CAMSIM_COMMAND("dual", "dual-camera preview frames on the logical back camera", 35, setupDual, runDual);
