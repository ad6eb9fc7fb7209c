#pragma once
// A capture beauty provider behind the HAL's wrapper on a host with a back
// sensor (id 0) and a front sensor (id 1), the algorithm stand-in reset, and
// builders for its selections and requests. Every test runs under the ledger.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstring>
#include <memory>

#include "cp_fb/capture_fb.h"
#include "support/Ledger.h"

namespace cptest {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using kelostandin::Op;

constexpr MINT32 kBack = 0;
constexpr MINT32 kFront = 1;

typedef Interceptor<Yuv, KeloCaptureFBProviderImpl> Wrapper;

inline CameraAlgoParams* libBlock(int index) {
    return keloalgointerfacefuncs::getInstance()->ops->get_algo_params(index);
}

inline IMetadata staticFor(MUINT8 facing, const char* type, const char* composition) {
    return camhal::MetaBuilder()
        .rect(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, MRect(0, 0, 4000, 3000))
        .u8(MTK_SENSOR_INFO_FACING, facing)
        .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, type)
        .text(KELO_CAMERA_COMPOSITION, composition)
        .build();
}

// A capture request: NV21 images, the app, dynamic and HAL metadata handles.
struct Capture {
    std::shared_ptr<camhal::HostImageBuffer> in, out;
    std::shared_ptr<camhal::TestBufferHandle> inHandle, outHandle;
    std::shared_ptr<camhal::TestMetadataHandle> app, dyn, hal;
    std::shared_ptr<Yuv::Request> req;
};

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        camhal::clearProperties();
        camhal::clearStaticMetadata();
        kelostandin::reset();
        kelostandin::resetBlocks();
        camhal::registerStaticMetadata(kBack, staticFor(1, "wide", "back_wide_main"));
        camhal::registerStaticMetadata(kFront, staticFor(0, "front", "front_main"));
        driver = std::make_unique<camhal::ProviderDriver<Yuv>>(std::make_shared<Wrapper>("KeloCaptureFBProviderImpl"));
        misuseBefore = camhal::metadataMisuseCount();
    }
    void TearDown() override {
        driver.reset();
        EXPECT_EQ(camhal::metadataMisuseCount(), misuseBefore) << "no metadata read past its items or by another type";
        camhal::clearStaticMetadata();
        camhal::clearProperties();
        kelostandin::reset();
    }

    KeloCaptureFBProviderImpl& fb() { return static_cast<Wrapper&>(*driver->provider()).impl(); }

    // The HAL's negotiation for `sensor` with the app controls `ctrl` (none when null).
    MERROR negotiate(MINT32 sensor, const IMetadata* ctrl, Yuv::Selection* out = nullptr) {
        Yuv::Selection sel;
        sel.mSensorId = sensor;
        if (ctrl) sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(*ctrl));
        MERROR r = driver->negotiate(sel);
        if (out) *out = sel;
        return r;
    }

    // A request whose images are `size` NV21 (input filled with a pattern,
    // output with 0x11); no app metadata when `app` is null.
    Capture capture(const IMetadata* app, MSize size = MSize(64, 48), const IMetadata* dyn = nullptr,
                    size_t inStride = 0, size_t outStride = 0) {
        Capture c;
        c.in = camhal::allocImage(eImgFmt_NV21, size, inStride);
        c.out = camhal::allocImage(eImgFmt_NV21, size, outStride);
        for (size_t p = 0; p < c.in->getPlaneCount(); ++p)
            for (size_t i = 0; i < c.in->getBufSizeInBytes(p); ++i) c.in->plane(p)[i] = static_cast<uint8_t>((i * 7 + p) % 251);
        for (size_t p = 0; p < c.out->getPlaneCount(); ++p) std::memset(c.out->plane(p), 0x11, c.out->getBufSizeInBytes(p));
        c.inHandle = camhal::bufferHandle(c.in, "input");
        c.outHandle = camhal::bufferHandle(c.out, "output");
        c.req = std::make_shared<Yuv::Request>();
        c.req->mIBufferFull = c.inHandle;
        c.req->mOBufferFull = c.outHandle;
        if (app) {
            c.app = camhal::metadataHandle(*app, "app");
            c.req->mIMetadataApp = c.app;
        }
        if (dyn) {
            c.dyn = camhal::metadataHandle(*dyn, "dynamic");
            c.req->mIMetadataDynamic = c.dyn;
        }
        c.hal = camhal::metadataHandle(IMetadata(), "hal");
        c.req->mIMetadataHal = c.hal;
        return c;
    }

    // Negotiates for `sensor` and processes the request with a callback.
    MERROR run(MINT32 sensor, Capture& c, const IMetadata* app) {
        negotiate(sensor, app);
        return driver->process(c.req);
    }

    // The block passed to the last algorithm call.
    static std::shared_ptr<const CameraAlgoParams> lastShotBlock() {
        auto calls = kelostandin::calls(Op::ShotStreamProcessV2);
        return calls.empty() ? nullptr : calls.back().params;
    }

    // A copy of `img` in a buffer of its own layout, to compare against after
    // the provider ran (a copy in the wrong direction leaves both buffers equal).
    static std::shared_ptr<camhal::HostImageBuffer> savedCopy(camhal::HostImageBuffer& img) {
        auto copy = camhal::allocImage(img.getImgFormat(), img.getImgSize(), img.getBufStridesInBytes(0));
        for (size_t p = 0; p < img.getPlaneCount(); ++p) std::memcpy(copy->plane(p), img.plane(p), img.getBufSizeInBytes(p));
        return copy;
    }

    // Plane rows equal over the image width (strides may differ).
    static bool sameImage(camhal::HostImageBuffer& a, camhal::HostImageBuffer& b) {
        for (size_t p = 0; p < 2; ++p) {
            size_t rows = a.getBufScanlines(p), w = static_cast<size_t>(a.getImgSize().w);
            for (size_t r = 0; r < rows; ++r)
                if (std::memcmp(a.plane(p) + r * a.getBufStridesInBytes(p), b.plane(p) + r * b.getBufStridesInBytes(p), w) != 0)
                    return false;
        }
        return true;
    }

    std::unique_ptr<camhal::ProviderDriver<Yuv>> driver;
    unsigned long misuseBefore = 0;
};

}  // namespace cptest
