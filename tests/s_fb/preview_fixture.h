/*
 * Prepares a simulated camera host and drives one Algorithm_Preview through it. configure() and
 * p2() build a selection and pass it to negotiate(), while frame() builds a request that process()
 * hands to the same provider, so what negotiation decided is still in place when the frame
 * arrives. Properties, static metadata, faces, the maker service and the algorithm blocks outlive
 * a single provider, which is why SetUp resets them before each test. A test that depends on a
 * property or a service sets it up before the call that reads it.
 */
#pragma once
// A preview beauty provider on a host with a back sensor (id 0) and a front
// sensor (id 1), the algorithm stand-in reset, and builders for its
// selections and requests.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include "support/Ledger.h"

#include <cstring>
#include <memory>

#include "s_fb/streaming_fb.h"

namespace fbtest {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

constexpr MINT32 kBack = 0;
constexpr MINT32 kFront = 1;

// Returns a pointer to the block itself, so a test can read what the provider left there after
// process().
inline CameraAlgoParams* block(int index) { return keloalgointerfacefuncs::getInstance()->ops->get_algo_params(index); }

inline IMetadata staticFor(MUINT8 facing, MSize active, const char* type, const char* composition) {
    return camhal::MetaBuilder()
        .rect(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, MRect(0, 0, active.w, active.h))
        .u8(MTK_SENSOR_INFO_FACING, facing)
        .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, type)
        .text(KELO_CAMERA_COMPOSITION, composition)
        .build();
}

// HAL metadata that lets the translation run to the end.
inline camhal::MetaBuilder halBase() {
    // Returns the builder instead of finished metadata, so a test can add entries before calling
    // build().
    return camhal::MetaBuilder().rect(MTK_3A_PRV_CROP_REGION, MRect(0, 0, 1920, 1080));
}

// Shares ownership of the images and handles with the request, so a test can inspect the output
// after processing. dyn stays null unless frame() was given dynamic metadata.
struct Frame {
    std::shared_ptr<camhal::HostImageBuffer> in, out;
    std::shared_ptr<camhal::TestBufferHandle> inHandle, outHandle;
    std::shared_ptr<camhal::TestMetadataHandle> app, hal, dyn, outApp;
    std::shared_ptr<Join::Request> req;
};

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        camhal::clearProperties();
        camhal::clearStaticMetadata();
        camhal::clearFaces();
        forgetCachedService();
        kelostandin::reset();
        kelostandin::resetBlocks();
        camhal::registerStaticMetadata(kBack, staticFor(1, MSize(4000, 3000), "wide", "back_wide_main"));
        camhal::registerStaticMetadata(kFront, staticFor(0, MSize(3264, 2448), "front", "front_main"));
        // The counter is not reset between tests, so TearDown compares with this starting value.
        misuseBefore = camhal::metadataMisuseCount();
    }
    void TearDown() override {
        // The provider goes first, so buffers it gives back on destruction count as released in
        // the check below.
        provider.reset();
        EXPECT_EQ(camhal::outstandingBufferAcquires(), 0) << "every acquired buffer is released";
        EXPECT_EQ(camhal::metadataMisuseCount(), misuseBefore) << "no metadata read past its items";
        camhal::clearStaticMetadata();
        camhal::clearFaces();
        camhal::unregisterKeloCameraProvider();
        camhal::clearProperties();
    }

    // The process keeps the service pointer between providers until a query
    // fails; a query while no service is registered makes it forget it.
    static void forgetCachedService() {
        // Also drops any fake the test has registered, so a test must register its own after this
        // call.
        camhal::unregisterKeloCameraProvider();
        Algorithm_Preview probe;
        Join::Selection sel;
        sel.mSelStage = 2;
        probe.negotiate(sel);
    }

    // Built on first use, so properties set earlier are visible to the constructor, and
    // provider.reset() makes the next call build a new one. The creation is not synchronised: call
    // this once before starting threads that use it.
    Algorithm_Preview& fb() {
        if (!provider) provider = std::make_unique<Algorithm_Preview>();
        return *provider;
    }

    // Configuration negotiation for `sensor` at `size`.
    Join::Selection configure(MINT32 sensor, MSize size = MSize(1920, 1080), const IMetadata* ctrl = nullptr) {
        Join::Selection sel;
        sel.mSelStage = 0;
        sel.mMaxOutputSize = size;
        sel.mStreamingSize = size;
        sel.mSensorIdList = {static_cast<MUINT32>(sensor)};
        // Hands over a copy, so the selection does not depend on the lifetime of the caller's
        // metadata.
        if (ctrl) sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(*ctrl));
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(fb().negotiate(sel), 0);
        return sel;
    }

    // Sets neither size nor sensor, so a size-dependent answer comes from the preceding
    // configure(): after 3840x2160, UI mode 5 with level 0 gives mP2Run 0, while after 1920x1080
    // it gives 1.
    Join::Selection p2(const IMetadata* ctrl) {
        Join::Selection sel;
        sel.mSelStage = 2;
        if (ctrl) sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(*ctrl));
        EXPECT_EQ(fb().negotiate(sel), 0);
        return sel;
    }

    // A frame with NV21 images filled with `inFill` and `outFill`.
    Frame frame(const IMetadata& app, const IMetadata& hal = halBase().build(), const IMetadata* dyn = nullptr,
                MSize size = MSize(64, 32), MSize outSize = MSize(0, 0)) {
        Frame f;
        f.in = camhal::allocImage(eImgFmt_NV21, size);
        // An outSize of width 0 means the input size, so the default gives equal images.
        f.out = camhal::allocImage(eImgFmt_NV21, outSize.w ? outSize : size);
        // The two fills differ, so an output still holding 0x11 was never written, and one holding
        // 0x40 received the input's value.
        fill(*f.in, 0x40);
        fill(*f.out, 0x11);
        f.inHandle = camhal::bufferHandle(f.in);
        f.outHandle = camhal::bufferHandle(f.out);
        f.app = camhal::metadataHandle(app);
        f.hal = camhal::metadataHandle(hal);
        f.outApp = camhal::metadataHandle();
        f.req = std::make_shared<Join::Request>();
        f.req->mIBufferMain1 = f.inHandle;
        f.req->mOBufferFull = f.outHandle;
        f.req->mIMetadataApp = f.app;
        f.req->mIMetadataHal1 = f.hal;
        if (dyn) {
            f.dyn = camhal::metadataHandle(*dyn);
            f.req->mIMetadataDynamic1 = f.dyn;
        }
        f.req->mOMetadataApp = f.outApp;
        return f;
    }

    static void fill(camhal::HostImageBuffer& img, uint8_t v) {
        for (size_t p = 0; p < img.getPlaneCount(); ++p) std::memset(img.plane(p), v, img.getBufSizeInBytes(p));
    }
    // Plane 0 and 1 bytes equal in both images.
    static bool samePixels(camhal::HostImageBuffer& a, camhal::HostImageBuffer& b) {
        // Lengths come from a, so b needs planes at least as large. Two planes cover NV21: luma,
        // then interleaved chroma.
        for (size_t p = 0; p < 2; ++p)
            if (std::memcmp(a.plane(p), b.plane(p), a.getBufSizeInBytes(p)) != 0) return false;
        return true;
    }
    static bool allBytes(camhal::HostImageBuffer& a, uint8_t v) {
        for (size_t p = 0; p < a.getPlaneCount(); ++p)
            for (size_t i = 0; i < a.getBufSizeInBytes(p); ++i)
                if (a.plane(p)[i] != v) return false;
        return true;
    }

    // Passes the return code on unchecked, so a test can also expect a failure.
    MERROR process(Frame& f) { return fb().process(f.req, nullptr); }

    std::unique_ptr<Algorithm_Preview> provider;
    unsigned long misuseBefore = 0;
};

}  // namespace fbtest
