// The depth provider through the HAL's calling order on a dual-camera device:
// properties, the device's static metadata, negotiation, init, a few
// captures, abort, uninit. Rules beyond the ledger: process() returns 0 and
// neither input image (main, second) is ever written.
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/ProviderDriver.h>
#include <camhal_testing/Services.h>
#include <kelo_standin/AlgoRecorder.h>

#include "support/FuzzTarget.h"
#include "support/HostGen.h"
#include "support/Ledger.h"
#include "support/PluginGen.h"
#include "support/Stats.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

namespace {

const std::vector<kfuzz::PropertyChoice> kProperties = {
    {"vendor.debug.camera.tp.depth.enable", ""},    {"vendor.debug.camera.tp.depth.currentfd", ""},
    {"vendor.debug.camera.tp.depth.thumbnail", ""}, {"vendor.debug.camera.tp.depth.initphase", ""},
};

kfuzz::FrameShape shape() {
    kfuzz::FrameShape f;
    f.app.set(KELO_CONTROL_CURRENTMODE, TYPE_MINT32, {0x20}).set(KELO_CONTROL_ENGINEER_MODE, TYPE_MINT32, {0});
    return f;
}

}  // namespace

KFUZZ_TARGET(8) {
    kfuzz::HostGen::reset();
    kelostandin::resetBlocks();
    kfuzz::Ledger ledger;
    kfuzz::HostGen::properties(in, kProperties);
    camhal::registerDeviceStaticMetadata(
        5, kfuzz::genMetadata(in, kfuzz::MetaProfile::of(metadata::Container::STATIC)
                                      .set(MTK_SENSOR_INFO_FACING, TYPE_MUINT8, {1})
                                      .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "wide")));
    StereoSettingProvider::__logicalDeviceID = in.i32(5);
    const kfuzz::FrameShape s = shape();
    {
        auto drv = camhal::ProviderDriver<Depth>::fromRegistry("TP_DEPTH");
        FUZZ_CHECK(static_cast<bool>(drv), "the depth provider is registered");
        drv.init();
        std::vector<std::shared_ptr<Depth::Request>> kept;
        for (int n = 1 + static_cast<int>(in.below(3)); n > 0; --n) {
            Depth::Selection sel = kfuzz::KindGen<Depth>::selection(in, s);
            kfuzz::count(drv.negotiate(sel) == 0 ? "negotiated" : "declined");
            kfuzz::RequestGen g(in, s);
            auto req = kfuzz::KindGen<Depth>::request(g);
            FUZZ_CHECK(drv.process(req, in.flag()) == 0, "process returns 0");
            auto out = g.usable(req->mOBufferDepth);
            for (const auto& h : {req->mIBufferFull, req->mIBufferFull2})
                for (const auto& m : g.images())
                    if (m.image == g.usable(h) && m.image != out)
                        FUZZ_CHECK(kfuzz::RequestGen::untouched(m), "an input image changed");
            if (in.flag()) kept.push_back(req);
        }
        if (!kept.empty()) drv.abort(kept);
        drv.uninit();
    }
    StereoSettingProvider::__logicalDeviceID = -1;
    kfuzz::HostGen::reset();
    ledger.check();
}
