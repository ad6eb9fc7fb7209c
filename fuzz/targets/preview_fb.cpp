// The preview beauty provider through the HAL's calling order: properties,
// services, static metadata, faces, configuration and P1 negotiation, init,
// config, several frames (P2 negotiation, faces, process), abort, uninit.
// Rules beyond the ledger: the configuration answer follows its rules, a frame
// the provider refuses or cannot use leaves its output untouched, and the
// input image is never written.
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/ProviderDriver.h>
#include <kelo_standin/AlgoRecorder.h>

#include "s_fb/streaming_fb.h"
#include "support/BlockGen.h"
#include "support/FuzzTarget.h"
#include "support/HostGen.h"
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
    {"vendor.debug.tpi.s.fb", ""},          {"vendor.debug.tpi.s.fb.needdebug", ""},
    {"vendor.debug.tpi.s.fb.disponly", ""}, {"vendor.debug.tpi.s.fb.inplace", ""},
    {"vendor.debug.tpi.s.fb.nv21", ""},     {"vendor.debug.tpi.s.fb.nv12", ""},
    {"vendor.debug.tpi.s.fb.yv12", ""},     {"vendor.debug.tpi.s.fb.size", ""},
    {"ro.product.model.qzt", "", kfuzz::deviceModels()},           {"persist.vendor.mtk.camera.log_level", ""},
};

MetaProfile staticProfile(MUINT8 facing, const char* type, const char* composition) {
    return MetaProfile::of(metadata::Container::STATIC)
        .set(MTK_SENSOR_INFO_FACING, TYPE_MUINT8, {double(facing)})
        .rect(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, 0, 0, 4000, 3000)
        .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, type)
        .text(KELO_CAMERA_COMPOSITION, composition);
}

const FrameShape& shape() {
    static const FrameShape s = [] {
        FrameShape f;
        // Two header items, then one region of five (its box is items 2..5).
        f.dynamic.i32(MTK_3A_FEATURE_AF_ROI, {0, 1, 100, 100, 200, 200, 0});
        f.hal.rect(MTK_3A_PRV_CROP_REGION, 0, 0, 1920, 1080).rect(MTK_P1NODE_YUV_CROP_REGION, 0, 0, 1920, 1080);
        // UI mode 1: the provider asks to run on every frame.
        f.app.rect(MTK_SCALER_CROP_REGION, 0, 0, 4000, 3000)
            .set(KELO_CONTROL_CURRENTMODE, TYPE_MINT32, {0})
            .set(KELO_CONTROL_CURRENT_UI_MODE, TYPE_MINT32, {1});
        return f;
    }();
    return s;
}

typedef Interceptor<Join, Algorithm_Preview> Wrapped;

}  // namespace

KFUZZ_TARGET(12) {
    kfuzz::HostGen::reset();
    kelostandin::resetBlocks();
    for (int index = 0; index < 2; ++index)
        kfuzz::BlockGen::zoomSection(in, keloalgointerfacefuncs::getInstance()->ops->get_algo_params(index));
    kfuzz::Ledger ledger;
    kfuzz::HostGen::properties(in, kProperties);
    kfuzz::HostGen::services(in);
    StereoSettingProvider::setStereoFeatureMode(in.u32(0));
    static const std::vector<std::pair<MINT32, MetaProfile>> kStatic = {
        {0, staticProfile(1, "wide", "back_wide_main")}, {1, staticProfile(0, "front", "front_main")}};  // made once
    kfuzz::HostGen::staticMetadata(in, kStatic);
    FrameShape s = shape();
    if (in.flag()) s.sensors = {1};

    {
        auto drv = kfuzz::driverOf<Join>("THIRD_PARTY_PREVIEW");
        FUZZ_CHECK(static_cast<bool>(drv), "the preview provider is registered");
        Algorithm_Preview& fb = std::dynamic_pointer_cast<Wrapped>(drv.provider())->impl();
        FUZZ_CHECK(std::string(drv.property().mName) == "THIRD_PARTY_PREVIEW", "property name");

        Join::Selection cfg = KindGen<Join>::selection(in, s, eSelStage_CFG);
        const MERROR cfgStatus = drv.negotiate(cfg);
        if (cfg.mSelStage == eSelStage_CFG && cfgStatus == 0) {
            const bool is4K = cfg.mMaxOutputSize.w == 3840 || cfg.mMaxOutputSize.h == 2160;
            FUZZ_CHECK(cfg.mCfgRun == (is4K ? 0 : 1), "mCfgRun %d for %dx%d", cfg.mCfgRun, cfg.mMaxOutputSize.w,
                       cfg.mMaxOutputSize.h);
            FUZZ_CHECK(cfg.mCfgMode == 2 && cfg.mCfgFlag == 1 && cfg.mIBufferMain1.getRequired() &&
                           cfg.mOBufferFull.getRequired(),
                       "configuration answer");
        }
        Join::Selection p1 = KindGen<Join>::selection(in, s, eSelStage_P1);
        drv.negotiate(p1);
        drv.init();
        drv.config(KindGen<Join>::config(in, s));

        std::vector<std::shared_ptr<Join::Request>> kept;
        const int frames = 2 + static_cast<int>(in.below(6));
        for (int f = 0; f < frames; ++f) {
            Join::Selection p2 = KindGen<Join>::selection(in, s, eSelStage_P2);
            drv.negotiate(p2);
            kfuzz::count(p2.mP2Run ? "P2 run" : "P2 skip");
            if (p2.mSelStage == eSelStage_P2) FUZZ_CHECK(p2.mP2Run == 0 || p2.mP2Run == 1, "mP2Run %d", p2.mP2Run);
            if (in.flag()) kfuzz::HostGen::services(in);
            kfuzz::HostGen::faces(in, {0, 1}, 0);
            // The HAL runs the provider only when it said so, unless the stream insists.
            if (p2.mP2Run == 0 && !in.flag()) continue;

            kfuzz::RequestGen g(in, s);
            auto req = KindGen<Join>::request(g);
            const bool noRequest = in.flag();
            const bool withCallback = in.flag();
            const size_t resultsBefore = kfuzz::RequestGen::entries(req->mOMetadataApp);
            const MERROR st = drv.process(noRequest ? nullptr : req, withCallback);
            FUZZ_CHECK(g.inputMetadataUntouched(), "the HAL's input metadata was written");
            if (st != 0)
                FUZZ_CHECK(kfuzz::RequestGen::entries(req->mOMetadataApp) == resultsBefore,
                           "a refused frame published results");
            // A frame that is refused, or whose buffers the provider cannot
            // use, leaves its output as it was; no other image is written.
            auto inImg = g.usable(req->mIBufferMain1);
            auto outImg = g.usable(req->mOBufferFull);
            const bool usable = st == 0 && inImg && outImg &&
                                inImg->getImgFormat() == outImg->getImgFormat() &&
                                fb.matchFormat(inImg->getImgFormat()) && inImg->getImgSize() == outImg->getImgSize();
            kfuzz::count(usable ? "frame used" : st == 0 ? "frame taken, buffers unusable" : "frame refused");
            for (const auto& m : g.images()) {
                if (usable && m.image == outImg) continue;
                FUZZ_CHECK(kfuzz::RequestGen::untouched(m), "%s image changed (status %d, usable %d)",
                           m.image == outImg ? "output" : "another", st, usable);
            }
            if (in.flag()) kept.push_back(req);
        }
        if (!kept.empty()) drv.abort(kept);
        drv.uninit();
        if (in.flag()) drv.uninit();  // a second uninit is the interceptor's to absorb
    }
    kfuzz::HostGen::reset();
    ledger.check();
}
