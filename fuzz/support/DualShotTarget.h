#pragma once
// The body of a dual-camera provider's target (bokeh, depth): the HAL's
// calling order on a dual-camera device — properties, the device's static
// metadata, negotiation, init, a few captures, abort, uninit. Rules beyond
// the ledger: process() returns 0 and neither input image is ever written.
//
//   KFUZZ_TARGET(8) {
//       kfuzz::runDualShot<Bokeh>(in, {"TP_BOKEH", "bokeh", &Bokeh::Request::mOBufferFull,
//                                      {&Bokeh::Request::mIBufferFull, &Bokeh::Request::mIBufferDepth}});
//   }
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/ProviderDriver.h>
#include <camhal_testing/Services.h>
#include <kelo_standin/AlgoRecorder.h>

#include <memory>
#include <string>
#include <vector>

#include "support/Check.h"
#include "support/FuzzInput.h"
#include "support/HostGen.h"
#include "support/Ledger.h"
#include "support/Providers.h"
#include "support/PluginGen.h"
#include "support/Stats.h"

namespace kfuzz {

template <class Kind>
struct DualShotTarget {
    using Buffer = NSCam::NSPipelinePlugin::BufferHandlePtr Kind::Request::*;
    const char* registryName;  // e.g. "TP_BOKEH"
    const char* kind;          // e.g. "bokeh": the property prefix and the messages
    Buffer output;
    Buffer inputs[2];
};

inline std::vector<PropertyChoice> dualShotProperties(const std::string& kind) {
    const std::string p = "vendor.debug.camera.tp." + kind + ".";
    return {{p + "enable", ""}, {p + "currentfd", ""}, {p + "thumbnail", ""}, {p + "initphase", ""}};
}

inline FrameShape dualShotShape() {
    FrameShape f;
    f.app.set(KELO_CONTROL_CURRENTMODE, NSCam::TYPE_MINT32, {0x20})
        .set(KELO_CONTROL_ENGINEER_MODE, NSCam::TYPE_MINT32, {0});
    return f;
}

template <class Kind>
void runDualShot(FuzzInput& in, const DualShotTarget<Kind>& t) {
    using namespace NSCam;
    HostGen::reset();
    kelostandin::resetBlocks();
    Ledger ledger;
    // Made once per target: what every input starts from.
    static const std::vector<PropertyChoice> kProperties = dualShotProperties(t.kind);
    static const MetaProfile kStatic = MetaProfile::of(metadata::Container::STATIC)
                                           .set(MTK_SENSOR_INFO_FACING, TYPE_MUINT8, {1})
                                           .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "wide");
    static const FrameShape s = dualShotShape();
    HostGen::properties(in, kProperties);
    camhal::registerDeviceStaticMetadata(5, genMetadata(in, kStatic));
    StereoSettingProvider::__logicalDeviceID = in.i32(5);
    {
        auto drv = kfuzz::driverOf<Kind>(t.registryName);
        FUZZ_CHECK(static_cast<bool>(drv), "the %s provider is registered", t.kind);
        drv.init();
        std::vector<std::shared_ptr<typename Kind::Request>> kept;
        for (int n = 1 + static_cast<int>(in.below(3)); n > 0; --n) {
            typename Kind::Selection sel = KindGen<Kind>::selection(in, s);
            count(drv.negotiate(sel) == 0 ? "negotiated" : "declined");
            RequestGen g(in, s);
            auto req = KindGen<Kind>::request(g);
            FUZZ_CHECK(drv.process(req, in.flag()) == 0, "process returns 0");
            auto out = g.usable((*req).*t.output);
            for (const auto input : t.inputs)
                for (const auto& m : g.images())
                    if (m.image == g.usable((*req).*input) && m.image != out)
                        FUZZ_CHECK(RequestGen::untouched(m), "an input image changed");
            if (in.flag()) kept.push_back(req);
        }
        if (!kept.empty()) drv.abort(kept);
        drv.uninit();
    }
    StereoSettingProvider::__logicalDeviceID = -1;
    HostGen::reset();
    ledger.check();
}

}  // namespace kfuzz
