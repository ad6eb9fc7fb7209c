// The HDR provider (KeloHDRProviderImpl) through bursts the stream breaks (BurstGen.h), with the
// selection controls, the faces and the device model drawn too.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/ProviderDriver.h>

#include "hdr/KeloHDRImpl.h"
#include "support/BurstGen.h"
#include "support/FuzzTarget.h"
#include "support/HostGen.h"
#include "support/Ledger.h"
#include "support/Providers.h"

using namespace NSCam;

KFUZZ_TARGET(12) {
    kfuzz::HostGen::reset();
    // Starts after the reset and is checked last, once the provider's block has closed.
    kfuzz::Ledger ledger;
    // Made once: what every input starts from.
    static const std::vector<kfuzz::PropertyChoice> kProperties = {
        {"vendor.debug.camera.hdr.enable", ""},
        {"vendor.debug.hdr.3rdflow.fd.tolerence", ""},
        {"ro.product.model.qzt", "QM3503R_ZN", kfuzz::deviceModels()}};
    static const std::vector<std::pair<MINT32, kfuzz::MetaProfile>> kStatic = {
        {0, kfuzz::MetaProfile::of(metadata::Container::STATIC)
                .set(MTK_SENSOR_INFO_FACING, TYPE_MUINT8, {1})
                .set(MTK_CONTROL_AE_COMPENSATION_STEP, TYPE_MRational, {1, 6})}};
    static const kfuzz::FrameShape s = [] {
        kfuzz::FrameShape f;
        f.app.set(KELO_CONTROL_HDR_STATE, TYPE_MINT32, {1});
        return f;
    }();
    // Properties, static metadata, faces and bracketing are all set before driverOf, which
    // constructs providers, so that a provider already finds them when it is built.
    kfuzz::HostGen::properties(in, kProperties);
    kfuzz::HostGen::staticMetadata(in, kStatic);
    kfuzz::HostGen::faces(in, {0}, 0);
    kfuzz::scriptBracketing(in, 6);
    {
        // The driver is only a temporary here; p is what the burst runs on, and it goes out of
        // scope at the closing brace, before the reset and the ledger check.
        auto p = kfuzz::driverOf<NSPipelinePlugin::MultiFrame>("THIRD_PARTY_HDR").provider();
        FUZZ_CHECK(p != nullptr, "the HDR provider is registered");
        // The limit comes from the provider's own header, so the burst follows it when that
        // constant changes.
        kfuzz::runBurst(in, p, s, kelo::hdr::kMaxFrames);
    }
    kfuzz::HostGen::reset();
    ledger.check();
}
