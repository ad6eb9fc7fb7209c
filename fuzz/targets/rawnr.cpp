// The raw NR provider (KeloRAWNRProviderImp) through bursts the stream breaks (BurstGen.h): any
// tuning count (mostly 1..16; also none, negative or past the 8-bit count), the tuning
// library absent or without its function, the raw NR request and the
// low-light mode switched per frame by the stream.
#include <NSCam/ImageFormat.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/ProviderDriver.h>
#include <camhal_testing/TuningLibrary.h>

#include "rawnr/KeloRAWNRImp.h"
#include "support/BurstGen.h"
#include "support/FuzzTarget.h"
#include "support/HostGen.h"
#include "support/Ledger.h"
#include "support/Providers.h"

using namespace NSCam;

KFUZZ_TARGET(12) {
    kfuzz::HostGen::reset();
    kfuzz::Ledger ledger;
    camhal::resetTuning();
    // Made once: what every input starts from.
    static const std::vector<kfuzz::PropertyChoice> kProperties = {{"vendor.debug.camera.rawnr.enable", ""},
                                                                   {"vendor.debug.camera.rawnr.dump", ""}};
    static const std::vector<std::pair<MINT32, kfuzz::MetaProfile>> kStatic = {
        {0, kfuzz::MetaProfile::of(metadata::Container::STATIC)
                .set(MTK_SENSOR_INFO_FACING, TYPE_MUINT8, {1})
                .set(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, TYPE_MUINT8, {0})
                .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "wide")}};
    static const kfuzz::FrameShape kShape = [] {
        kfuzz::FrameShape f;
        f.format = eImgFmt_BAYER10;
        f.app.i32(KELO_CONTROL_RAWNR_CAPTURE, {1}).i32(KELO_CONTROL_LLS_MODE, {0});
        return f;
    }();
    kfuzz::HostGen::properties(in, kProperties);
    kfuzz::HostGen::staticMetadata(in, kStatic);
    kfuzz::scriptBracketing(in, 6);
    // Bursts of up to 16 frames; the counts the provider cuts or refuses
    // (past 255, none, negative) only when the stream insists twice: a burst
    // of 255 frames costs as much as a hundred ordinary inputs.
    const uint32_t frames = in.below(17);
    camhal::scriptTuningCount(in.below(16) == 1 ? in.i32(5) : frames == 0 ? 5 : static_cast<int32_t>(frames));
    const uint32_t presence = in.below(8);
    const kfuzz::FrameShape& s = kShape;
    {
        // Ordinary: the tuning library there with its function.
        camhal::TuningPresenceScope scope(presence == 1   ? camhal::TuningPresence::Absent
                                          : presence == 2 ? camhal::TuningPresence::WithoutFunction
                                                          : camhal::TuningPresence::Present);
        auto p = kfuzz::driverOf<NSPipelinePlugin::MultiFrame>("THIRD_PARTY_RAWNR").provider();
        FUZZ_CHECK(p != nullptr, "the raw NR provider is registered");
        kfuzz::runBurst(in, p, s, kelo::rawnr::kMaxBurstFrames);
    }
    camhal::resetTuning();
    kfuzz::HostGen::reset();
    ledger.check();
}
