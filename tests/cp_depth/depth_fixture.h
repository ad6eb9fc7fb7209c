#pragma once
// The depth provider as the HAL builds it from the registry, on the
// dual-camera host of support/DualCamera.h, with builders for its requests.
// Every test runs under the handle and completion ledger.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/ProviderDriver.h>

#include <memory>
#include <optional>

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

class DepthTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetDualCameraHost();
        misuseBefore = camhal::metadataMisuseCount();
    }
    void TearDown() override {
        drv.reset();
        EXPECT_EQ(camhal::metadataMisuseCount(), misuseBefore) << "no metadata read past its items";
        support::clearDualCameraHost();
    }

    camhal::ProviderDriver<Depth>& depth() {
        if (!drv) {
            drv.emplace(camhal::ProviderDriver<Depth>::fromRegistry("TP_DEPTH"));
            EXPECT_TRUE(*drv) << "TP_DEPTH is registered";
        }
        return *drv;
    }

    Depth::Selection negotiated(const IMetadata* ctrl, MERROR expect = 0) {
        Depth::Selection sel;
        if (ctrl) sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(*ctrl));
        EXPECT_EQ(depth().negotiate(sel), expect);
        return sel;
    }

    // Negotiates and processes; the status the request was completed with.
    MERROR capture(DepthFrame& f) {
        IMetadata c = depthApp();
        negotiated(&c);
        size_t before = depth().callback()->completed().size();
        EXPECT_EQ(depth().process(f.req), 0);
        auto done = depth().callback()->completed();
        EXPECT_EQ(done.size(), before + 1);
        return done.size() > before ? done.back().second : 1;
    }

    // The library's block as the algorithm saw it in the last depth call.
    std::shared_ptr<const CameraAlgoParams> lastBlock() {
        auto calls = kelostandin::calls(Op::ShotStreamProcessV2);
        return calls.empty() ? nullptr : calls.back().params;
    }

    std::optional<camhal::ProviderDriver<Depth>> drv;
    unsigned long misuseBefore = 0;
};

}  // namespace depthtest
