#pragma once
// The bokeh provider as the HAL builds it from the registry, on the
// dual-camera host of support/DualCamera.h, with builders for its requests.
// Every test runs under the handle and completion ledger.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/ProviderDriver.h>

#include <memory>
#include <vector>

#include "support/DualCamera.h"
#include "support/Ledger.h"

namespace bokehtest {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using kelostandin::Op;

constexpr int64_t kBokehShotMode = static_cast<int64_t>(0xFFFFFFFF80000000ull);

struct BokehFrame {
    std::shared_ptr<camhal::HostImageBuffer> main, depth, out;
    std::shared_ptr<camhal::TestBufferHandle> mainH, depthH, outH, thumbH;
    std::shared_ptr<camhal::TestMetadataHandle> app, hal, dyn, outApp, outHal;
    std::shared_ptr<Bokeh::Request> req;
};

inline IMetadata bokehApp(MINT32 currentmode = 0x20) {
    return camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, currentmode).build();
}

// A complete request: a 64x48 NV21 main image filled with `mainFill`, a
// 32x24 Y8 depth map, an NV21 output filled with 0x11.
inline BokehFrame bokehFrame(const IMetadata& app, uint8_t mainFill = 0x40) {
    BokehFrame f;
    f.main = camhal::allocImage(eImgFmt_NV21, MSize(64, 48));
    f.depth = camhal::allocImage(eImgFmt_Y8, MSize(32, 24));
    f.out = camhal::allocImage(eImgFmt_NV21, MSize(64, 48));
    support::fillImage(*f.main, mainFill);
    support::fillImage(*f.depth, 0x80);
    support::fillImage(*f.out, 0x11);
    f.mainH = camhal::bufferHandle(f.main, "main");
    f.depthH = camhal::bufferHandle(f.depth, "depth");
    f.outH = camhal::bufferHandle(f.out, "out");
    f.app = camhal::metadataHandle(app, "app");
    f.hal = camhal::metadataHandle(IMetadata(), "hal");
    f.dyn = camhal::metadataHandle(IMetadata(), "dynamic");
    f.outApp = camhal::metadataHandle(IMetadata(), "outApp");
    f.outHal = camhal::metadataHandle(IMetadata(), "outHal");
    f.req = std::make_shared<Bokeh::Request>();
    f.req->mIBufferFull = f.mainH;
    f.req->mIBufferDepth = f.depthH;
    f.req->mOBufferFull = f.outH;
    f.req->mIMetadataApp = f.app;
    f.req->mIMetadataHal = f.hal;
    f.req->mIMetadataDynamic = f.dyn;
    f.req->mOMetadataApp = f.outApp;
    f.req->mOMetadataHal = f.outHal;
    return f;
}

// Every plane's bytes, to compare an image with what it held before.
inline std::vector<uint8_t> pixels(camhal::HostImageBuffer& img) {
    std::vector<uint8_t> v;
    for (size_t p = 0; p < img.getPlaneCount(); ++p) v.insert(v.end(), img.plane(p), img.plane(p) + img.getBufSizeInBytes(p));
    return v;
}

// A main image the blur changes: a fine checkerboard, with a depth map whose
// left half is near (kept sharp) and right half far (smoothed).
inline void blurrableScene(BokehFrame& f) {
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) f.main->plane(0)[y * f.main->getBufStridesInBytes(0) + x] = (x + y) % 2 ? 250 : 10;
    support::fillImage(*f.depth, 0);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x) f.depth->plane(0)[y * f.depth->getBufStridesInBytes(0) + x] = 255;
}

class BokehTest : public support::DualShotTest<Bokeh> {
protected:
    BokehTest() : DualShotTest("TP_BOKEH") {}
    camhal::ProviderDriver<Bokeh>& bokeh() { return provider(); }
    // Negotiates with the request's controls (a bokeh capture without) and
    // processes it; the status the request was completed with.
    MERROR capture(BokehFrame& f, const IMetadata* ctrl = nullptr) { return captureWith(f.req, ctrl ? *ctrl : bokehApp()); }
};

}  // namespace bokehtest
