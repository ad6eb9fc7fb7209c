// The multi-camera zoom preview provider (S_SAT_Plugin) through the HAL's calling order:
// the stereo feature mode, the library's zoom block as the sensor control
// left it (BlockGen), the 3A's settle reply, faces, then configuration,
// init and several two-camera frames (either input, its metadata or the
// algorithm failing), abort, uninit. Rules beyond the ledger: without the
// zoom feature bit the selection is declined and left as it came; process
// answers 0, -22 or -2147483648; a frame without its output handles answers
// -22 and writes nothing; a frame whose merge fails with only main1 delivers
// main1 copied; no input image or metadata is ever written.
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/ProviderDriver.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstring>

#include "support/BlockGen.h"
#include "support/FuzzTarget.h"
#include "support/HostGen.h"
#include "support/ImageChecks.h"
#include "support/Ledger.h"
#include "support/Providers.h"
#include "support/PluginGen.h"
#include "support/Stats.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using kfuzz::FrameShape;
using kfuzz::KindGen;
using kfuzz::MetaProfile;

namespace {

const std::vector<kfuzz::PropertyChoice> kProperties = {
    {"vendor.debug.vsdof.fova.specifysize", ""},
    {"vendor.debug.vsdof.fova.cooridinate", ""},
    {"vendor.debug.tpi.s.fova.yv21", ""},
};

const FrameShape& shape() {
    static const FrameShape s = [] {
        FrameShape f;
        f.app.rect(MTK_SCALER_CROP_REGION, 0, 0, 4000, 3000)
            .rect(ANDROID_SCALER_CROP_REGION, 0, 0, 4000, 3000)
            .set(KELO_CONTROL_ZOOM_RATIO, TYPE_MFLOAT, {2.0});
        f.hal.rect(MTK_3A_PRV_CROP_REGION, 0, 0, 1920, 1080)
            .i32(MTK_STEREO_SYNC2A_MASTER_SLAVE, {0, 1})
            .set(MTK_P1NODE_FRAME_TIMESTAMP, TYPE_MINT64, {0});
        f.dynamic.i32(MTK_3A_FEATURE_AF_ROI, {0, 1, 100, 100, 200, 200, 0})
            .set(MTK_LENS_FOCUS_DISTANCE, TYPE_MFLOAT, {2.0});
        f.sensors = {0, 2};
        return f;
    }();
    return s;
}

void imageInfo(kfuzz::FuzzInput& in, JoinImageInfo_t& info, MINT32 sensor) {
    info.mSensorId = in.i32(sensor);
    info.mActiveArraySize[0] = in.i32(4000);
    info.mActiveArraySize[1] = in.i32(3000);
    const float clip[4] = {0, 0, 4000, 3000};
    for (int k = 0; k < 4; ++k) info.mISensorClip[k] = in.f32(clip[k]);
    const float zoom[4] = {0, 0, 64, 32};
    for (int k = 0; k < 4; ++k) info.mIZoomRegion[k] = in.f32(zoom[k]);
}



}  // namespace

KFUZZ_TARGET(12) {
    kfuzz::HostGen::reset();
    kelostandin::reset();
    kelostandin::resetBlocks();
    camhal::resetHal3A();
    kfuzz::Ledger ledger;
    CameraAlgoParams* block = keloalgointerfacefuncs::getInstance()->ops->get_sat_params();
    kfuzz::BlockGen::zoomSection(in, block);
    if (block && in.flag())
        for (SatCamParams& cam : block->satCamParams) cam.binValue = in.i32(1);
    kfuzz::HostGen::properties(in, kProperties);
    const MUINT32 mode = in.flag() ? in.u32(0x20) : 0x20;
    StereoSettingProvider::setStereoFeatureMode(mode);
    StereoSettingProvider::setStereoSensorIndex(0, 2);
    camhal::script3ACtrl(0x288, camhal::reply::valueAt<MINT32>(1, 0, in.i32(1)));
    if (in.flag()) camhal::setHal3AAvailable(-1, false);
    const FrameShape& s = shape();
    {
        auto drv = kfuzz::driverOf<Join>("KELO_SAT_PREVIEW");
        FUZZ_CHECK(static_cast<bool>(drv), "the zoom preview provider is registered");
        Join::Selection cfg = KindGen<Join>::selection(in, s, eSelStage_CFG);
        const MINT32 runBefore = cfg.mCfgRun;
        const MERROR cst = drv.negotiate(cfg);
        FUZZ_CHECK(cst == 0 || cst == -22, "negotiate %d", cst);
        if ((mode & 0x20) == 0)
            FUZZ_CHECK(cst == -22 && cfg.mCfgRun == runBefore && !cfg.mOBufferFull.getRequired(),
                       "without the zoom feature the selection was taken");
        else if (cfg.mSelStage == eSelStage_CFG)
            FUZZ_CHECK(cst == 0 && cfg.mCfgRun == 1 && cfg.mOBufferFull.getRequired(), "configuration answer");
        drv.init();
        std::vector<std::shared_ptr<Join::Request>> kept;
        const int frames = 1 + static_cast<int>(in.below(5));
        for (int f = 0; f < frames; ++f) {
            Join::Selection p2 = KindGen<Join>::selection(in, s, eSelStage_P2);
            drv.negotiate(p2);
            kfuzz::HostGen::faces(in, {0, 2}, 0);
            const bool algoFails = in.flag();
            kelostandin::scriptStatus(kelostandin::Op::PreviewSatProcess, STATE_FAIL, algoFails ? -1 : 0);
            kfuzz::RequestGen g(in, s);
            auto req = KindGen<Join>::request(g);
            // Two cameras, as the HAL configures them; the stream may drop any part.
            if (!req->mIBufferMain2 && !in.flag()) req->mIBufferMain2 = g.image();
            if (!req->mIMetadataHal2 && !in.flag()) req->mIMetadataHal2 = g.meta(s.hal);
            if (!req->mIMetadataDynamic2 && !in.flag()) req->mIMetadataDynamic2 = g.meta(s.dynamic);
            if (!req->mOMetadataHal && !in.flag()) req->mOMetadataHal = g.outMeta();
            imageInfo(in, req->mIBufferMain1Info, 0);
            imageInfo(in, req->mIBufferMain2Info, 2);
            // The HAL names the frame's sensor in the output HAL metadata: the
            // face results' key.
            if (auto outHal = std::dynamic_pointer_cast<camhal::TestMetadataHandle>(req->mOMetadataHal))
                if (outHal->meta() && !in.flag()) {
                    IMetadata::IEntry id(MTK_HAL_REQUEST_SENSOR_ID);
                    id.push_back(in.i32(0), Type2Type<MINT32>());
                    outHal->meta()->update(MTK_HAL_REQUEST_SENSOR_ID, id);
                }
            const size_t resultsBefore = kfuzz::RequestGen::entries(req->mOMetadataApp);
            const MERROR st = drv.process(req, in.flag());
            FUZZ_CHECK(st == 0 || st == -22 || st == android::UNKNOWN_ERROR, "process %d", st);
            FUZZ_CHECK(g.inputMetadataUntouched(), "the HAL's input metadata was written");

            auto outImg = g.usable(req->mOBufferFull);
            auto main1 = g.usable(req->mIBufferMain1);
            auto main2 = g.usable(req->mIBufferMain2);
            if (!req->mOBufferFull || !req->mOMetadataApp || !req->mOMetadataHal) {
                FUZZ_CHECK(st == -22, "a frame without its output handles answered %d", st);
                FUZZ_CHECK(kfuzz::RequestGen::entries(req->mOMetadataApp) == resultsBefore,
                           "a refused frame published results");
            }
            kfuzz::count(st == 0 ? "frame answered 0" : st == -22 ? "frame refused" : "frame unknown error");
            for (const auto& m : g.images()) {
                if (m.image == outImg && st != -22) continue;
                FUZZ_CHECK(kfuzz::RequestGen::untouched(m), "%s image changed (status %d)",
                           m.image == outImg ? "output" : "an input", st);
            }
            // The merge failed with main1 alone (and its HAL metadata): the
            // output is main1's copy.
            auto hal1 = std::dynamic_pointer_cast<camhal::TestMetadataHandle>(req->mIMetadataHal1);
            const bool main1Only = main1 && !main2 && hal1 && hal1->acquires() > 0;
            if (st == 0 && algoFails && main1Only && outImg && main1 != outImg && kfuzz::sameLayout(*main1, *outImg)) {
                for (const auto& m : g.images())
                    if (m.image == main1) {
                        kfuzz::count("failed merge, main1 copy checked");
                        FUZZ_CHECK(kfuzz::isCopyOf(m, *outImg), "a failed merge did not deliver main1");
                    }
            }
            if (in.flag()) kept.push_back(req);
        }
        if (!kept.empty()) drv.abort(kept);
        drv.uninit();
    }
    StereoSettingProvider::setStereoFeatureMode(0);
    camhal::resetHal3A();
    kelostandin::reset();
    kfuzz::HostGen::reset();
    ledger.check();
}
