// The remosaic provider (RemosaicProviderImpl) through the HAL's calling order: the sensor's
// hardware facts, driver name, calibration reply and 3A availability from the
// stream, then negotiate, init, a few captures, abort and uninit.
// Rules beyond the ledger: a declined selection is left as it came, every 3A
// and sensor object is destroyed under its own name, the input image is never
// written, and a capture the provider does not run leaves its output alone.
#include <NSCam/HwInfoHelper.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/HwInfo.h>
#include <camhal_testing/ProviderDriver.h>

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
    {"vendor.debug.camera.RemosaicDump", ""},
    {"vendor.debug.camera.threshold_4Cell", ""},
};

// The null entry leaves that sensor's driver name unset. The bound in hostFromStream is a literal
// 6, so a change to the number of entries here must be made there too.
const char* const kDriverNames[] = {"SENSOR_DRVNAME_S5KJN1SQ03QM3505_MIPI_RAW", "S5KGH1SM24",
                                    "S5KGW3SP13QM3502", "SENSOR_DRVNAME_S5KGW3SP13QM3501_MIPI_RAW",
                                    "SENSOR_DRVNAME_OTHER_MIPI_RAW", nullptr};

// Built on the first call and shared by later inputs, so a caller that wants to vary it takes a
// copy.
const FrameShape& shape() {
    static const FrameShape s = [] {
        FrameShape f;
        f.format = eImgFmt_BAYER12_UNPAK;
        f.size = MSize(64, 32);
        f.app.set(MTK_CONTROL_CAPTURE_REMOSAIC_EN, TYPE_MINT32, {1})
            .set(KELO_CONTROL_CURRENT_UI_MODE, TYPE_MINT32, {29});
        return f;
    }();
    return s;
}

// Both sensors are described from the stream in a fixed order of draws. Adding, removing or moving
// a draw shifts the meaning of the bytes after it, so a stored input would then describe a
// different host.
void hostFromStream(kfuzz::FuzzInput& in) {
    camhal::clearSensorHwInfo();
    camhal::resetHal3A();
    for (MINT32 id : {0, 1}) {
        camhal::SensorHwInfo hw;
        hw.updateOk = !in.flag();
        // The base sizes differ by two in each direction, 4000x3000 against 8000x6000, or four
        // times the pixels. The four numbers are drawn separately, so the stream can break that
        // ratio.
        hw.sizes[NSCamHW::SENSOR_SCENARIO_ID_NORMAL_CAPTURE] = MSize(in.i32(4000), in.i32(3000));
        hw.sizes[NSCamHW::SENSOR_SCENARIO_ID_CUSTOM3] = MSize(in.i32(8000), in.i32(6000));
        static const MINT32 kPatterns[] = {1, 2, 0, 7};
        hw.fourCellPattern = kPatterns[in.below(4)];
        camhal::setSensorHwInfo(id, hw);
        if (const char* name = kDriverNames[in.below(6)]) camhal::setSensorDriverName(id, name);
        camhal::SensorCalibration cal;
        cal.bytes = in.bytes(3200);
        // The claimed size is either the real one or an arbitrary number, so a reply may claim
        // more or less than its bytes hold. The cast through uint32_t keeps a negative draw within
        // 32 bits: -1 becomes 4294967295 instead of being sign-extended to 64 bits.
        cal.replySize = in.flag() ? static_cast<size_t>(static_cast<uint32_t>(in.i32(0))) : cal.bytes.size();
        cal.status = in.flag() ? in.i32(-1) : 0;
        camhal::setSensorCalibration(id, cal);
        camhal::setHal3AAvailable(id, !in.flag());
        camhal::setHalSensorAvailable(id, !in.flag());
    }
    // These two switches take no sensor id and are drawn once, after both sensors are set up.
    if (in.flag()) camhal::setModuleAvailable(MODULE_ID_DRV_HAL_SENSOR, false);
    if (in.flag()) camhal::setModuleAvailable(MODULE_ID_DRV_HAL_SENSORLIST, false);
}

}  // namespace

KFUZZ_TARGET(10) {
    kfuzz::HostGen::reset();
    kfuzz::Ledger ledger;
    kfuzz::HostGen::properties(in, kProperties);
    static const std::vector<std::pair<MINT32, MetaProfile>> kStatic = {
        {0, MetaProfile::of(metadata::Container::STATIC)
                .set(MTK_SENSOR_INFO_FACING, TYPE_MUINT8, {1})
                .set(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, TYPE_MUINT8, {0})
                .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "wide")},
        {1, MetaProfile::of(metadata::Container::STATIC)
                .set(MTK_SENSOR_INFO_FACING, TYPE_MUINT8, {0})
                .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "front")}};  // made once
    kfuzz::HostGen::staticMetadata(in, kStatic);
    hostFromStream(in);
    FrameShape s = shape();
    // Changes the local copy only; the shared shape keeps its own sensors for the next input.
    if (in.flag()) s.sensors = {1};
    {
        // The driver lives in an inner block so that it is gone before the destroy count and the
        // ledger are checked.
        auto drv = kfuzz::driverOf<Raw>("KELO_Remosaic");
        FUZZ_CHECK(static_cast<bool>(drv), "the remosaic provider is registered");
        const int captures = 1 + static_cast<int>(in.below(3));
        // One init serves all the captures, one to three of them, and comes before the first
        // negotiate.
        drv.init();
        std::vector<std::shared_ptr<Raw::Request>> kept;
        for (int n = 0; n < captures; ++n) {
            Raw::Selection sel = KindGen<Raw>::selection(in, s);
            const MINT32 modeBefore = sel.mSensorMode;
            const MERROR st = drv.negotiate(sel);
            kfuzz::count(st == 0 ? "accepted" : "declined");
            // The sensor mode is compared with the value the selection arrived with, while the
            // additional metadata and the full input buffer's requirement must simply be unset.
            if (st != 0)
                FUZZ_CHECK(sel.mSensorMode == modeBefore && !sel.mIMetadataHal.getAddtional() &&
                               !sel.mIBufferFull.getRequired(),
                           "a declined selection was configured");
            FUZZ_CHECK(camhal::liveHal3AObjects() == 0, "a 3A object outlives negotiate");

            // The capture goes ahead even after a declined negotiate, and its request is generated
            // from the shape, not from sel. The provider therefore has to cope with a request it
            // never agreed to.
            kfuzz::RequestGen g(in, s);
            auto req = KindGen<Raw>::request(g);
            const MERROR pst = drv.process(req, in.flag() ? false : true);
            kfuzz::count(pst == 0 ? "processed" : "refused");
            auto inImg = g.usable(req->mIBufferFull);
            auto outImg = g.usable(req->mOBufferFull);
            // The output is exempt only when process returned 0. If the output is not usable,
            // outImg is null and exempts no real image, so even a successful status must leave
            // them all unchanged.
            for (const auto& m : g.images()) {
                if (pst == 0 && m.image == outImg) continue;  // in place the output is the input
                FUZZ_CHECK(kfuzz::RequestGen::untouched(m), "%s image changed (status %d)",
                           m.image == inImg ? "input" : "another", pst);
            }
            FUZZ_CHECK(camhal::liveHalSensorObjects() == 0, "a sensor object outlives the capture");
            // Holding the request keeps it alive until the abort after the loop, which can thus
            // name captures that were already processed or refused.
            if (in.flag()) kept.push_back(req);
        }
        if (!kept.empty()) drv.abort(kept);
        drv.uninit();
    }
    // Checked after the driver's teardown, so that objects destroyed on its way out are counted as
    // well.
    FUZZ_CHECK(camhal::misnamedDestroys() == 0, "an object destroyed under another name");
    camhal::clearSensorHwInfo();
    camhal::resetHal3A();
    kfuzz::HostGen::reset();
    ledger.check();
}
