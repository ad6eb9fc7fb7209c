// The super-resolution zoom provider through bursts as the HAL drives them:
// negotiation frame by frame, process frame by frame (frames dropped,
// indices and counts broken by the stream), the algorithm failing or not,
// aborts and uninit anywhere. Rules beyond the ledger: negotiate answers 0 or
// -22 and asks for six frames when it takes part; process answers 0 or -22.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/ProviderDriver.h>
#include <kelo_standin/AlgoRecorder.h>

#include "cp_supersensor_zoom/SuperSrZoom.h"
#include "support/FuzzTarget.h"
#include "support/HostGen.h"
#include "support/Ledger.h"
#include "support/Providers.h"
#include "support/PluginGen.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

KFUZZ_TARGET(8) {
    kfuzz::HostGen::reset();
    kelostandin::reset();
    kfuzz::Ledger ledger;
    // Made once: what every input starts from.
    static const std::vector<kfuzz::PropertyChoice> kProperties = {{"vendor.debug.camera.superzoom.enable", ""}};
    static const std::vector<std::pair<MINT32, kfuzz::MetaProfile>> kStatic = {
        {0, kfuzz::MetaProfile::of(metadata::Container::STATIC).set(MTK_SENSOR_INFO_FACING, TYPE_MUINT8, {1})}};
    static const kfuzz::FrameShape s = [] {
        kfuzz::FrameShape f;
        f.app.set(KELO_CONTROL_CURRENTMODE, TYPE_MINT32, {double(SuperSensorZoom::CAMERA_MODE_CLEARZOOM)})
            .set(KELO_CONTROL_ZOOM_RATIO, TYPE_MFLOAT, {4.0})
            .rect(MTK_STATISTICS_FACE_RECTANGLES, 100, 200, 50, 60);
        return f;
    }();
    kfuzz::HostGen::properties(in, kProperties);
    kfuzz::HostGen::staticMetadata(in, kStatic);
    if (in.flag()) kelostandin::scriptStatus(kelostandin::Op::ShotStreamProcessV2, STATE_FAIL, 1);
    {
        auto drv = kfuzz::driverOf<MultiFrame>("TP_SRZOOM");
        FUZZ_CHECK(static_cast<bool>(drv), "the super-resolution zoom provider is registered");
        drv.init();
        const int bursts = 1 + static_cast<int>(in.below(3));
        for (int b = 0; b < bursts; ++b) {
            std::vector<std::shared_ptr<MultiFrame::Request>> made;
            for (int i = 0; i < 6; ++i) {
                MultiFrame::Selection sel = kfuzz::KindGen<MultiFrame>::selection(in, s, MUINT8(i), 6);
                const MERROR st = drv.negotiate(sel);
                FUZZ_CHECK(st == 0 || st == -22, "negotiate %d", st);
                if (st == 0) FUZZ_CHECK(sel.mRequestCount == 6, "mRequestCount %d", sel.mRequestCount);
            }
            for (int i = 0; i < 6; ++i) {
                if (in.below(8) == 1) continue;  // the HAL drops the frame
                kfuzz::RequestGen g(in, s);
                auto req = kfuzz::KindGen<MultiFrame>::request(g, MUINT8(i), 6);
                const MERROR st = drv.process(req, in.below(4) != 1);
                FUZZ_CHECK(st == 0 || st == -22, "process %d", st);
                made.push_back(req);
                if (in.below(10) == 1) drv.abort({made[in.below(uint32_t(made.size()))]});
            }
            if (in.below(6) == 1) drv.uninit(), drv.init();
        }
        drv.uninit();
    }
    kfuzz::HostGen::reset();
    ledger.check();
}
