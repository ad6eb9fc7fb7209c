// The dual-camera preview provider (S_DUAL_Plugin) through the HAL's calling order:
// properties, the logical device, configuration (the stage from the stream),
// config, init and several two-camera frames (images missing, acquires
// failing, the algorithm failing or not), abort and uninit. Rules beyond the
// ledger: negotiate answers 0 and fills the configuration at its stage;
// process answers 0 or -22, -22 exactly when an image handle is missing; a
// refused frame writes nothing; a failed algorithm delivers main1 copied; no
// input image or metadata is ever written.
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/ProviderDriver.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstring>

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

namespace {

// Read-only and built before the first input, so every run picks property values from the same
// list.
const std::vector<kfuzz::PropertyChoice> kProperties = {
    {"vendor.debug.tpi.s.fb.needdebug", ""},
    {"vendor.debug.tpi.s.fb.nv21", ""},
    {"persist.vendor.mtk.camera.log_level", ""},
};



}  // namespace

KFUZZ_TARGET(10) {
    kfuzz::HostGen::reset();
    kelostandin::reset();
    kelostandin::resetBlocks();
    // Created after the resets and checked as the last step, so the handles and images of this
    // input fall between the two.
    kfuzz::Ledger ledger;
    kfuzz::HostGen::properties(in, kProperties);
    // The logical device is a process-wide static, so the value drawn here would carry into the
    // next input if the end of the run did not put it back to -1.
    StereoSettingProvider::__logicalDeviceID = in.i32(5);
    // RequestGen keeps a reference to the shape, not a copy; a const static outlives every
    // generator. Sensors 0 and 2 are the pair the faces are scripted for below.
    static const FrameShape s = [] {  // made once
        FrameShape f;
        f.sensors = {0, 2};
        f.app.set(KELO_CONTROL_ZOOM_RATIO, TYPE_MFLOAT, {2.0}).rect(MTK_SCALER_CROP_REGION, 0, 0, 64, 32);
        f.hal.rect(MTK_3A_PRV_CROP_REGION, 0, 0, 64, 32).set(MTK_P1NODE_FRAME_TIMESTAMP, TYPE_MINT64, {0});
        return f;
    }();
    kfuzz::HostGen::faces(in, {0, 2}, 0);
    {
        // The provider lives in an inner block, as do the requests, so that they are gone before
        // the ledger is checked.
        auto drv = kfuzz::driverOf<Join>("KeloDualS_Plugin");
        FUZZ_CHECK(static_cast<bool>(drv), "the dual preview provider is registered");
        Join::Selection cfg = KindGen<Join>::selection(in, s, eSelStage_CFG);
        const MERROR cst = drv.negotiate(cfg);
        FUZZ_CHECK(cst == 0, "negotiate %d", cst);
        // The stream may have changed the stage that was asked for, so the full answer is demanded
        // only when the selection still says configuration.
        if (cfg.mSelStage == eSelStage_CFG)
            FUZZ_CHECK(cfg.mCfgRun == 1 && cfg.mIBufferMain1.getRequired() && cfg.mIBufferMain2.getRequired() &&
                           cfg.mOBufferFull.getRequired() && !cfg.mOMetadataApp.getRequired(),
                       "configuration answer");
        drv.config(KindGen<Join>::config(in, s));
        drv.init();
        std::vector<std::shared_ptr<Join::Request>> kept;
        // One to five frames: below(5) gives 0 to 4.
        for (int f = 1 + static_cast<int>(in.below(5)); f > 0; --f) {
            Join::Selection p2 = KindGen<Join>::selection(in, s, eSelStage_P2);
            FUZZ_CHECK(drv.negotiate(p2) == 0, "per-frame negotiation declined");
            const bool algoFails = in.flag();
            // Scripted on every frame, with 0 when the algorithm is to succeed, so that one
            // frame's failure does not carry into the next.
            kelostandin::scriptStatus(kelostandin::Op::PreviewStreamProcess, STATE_FAIL, algoFails ? -1 : 0);
            // One generator per frame, so images() and the metadata check cover this frame's
            // handles alone.
            kfuzz::RequestGen g(in, s);
            auto req = KindGen<Join>::request(g);
            // Fills in a missing second image unless the stream insists, so that more frames get
            // past the handle check. It comes from g, so the untouched check covers it too.
            if (!req->mIBufferMain2 && !in.flag()) req->mIBufferMain2 = g.image();
            // Looks at the handles only, not at their acquires: with all three present and one
            // acquire failing, process must still answer 0, while a null main2 must give -22.
            const bool handles = req->mIBufferMain1 && req->mIBufferMain2 && req->mOBufferFull;
            // The request is built even when null is passed, because the checks below still read
            // its handles.
            const bool noRequest = in.below(16) == 1;
            const size_t resultsBefore = kfuzz::RequestGen::entries(req->mOMetadataApp);
            const MERROR st = drv.process(noRequest ? nullptr : req, in.flag());
            FUZZ_CHECK(st == ((handles && !noRequest) ? 0 : -22), "process %d (handles %d)", st, handles);
            FUZZ_CHECK(g.inputMetadataUntouched(), "the HAL's input metadata was written");
            if (st != 0)
                FUZZ_CHECK(kfuzz::RequestGen::entries(req->mOMetadataApp) == resultsBefore,
                           "a refused frame published results");
            auto main1 = g.usable(req->mIBufferMain1);
            auto main2 = g.usable(req->mIBufferMain2);
            auto outImg = g.usable(req->mOBufferFull);
            // Stricter than a 0 answer: each acquire must work as well. A frame taken with an
            // image that cannot be acquired counts as not usable, and its output must then stay as
            // it was.
            const bool usable = st == 0 && main1 && main2 && outImg;
            kfuzz::count(usable ? "frame used" : st == 0 ? "frame taken, images missing" : "frame refused");
            for (const auto& m : g.images()) {
                // When the output is an input's own image, this skips that one too, since a usable
                // frame may write it.
                if (usable && m.image == outImg) continue;
                FUZZ_CHECK(kfuzz::RequestGen::untouched(m), "%s image changed (status %d)",
                           m.image == outImg ? "output" : "an input", st);
            }
            // In-place frames are left out because the output then shares its bytes with an input,
            // and differing layouts because the planes would not line up.
            if (usable && algoFails && main1 != outImg && main2 != outImg && kfuzz::sameLayout(*main1, *outImg))
                for (const auto& m : g.images())
                    if (m.image == main1) {
                        kfuzz::count("failed algorithm, main1 copy checked");
                        FUZZ_CHECK(kfuzz::isCopyOf(m, *outImg), "a failed algorithm did not deliver main1");
                    }
            // A kept request outlives the generator that made it and is handed to abort after the
            // last frame.
            if (in.flag()) kept.push_back(req);
        }
        if (!kept.empty()) drv.abort(kept);
        drv.uninit();
    }
    StereoSettingProvider::__logicalDeviceID = -1;
    kelostandin::reset();
    kfuzz::HostGen::reset();
    ledger.check();
}
