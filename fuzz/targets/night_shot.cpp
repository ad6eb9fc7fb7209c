// The night-shot provider (KeloSNSProviderImpl) through bursts in the HAL's order (the burst
// driver: negotiation frame by frame with the HAL metadata carried forward,
// then process frame by frame), with the 3A and ISP replies from the stream:
// frame counts, EVs, exposure, shading tables, statuses, a missing 3A or ISP.
// Frames are dropped, processed without the callback, aborted or cut off by
// uninit; a stray request with hostile handles may arrive mid-burst.
// Rules beyond the ledger: negotiate answers 0 or -22 and a burst of 1..16
// frames; no 3A or ISP object outlives negotiation, each is destroyed under
// its own name; a burst the HAL runs whole completes every request once, in
// arrival order, with one defined status; no input image or metadata is
// written; no buffer stays acquired after uninit.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/ProviderDriver.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstring>

#include "support/FuzzTarget.h"
#include "support/HostGen.h"
#include "support/Ledger.h"
#include "support/Providers.h"
#include "support/PluginGen.h"
#include "support/Stats.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using kfuzz::MetaProfile;

namespace {

// Used for the burst's app metadata and for the stray request alike, so both ask for the same
// mode.
constexpr MINT32 kNightMode = 0x80000;

const std::vector<kfuzz::PropertyChoice> kProperties = {
    {"vendor.debug.camera.sns.enable", ""},
    {"vendor.debug.sns.3rdflow.fd.tolerence", ""},
    {"vendor.debug.camera.bypasslce", ""},
    {"persist.vendor.mtk.camera.log_level", ""},
};

// The last two name sensors that have a built-in shading table.
const char* const kDriverNames[] = {"SENSOR_DRVNAME_S5KJN1SQ03_MIPI_RAW", "SENSOR_DRVNAME_IMX355_MIPI_RAW",
                                    "SENSOR_DRVNAME_OTHER_MIPI_RAW", nullptr,
                                    "SENSOR_DRVNAME_S5KJN1SQ03QM3505_MIPI_RAW", "SENSOR_DRVNAME_S5KGW3SP13QM3503_MIPI_RAW"};

// Both sensors share this profile apart from facing and camera type. A compensation range of
// -12..12 in steps of 1/3 EV spans -4 to +4 EV.
MetaProfile staticProfile(MUINT8 facing, const char* type) {
    return MetaProfile::of(metadata::Container::STATIC)
        .set(MTK_SENSOR_INFO_FACING, TYPE_MUINT8, {double(facing)})
        .set(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, TYPE_MUINT8, {1})
        .set(MTK_CONTROL_AE_COMPENSATION_STEP, TYPE_MRational, {1, 3})
        .i32(MTK_CONTROL_AE_COMPENSATION_RANGE, {-12, 12})
        .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, type)
        .text(KELO_CAMERA_COMPOSITION, "back_wide_main");
}

// The 3A's and ISP's replies of this input.
void host3A(kfuzz::FuzzInput& in) {
    camhal::resetHal3A();
    std::vector<float> evs = {0, 0, 0, 0, -2, -0.5f, -3, 1, 0.3f, 0, 0, 0, 0, 0, 0, 0};
    const bool hostileEVs = in.flag();
    if (hostileEVs)
        for (float& ev : evs) ev = in.f32(ev);
    const uint32_t pick = in.below(17);  // 1..16 frames, ordinary 10
    const MINT32 count = in.flag() ? in.i32(10) : pick == 0 ? 10 : static_cast<MINT32>(pick);
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting,
                         in.flag() ? camhal::reply::status(in.i32(0)) : camhal::reply::customEV(count, evs));
    NS3Av3::CaptureParam_T exp{};
    exp.u4Eposuretime = in.u32(50000);
    exp.u4AfeGain = in.u32(4096);
    exp.u4IspGain = in.u32(4096);
    exp.u4RealISO = in.u32(800);
    exp.i4LightValue_x10 = in.i32(30);
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetExposureParam, camhal::reply::exposure(exp));
    if (in.flag()) {
        std::vector<float> table(in.below(900));
        for (float& f : table) f = in.f32(1.0f);
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetShadingGainTbl, camhal::reply::shadingTable(std::move(table)));
    } else {
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetShadingGainTbl,
                             camhal::reply::shadingTable(std::vector<float>(884, 1.5f)));
    }
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetDelayedFrameCount, camhal::reply::delayedFrames(in.u32(0)));
    if (in.flag()) camhal::script3ACtrl(NS3Av3::E3ACtrl_GetEvCapture, camhal::reply::bytesAt(2, 8, in.bytes(56)));
    if (in.flag())
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetDelayFrameParam, camhal::reply::bytesAt(1, 0, in.bytes(88)));
    camhal::scriptIspCtrl(NS3Av3::EISPCtrl_GetOBOffset,
                          camhal::reply::obOffset(in.i32(64), in.i32(64), in.i32(64), in.i32(64)));
    for (MINT32 id : {0, 1}) {
        if (in.flag()) camhal::setHal3AAvailable(id, false);
        if (in.flag()) camhal::setHalISPAvailable(id, false);
        if (const char* name = kDriverNames[in.below(6)]) camhal::setSensorDriverName(id, name);
    }
}

// Fills every plane of a frame's input with a byte of its own.
void fillPlanes(camhal::HostImageBuffer& img, uint8_t value) {
    // A plane without memory is skipped here and passed over in planesHold, so the two agree on
    // such images.
    for (size_t p = 0; p < img.getPlaneCount(); ++p)
        if (img.plane(p)) std::memset(img.plane(p), value, img.getBufSizeInBytes(p));
}

bool planesHold(const camhal::HostImageBuffer& img, uint8_t value) {
    for (size_t p = 0; p < img.getPlaneCount(); ++p) {
        auto* d = reinterpret_cast<const uint8_t*>(img.getBufVA(p));
        const size_t n = img.getBufSizeInBytes(p);
        // Every byte is the first one, and the first one is `value`.
        if (d && n > 0 && (d[0] != value || std::memcmp(d, d + 1, n - 1) != 0)) return false;
    }
    return true;
}

// Gives the stray request a raw format and the night mode, so it resembles a frame of the burst it
// interrupts.
kfuzz::FrameShape strayShape() {
    kfuzz::FrameShape f;
    f.format = eImgFmt_BAYER10;
    f.app.set(KELO_CONTROL_CURRENTMODE, TYPE_MINT32, {kNightMode});
    return f;
}

}  // namespace

KFUZZ_TARGET(12) {
    kfuzz::HostGen::reset();
    kelostandin::reset();
    kelostandin::resetBlocks();
    kfuzz::Ledger ledger;
    kfuzz::HostGen::properties(in, kProperties);
    static const std::vector<std::pair<MINT32, MetaProfile>> kStatic = {
        {0, staticProfile(1, "Wideophoto")}, {1, staticProfile(0, "Front")}};  // made once
    kfuzz::HostGen::staticMetadata(in, kStatic);
    host3A(in);
    if (in.flag()) kelostandin::scriptStatus(kelostandin::Op::ShotStreamProcessV2, STATE_FAIL, int(in.below(4)) + 1);
    static const kfuzz::FrameShape stray = strayShape();
    {
        auto drv = kfuzz::driverOf<MultiFrame>("THIRD_PARTY_SUPER_NIGHT_SHOT");
        FUZZ_CHECK(static_cast<bool>(drv), "the night-shot provider is registered");
        const int bursts = 1 + static_cast<int>(in.below(3));
        for (int b = 0; b < bursts; ++b) {
            camhal::BurstDriver d(drv.provider());
            d.sensorId = in.flag() ? 1 : in.i32(0);
            d.controlMissing = in.below(16) == 1;
            static const kfuzz::MetaProfile app = MetaProfile::of(metadata::Container::APP)
                                                      .i32(KELO_CONTROL_CURRENTMODE, {kNightMode})
                                                      .i32(KELO_CONTROL_RAW14_CAPTURE, {0})
                                                      .i32(ANDROID_JPEG_ORIENTATION, {90});
            d.appControl = kfuzz::genMetadata(in, app);
            d.halBase = kfuzz::genMetadata(in, MetaProfile::of(metadata::Container::HAL));
            d.dynamicBase = kfuzz::genMetadata(in, MetaProfile::of(metadata::Container::DYNAMIC));
            d.withMetadataHandles = in.below(16) != 1;
            if (in.flag()) d.imageSize = MSize(in.range(1, 96), in.range(1, 96));
            d.fillInput = [](int i, camhal::HostImageBuffer& img) { fillPlanes(img, uint8_t(0x30 + i)); };

            const MERROR nst = d.negotiate();
            FUZZ_CHECK(nst == 0 || nst == -22, "negotiate %d", nst);
            FUZZ_CHECK(camhal::liveHal3AObjects() == 0 && camhal::liveHalISPObjects() == 0,
                       "a 3A or ISP object outlives negotiate");
            kfuzz::count(nst == 0 ? "burst negotiated" : "burst declined");
            if (nst != 0) continue;
            FUZZ_CHECK(d.count() >= 1 && d.count() <= 16, "a burst of %d frames", d.count());

            // The input metadata each frame was handed, to see it unchanged.
            std::vector<std::vector<kfuzz::MetaShape>> given;
            for (int i = 0; i < d.count(); ++i) {
                std::vector<kfuzz::MetaShape> m;
                for (const auto& h : {d.frame(i).app, d.frame(i).hal, d.frame(i).dynamic})
                    if (h && h->meta()) m.emplace_back(*h->meta());
                given.push_back(std::move(m));
            }

            camhal::BurstDriver::RunOptions o;
            bool whole = true;
            for (int i = 0; i < d.count(); ++i) {
                if (in.below(12) == 1) o.drop.insert(i), whole = false;
                if (in.below(12) == 1) o.noCallback.insert(i), whole = false;
            }
            if (in.below(8) == 1) {
                o.abortAfter = static_cast<int>(in.below(uint32_t(d.count())));
                for (int k = 1 + static_cast<int>(in.below(3)); k > 0; --k)
                    o.abortFrames.push_back(static_cast<int>(in.below(uint32_t(d.count() + 2))));
                whole = false;
            }
            if (in.below(8) == 1) o.uninitAfter = static_cast<int>(in.below(uint32_t(d.count()))), whole = false;
            // Without the callback a request may have nobody to report to:
            // then only "never twice" holds.
            d.expectOutcomes = o.noCallback.empty();

            // A stray request with hostile handles (not of this burst's
            // negotiation) arriving in the middle of it.
            const int strayAt = in.below(10) == 1 ? static_cast<int>(in.below(uint32_t(d.count()))) : -1;
            if (strayAt >= 0) whole = false;
            kfuzz::RequestGen g(in, stray);

            d.init();
            bool stopped = false;
            for (int i = 0; i < d.count() && !stopped; ++i) {
                if (i == strayAt) {
                    auto r = kfuzz::KindGen<MultiFrame>::request(g, MUINT8(i), MUINT8(d.count()));
                    const MERROR st = drv.process(r);
                    FUZZ_CHECK(st == 0 || st == -22, "process of a stray request %d", st);
                }
                if (o.drop.count(i)) continue;
                const MERROR st = d.process(i, o.noCallback.count(i) == 0);
                FUZZ_CHECK(st == 0 || st == -22, "process %d", st);
                if (i == o.abortAfter) d.abort(o.abortFrames);
                if (i == o.uninitAfter) d.uninit(), stopped = true;
            }
            if (!stopped) d.uninit();
            FUZZ_CHECK(d.outstandingBuffers() == 0, "%d buffers held after uninit", d.outstandingBuffers());
            FUZZ_CHECK(camhal::liveHal3AObjects() == 0 && camhal::liveHalISPObjects() == 0,
                       "a 3A or ISP object outlives the burst");

            for (int i = 0; i < d.count(); ++i) {
                const auto& f = d.frame(i);
                if (f.request) FUZZ_CHECK(camhal::ledgerOutcomes(f.request) <= 1, "frame %d reported twice", i);
                if (f.input && f.input->image())
                    FUZZ_CHECK(planesHold(*std::dynamic_pointer_cast<camhal::HostImageBuffer>(f.input->image()),
                                          uint8_t(0x30 + i)),
                               "frame %d's input image was written", i);
                size_t k = 0;
                for (const auto& h : {f.app, f.hal, f.dynamic})
                    if (h && h->meta()) {
                        FUZZ_CHECK(k < given[size_t(i)].size() && given[size_t(i)][k].matches(*h->meta()),
                                   "frame %d's input metadata was written", i);
                        ++k;
                    }
            }
            FUZZ_CHECK(g.inputMetadataUntouched(), "a stray request's input metadata was written");
            const auto completed = d.completed();
            for (const auto& c : completed)
                FUZZ_CHECK(c.second == 0 || c.second == -22 || c.second == android::UNKNOWN_ERROR,
                           "a request completed with status %d", c.second);
            if (whole) {
                // The HAL ran the burst whole: every request completed, in the
                // order it arrived, none aborted.
                kfuzz::count("whole burst");
                FUZZ_CHECK(completed.size() == size_t(d.count()) && d.aborted().empty(),
                           "a whole burst of %d: %zu completed, %zu aborted", d.count(), completed.size(),
                           d.aborted().size());
                for (size_t k = 0; k < completed.size(); ++k)
                    FUZZ_CHECK(d.indexOf(completed[k].first) == int(k), "completion %zu is frame %d", k,
                               d.indexOf(completed[k].first));
                for (size_t k = 1; k < completed.size(); ++k)
                    FUZZ_CHECK(completed[k].second == completed[0].second, "one burst, two statuses");
            }
        }
    }
    FUZZ_CHECK(camhal::misnamedDestroys() == 0, "an object destroyed under another name");
    camhal::resetHal3A();
    kelostandin::reset();
    kfuzz::HostGen::reset();
    ledger.check();
}
