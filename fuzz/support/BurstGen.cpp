/*
 * Scripts the 3A and ISP replies from the fuzz stream, then drives one multi-frame provider
 * through init, negotiate, process, abort and uninit. Both functions draw from the same stream, so
 * the order of draws decides which byte steers which choice, and moving one changes what a saved
 * seed means. The images and requests of a burst outlive uninit, because the input-image rule is
 * checked only afterwards. On an all-zero stream every negotiated frame is sent with a callback,
 * nothing is aborted and the loop runs to its end.
 */
#include "support/BurstGen.h"

#include <NS3Av3/IHal3A.h>
#include <NS3Av3/IHalISP.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/ProviderDriver.h>
#include <kelo_standin/AlgoRecorder.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/Check.h"
#include "support/Stats.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

namespace kfuzz {

void scriptBracketing(FuzzInput& in, int usualCount) {
    // Clears earlier scripts first, so any 3A reply a caller set before this call is lost.
    camhal::resetHal3A();
    std::vector<float> evs;
    // The ordinary EVs cycle through -2, -1, 0, 1, 2; the sixteenth is -2 again.
    for (int i = 0; i < 16; ++i) evs.push_back(in.f32(static_cast<float>((i % 5) - 2)));
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, camhal::reply::customEV(in.i32(usualCount), evs));
    NS3Av3::CaptureParam_T exp{};
    exp.u4Eposuretime = in.u32(20000);
    exp.u4AfeGain = in.u32(1024);
    exp.u4IspGain = in.u32(4096);
    exp.u4RealISO = in.u32(100);
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetExposureParam, camhal::reply::exposure(exp));
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetDelayedFrameCount, camhal::reply::delayedFrames(in.u32(2)));
    const MUINT32 t = in.u32(40000), a = in.u32(2048), g = in.u32(4096);
    // The three values are drawn beforehand and captured by copy: the reply runs after this
    // function has returned, and the bytes read must not depend on how often it is asked. A
    // negative EV wraps in unsigned arithmetic, so 40000 with -1000 gives 39000.
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetEvCapture, camhal::reply::evCapture([t, a, g](MINT64 ev1000) {
                             camhal::reply::EvExposure e;
                             e.exposureTime = t + static_cast<MUINT32>(ev1000);
                             e.afeGain = a;
                             e.ispGain = g;
                             return e;
                         }));
    camhal::scriptIspCtrl(NS3Av3::EISPCtrl_GetOBOffset,
                          camhal::reply::obOffset(in.i32(64), in.i32(64), in.i32(64), in.i32(64)));
    // Only the first 8 gains cost stream bytes; the other 876 stay at 1.0.
    std::vector<float> table(884);
    for (size_t k = 0; k < table.size(); ++k) table[k] = k < 8 ? in.f32(1.0f) : 1.0f;
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetShadingGainTbl, camhal::reply::shadingTable(table));
    if (in.flag()) camhal::setHal3AAvailable(-1, false);
    if (in.flag()) camhal::setHalISPAvailable(-1, false);
    if (in.flag()) kelostandin::scriptStatus(kelostandin::Op::ShotStreamProcessV2, STATE_FAIL, 1);
}

// The frame limit is checked only when the first negotiation returns 0. A declined burst still
// gets 0 to 3 frames. Later selections and requests carry the capped count: 20 announced frames
// are numbered out of 16.
void runBurst(FuzzInput& in, const PipelinePlugin<MultiFrame>::IProviderPtr& provider, const FrameShape& shape,
              int maxFrames) {
    typedef std::shared_ptr<MultiFrame::Request> RequestPtr;
    auto callback = std::make_shared<camhal::RecordingCallback<MultiFrame>>();
    provider->init();
    MultiFrame::Selection first = KindGen<MultiFrame>::selection(in, shape, 0, 0);
    const MERROR st = provider->negotiate(first);
    kfuzz::count(st == 0 ? "burst taken" : "burst declined");
    if (st == 0) FUZZ_CHECK(first.mRequestCount <= maxFrames, "burst of %d frames", first.mRequestCount);
    // The HAL runs at most 16 frames of a burst; a longer one is cut off by
    // uninit like an abandoned burst (255 frames cost a hundred inputs).
    const int n = std::min(st == 0 ? static_cast<int>(first.mRequestCount) : static_cast<int>(in.below(4)), 16);
    std::vector<RequestPtr> kept;
    std::vector<std::unique_ptr<RequestGen>> gens;
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            MultiFrame::Selection sel = KindGen<MultiFrame>::selection(in, shape, static_cast<MUINT8>(i),
                                                                      static_cast<MUINT8>(n));
            // The result is ignored, so a frame refused here may still be processed.
            provider->negotiate(sel);
        }
        if (in.flag()) continue;  // the frame never arrives
        gens.emplace_back(new RequestGen(in, shape));
        RequestPtr req = KindGen<MultiFrame>::request(*gens.back(), static_cast<MUINT8>(i), static_cast<MUINT8>(n));
        const bool withCallback = !in.flag();
        // An outcome is expected only where a callback exists to receive it.
        if (withCallback) camhal::ledgerExpectOutcome(req);
        provider->process(req, withCallback ? callback : nullptr);
        kept.push_back(req);
        if (in.flag()) {
            std::vector<RequestPtr> some{kept[in.below(static_cast<uint32_t>(kept.size()))]};
            provider->abort(some);
        }
        if (in.flag()) break;  // uninit mid-burst
    }
    // Reached on every path out of the loop, including a burst with no frames.
    provider->uninit();
    // Inputs are the HAL's: the provider reads them and never writes them.
    for (const auto& g : gens)
        for (const auto& m : g->images()) {
            // An image that is also the full output of a kept request may be written, so it is
            // exempt.
            bool isOutput = false;
            for (const auto& r : kept)
                if (r->mOBufferFull && g->usable(r->mOBufferFull) == m.image) isOutput = true;
            if (!isOutput) FUZZ_CHECK(RequestGen::untouched(m), "an input image was written");
        }
    FUZZ_CHECK(camhal::liveHal3AObjects() == 0 && camhal::liveHalISPObjects() == 0, "3A or ISP object left alive");
    FUZZ_CHECK(camhal::misnamedDestroys() == 0, "3A or ISP object destroyed under another name");
}

}  // namespace kfuzz
