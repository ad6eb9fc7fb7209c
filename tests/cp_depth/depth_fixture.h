#pragma once
// The depth provider as the HAL builds it from the registry, on the
// dual-camera host of support/DualCamera.h, with builders for its requests.
// Every test runs under the handle and completion ledger.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/ProviderDriver.h>

#include <memory>

#include "support/DualCamera.h"
#include "support/Ledger.h"

namespace depthtest {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using kelostandin::Op;

struct DepthFrame {
    std::shared_ptr<camhal::HostImageBuffer> main, second, depth;
    std::shared_ptr<camhal::TestBufferHandle> mainH, secondH, depthH;
    std::shared_ptr<camhal::TestMetadataHandle> app, dyn, dyn2, hal, hal2, outApp, outHal;
    std::shared_ptr<Depth::Request> req;
};

inline IMetadata depthApp(MINT32 currentmode = 0x20) {
    return camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, currentmode).build();
}

// A complete request: two 64x48 NV21 views and a 32x24 Y8 map filled with 0x11.
inline DepthFrame depthFrame(const IMetadata& app, const IMetadata* dyn = nullptr) {
    DepthFrame f;
    f.main = camhal::allocImage(eImgFmt_NV21, MSize(64, 48));
    f.second = camhal::allocImage(eImgFmt_NV21, MSize(64, 48));
    f.depth = camhal::allocImage(eImgFmt_Y8, MSize(32, 24));
    support::fillImage(*f.main, 0x40);
    support::fillImage(*f.second, 0x40);
    support::fillImage(*f.depth, 0x11);
    f.mainH = camhal::bufferHandle(f.main, "main");
    f.secondH = camhal::bufferHandle(f.second, "second");
    f.depthH = camhal::bufferHandle(f.depth, "depth");
    f.app = camhal::metadataHandle(app, "app");
    f.dyn = camhal::metadataHandle(dyn ? *dyn : IMetadata(), "dynamic");
    f.dyn2 = camhal::metadataHandle(IMetadata(), "dynamic2");
    f.hal = camhal::metadataHandle(IMetadata(), "hal");
    f.hal2 = camhal::metadataHandle(IMetadata(), "hal2");
    f.outApp = camhal::metadataHandle(IMetadata(), "outApp");
    f.outHal = camhal::metadataHandle(IMetadata(), "outHal");
    f.req = std::make_shared<Depth::Request>();
    f.req->mIBufferFull = f.mainH;
    f.req->mIBufferFull2 = f.secondH;
    f.req->mOBufferDepth = f.depthH;
    f.req->mIMetadataApp = f.app;
    f.req->mIMetadataDynamic = f.dyn;
    f.req->mIMetadataDynamic2 = f.dyn2;
    f.req->mIMetadataHal = f.hal;
    f.req->mIMetadataHal2 = f.hal2;
    f.req->mOMetadataApp = f.outApp;
    f.req->mOMetadataHal = f.outHal;
    return f;
}

class DepthTest : public support::DualShotTest<Depth> {
protected:
    DepthTest() : DualShotTest("TP_DEPTH") {}
    camhal::ProviderDriver<Depth>& depth() { return provider(); }
    MERROR capture(DepthFrame& f) { return captureWith(f.req, depthApp()); }

    // The library's block as the algorithm saw it in the last depth call.
    std::shared_ptr<const CameraAlgoParams> lastBlock() {
        auto calls = kelostandin::calls(Op::ShotStreamProcessV2);
        return calls.empty() ? nullptr : calls.back().params;
    }
};

}  // namespace depthtest
