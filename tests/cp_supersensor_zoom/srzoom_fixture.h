#pragma once
// The super-resolution zoom provider from the registry on a host with a back
// tele sensor (id 3) and a front sensor (id 1), the algorithm stand-in reset,
// and builders for the frames of a burst. Every test runs under the ledger.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cp_supersensor_zoom/SuperSrZoom.h"
#include "keloalgo/KeloMetadata.h"
#include "support/Ledger.h"

namespace srztest {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

constexpr MINT32 kTele = 3;
constexpr MINT32 kFront = 1;
constexpr MINT32 kClearZoom = 0x1000000;
constexpr MSize kSize(64, 48);

typedef camhal::ProviderDriver<MultiFrame> Driver;
typedef MultiFramePlugin::RequestPtr RequestPtr;

inline CameraAlgoParams* block(int index) { return keloalgointerfacefuncs::getInstance()->ops->get_algo_params(index); }

// A frame of a burst: its images, handles and metadata.
struct Frame {
    std::shared_ptr<camhal::HostImageBuffer> in, out;
    std::shared_ptr<camhal::TestBufferHandle> inHandle, outHandle;
    std::shared_ptr<camhal::TestMetadataHandle> app, hal, dyn, outApp, outHal;
    RequestPtr req;
};

// App metadata of a clear-zoom capture at 4x.
inline camhal::MetaBuilder zoomApp(float zoom = 4.0f) {
    return camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, kClearZoom).f(KELO_CONTROL_ZOOM_RATIO, zoom);
}

class SrZoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        camhal::clearProperties();
        camhal::clearStaticMetadata();
        kelostandin::reset();
        kelostandin::resetBlocks();
        kelostandin::setRecordBlocks(true);
        camhal::registerStaticMetadata(kTele, camhal::MetaBuilder().u8(MTK_SENSOR_INFO_FACING, 1).build());
        camhal::registerStaticMetadata(kFront, camhal::MetaBuilder().u8(MTK_SENSOR_INFO_FACING, 0).build());
        misuseBefore = camhal::metadataMisuseCount();
    }
    void TearDown() override {
        frames.clear();
        drv = Driver(nullptr);
        EXPECT_EQ(camhal::outstandingBufferAcquires(), 0) << "every acquired buffer is released";
        EXPECT_EQ(camhal::unbalancedBufferReleases(), 0) << "no buffer released twice";
        EXPECT_EQ(camhal::metadataMisuseCount(), misuseBefore) << "no metadata read past its items";
        kelostandin::setRecordBlocks(false);
        camhal::clearStaticMetadata();
        camhal::clearProperties();
    }

    // Builds the provider (after the properties are set) and initialises it.
    void make(bool init = true) {
        drv = Driver::fromRegistry("TP_SRZOOM");
        ASSERT_TRUE(drv);
        if (init) drv.init();
    }
    SuperSensorZoom& impl() {
        return static_cast<Interceptor<MultiFrame, SuperSensorZoom>*>(drv.provider().get())->impl();
    }

    // A selection of frame `index` with the given app control (none when null).
    static MultiFrame::Selection selection(int index, const IMetadata* control, MINT32 sensor = kTele) {
        MultiFrame::Selection sel;
        sel.mSensorId = sensor;
        sel.mRequestIndex = static_cast<MUINT8>(index);
        if (control) sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(*control));
        return sel;
    }

    // Frame `index` of a burst of `count`; the first frame carries the output.
    Frame frame(int index, int count = 6, const IMetadata& app = zoomApp().build(), MINT32 sensor = kTele) {
        Frame f;
        f.in = camhal::allocImage(eImgFmt_NV21, kSize);
        fill(*f.in, static_cast<uint8_t>(10 + 20 * index));
        f.inHandle = camhal::bufferHandle(f.in);
        if (index == 0) {
            f.out = camhal::allocImage(eImgFmt_NV21, kSize);
            fill(*f.out, 0);
            f.outHandle = camhal::bufferHandle(f.out);
            f.outApp = camhal::metadataHandle();
            f.outHal = camhal::metadataHandle();
        }
        f.app = camhal::metadataHandle(app);
        f.hal = camhal::metadataHandle();
        f.dyn = camhal::metadataHandle();
        auto r = std::make_shared<MultiFrame::Request>();
        r->mSensorId = sensor;
        r->mRequestIndex = static_cast<MUINT8>(index);
        r->mRequestCount = static_cast<MUINT8>(count);
        r->mIBufferFull = f.inHandle;
        r->mOBufferFull = f.outHandle;
        r->mIMetadataApp = f.app;
        r->mIMetadataHal = f.hal;
        r->mIMetadataDynamic = f.dyn;
        r->mOMetadataApp = f.outApp;
        r->mOMetadataHal = f.outHal;
        f.req = r;
        return f;
    }

    // Negotiates frame 0 (so that the burst's sensor is known) and builds
    // and processes frames first..last of a burst of `count`.
    void runFrames(int first, int last, int count = 6, bool withCallback = true) {
        if (first == 0) {
            IMetadata control = zoomApp().build();
            auto sel = selection(0, &control);
            ASSERT_EQ(drv.negotiate(sel), 0);
        }
        for (int i = first; i <= last; ++i) {
            frames.push_back(frame(i, count));
            EXPECT_EQ(drv.process(frames.back().req, withCallback), 0);
        }
    }

    static void fill(camhal::HostImageBuffer& img, uint8_t v) {
        for (size_t p = 0; p < img.getPlaneCount(); ++p)
            std::memset(img.plane(p), v, img.getBufSizeInBytes(p));
    }

    std::vector<std::pair<RequestPtr, MERROR>> completed() const { return drv.callback()->completed(); }
    std::vector<RequestPtr> aborted() const { return drv.callback()->aborted(); }

    camhal::LogCapture log;
    Driver drv{nullptr};
    std::vector<Frame> frames;
    unsigned long misuseBefore = 0;
};

}  // namespace srztest
