// The capture beauty provider (KeloCaptureFBProviderImpl) through the HAL's calling order: properties,
// static metadata of a back and a front sensor, then a few captures
// (negotiate, process with or without the callback, the algorithm failing or
// not), abort and uninit. Rules beyond the ledger: a declined selection is
// left unconfigured; process answers 0 or -22; a capture without both images
// answers -22 and leaves the output alone; a failed algorithm delivers the
// input copied into the output; no input image or metadata is ever written.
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
using kfuzz::MetaProfile;

namespace {

const std::vector<kfuzz::PropertyChoice> kProperties = {
    {"vendor.debug.camera.tpfb.log", ""},
    {"ro.product.model.qzt", "", kfuzz::deviceModels()},
    {"persist.vendor.mtk.camera.log_level", ""},
};

MetaProfile staticProfile(MUINT8 facing, const char* type) {
    return MetaProfile::of(metadata::Container::STATIC)
        .set(MTK_SENSOR_INFO_FACING, TYPE_MUINT8, {double(facing)})
        .rect(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, 0, 0, 4000, 3000)
        .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, type);
}

const FrameShape& shape() {
    static const FrameShape s = [] {
        FrameShape f;
        // Beauty mode bit: the provider takes part.
        f.app.set(KELO_CONTROL_CURRENTMODE, TYPE_MINT32, {0x10})
            .set(KELO_CONTROL_STEP_BEAUTY, TYPE_MINT32, {1})
            .rect(MTK_SCALER_CROP_REGION, 0, 0, 4000, 3000)
            .rect(MTK_STATISTICS_FACE_RECTANGLES, 100, 200, 50, 60);
        f.dynamic.set(MTK_3A_FEATURE_AWB_CCT, TYPE_MINT32, {5000});
        return f;
    }();
    return s;
}

// The output holds exactly the input's bytes, plane by plane, where the two
// images share a layout.
bool outputIsInputCopy(const kfuzz::RequestGen::Made& in, const kfuzz::RequestGen::Made& out) {
    if (in.planes.size() != out.planes.size()) return false;
    size_t at = 0;
    for (size_t p = 0; p < in.planes.size(); ++p) {
        if (in.planes[p].second != out.planes[p].second) return false;
        if (std::memcmp(out.planes[p].first, in.before.data() + at, in.planes[p].second) != 0) return false;
        at += in.planes[p].second;
    }
    return true;
}


}  // namespace

KFUZZ_TARGET(10) {
    kfuzz::HostGen::reset();
    kelostandin::reset();
    kelostandin::resetBlocks();
    kfuzz::Ledger ledger;
    kfuzz::HostGen::properties(in, kProperties);
    static const std::vector<std::pair<MINT32, MetaProfile>> kStatic = {{0, staticProfile(1, "wide")},
                                                                        {1, staticProfile(0, "front")}};  // made once
    kfuzz::HostGen::staticMetadata(in, kStatic);
    FrameShape s = shape();
    if (in.flag()) s.sensors = {1};
    {
        auto drv = kfuzz::driverOf<Yuv>("THIRD_PARTY_FB");
        FUZZ_CHECK(static_cast<bool>(drv), "the capture beauty provider is registered");
        drv.init();
        std::vector<std::shared_ptr<Yuv::Request>> kept;
        for (int n = 1 + static_cast<int>(in.below(3)); n > 0; --n) {
            Yuv::Selection sel = KindGen<Yuv>::selection(in, s);
            const MERROR nst = drv.negotiate(sel);
            FUZZ_CHECK(nst == 0 || nst == -22, "negotiate %d", nst);
            kfuzz::count(nst == 0 ? "negotiated" : "declined");
            if (nst != 0)
                FUZZ_CHECK(!sel.mIBufferFull.getRequired() && !sel.mOMetadataApp.getRequired(),
                           "a declined selection was configured");

            const bool algoFails = in.flag();
            kelostandin::scriptStatus(kelostandin::Op::ShotStreamProcessV2, STATE_FAIL, algoFails ? 1 : 0);
            kfuzz::RequestGen g(in, s);
            auto req = KindGen<Yuv>::request(g);
            const bool noRequest = in.below(16) == 1;
            const MERROR st = drv.process(noRequest ? nullptr : req, !in.flag());
            FUZZ_CHECK(st == 0 || st == -22, "process %d", st);
            FUZZ_CHECK(g.inputMetadataUntouched(), "the HAL's input metadata was written");

            auto inImg = g.usable(req->mIBufferFull);
            auto outImg = g.usable(req->mOBufferFull);
            const bool usable = !noRequest && inImg && outImg;
            FUZZ_CHECK(usable || st == -22, "a capture without its images answered %d", st);
            if (usable) FUZZ_CHECK(st == 0, "a capture with both images answered %d", st);
            kfuzz::count(!usable ? "refused" : algoFails ? "algorithm failed" : "processed");
            const kfuzz::RequestGen::Made* inMade = nullptr;
            const kfuzz::RequestGen::Made* outMade = nullptr;
            for (const auto& m : g.images()) {
                if (m.image == inImg) inMade = &m;
                if (m.image == outImg) outMade = &m;
                if (st == 0 && m.image == outImg) continue;  // in place the output is the input
                FUZZ_CHECK(kfuzz::RequestGen::untouched(m), "%s image changed (status %d)",
                           m.image == inImg ? "input" : "output or another", st);
            }
            if (usable && algoFails && inImg != outImg && inMade && outMade && kfuzz::sameLayout(*inImg, *outImg)) {
                kfuzz::count("failed algorithm, input copy checked");
                FUZZ_CHECK(outputIsInputCopy(*inMade, *outMade), "a failed algorithm did not deliver the input");
            }
            if (in.flag()) kept.push_back(req);
        }
        if (!kept.empty()) drv.abort(kept);
        drv.uninit();
    }
    kelostandin::reset();
    kfuzz::HostGen::reset();
    ledger.check();
}
