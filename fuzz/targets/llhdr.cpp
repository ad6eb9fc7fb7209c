// The low-light HDR provider (KeloLLHDRProviderImp) through bursts the stream breaks (BurstGen.h),
// raw frames, each with the exposure record the HAL hands back (or a broken one).
#include <NSCam/ImageFormat.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/ProviderDriver.h>

#include "llhdr/KeloLLHDRImp.h"
#include "support/BurstGen.h"
#include "support/FuzzTarget.h"
#include "support/HostGen.h"
#include "support/Ledger.h"
#include "support/Providers.h"

using namespace NSCam;

KFUZZ_TARGET(12) {
    kfuzz::HostGen::reset();
    kfuzz::Ledger ledger;
    // Made once: what every input starts from.
    static const std::vector<kfuzz::PropertyChoice> kProperties = {{"vendor.debug.camera.llhdr.enable", ""},
                                                                   {"vendor.debug.camera.llhdr.dump", ""}};
    static const std::vector<std::pair<MINT32, kfuzz::MetaProfile>> kStatic = {
        {0, kfuzz::MetaProfile::of(metadata::Container::STATIC)
                .set(MTK_SENSOR_INFO_FACING, TYPE_MUINT8, {1})
                .set(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, TYPE_MUINT8, {0})}};
    static const kfuzz::FrameShape s = [] {
        kfuzz::FrameShape f;
        f.format = eImgFmt_BAYER16_UNPAK;
        f.app.set(KELO_CONTROL_CURRENTMODE, TYPE_MINT32, {0x40000});
        return f;
    }();
    kfuzz::HostGen::properties(in, kProperties);
    kfuzz::HostGen::staticMetadata(in, kStatic);
    kfuzz::scriptBracketing(in, 7);
    {
        auto p = kfuzz::driverOf<NSPipelinePlugin::MultiFrame>("THIRD_PARTY_LLHDR").provider();
        FUZZ_CHECK(p != nullptr, "the low-light HDR provider is registered");
        kfuzz::runBurst(in, p, s, kelo::llhdr::kMaxFrames);
    }
    kfuzz::HostGen::reset();
    ledger.check();
}
