#pragma once
// A zoom preview provider on a host with three back sensors in the zoom
// block's role slots (ultra-wide 2 in slot 0, wide 0 in slot 1 with binning
// 2, tele 3 in slot 2), the stereo feature mode of a multi-camera zoom, the
// algorithm stand-in, the 3A, the FOVA containers and the MDP reset, and
// builders for its selections and two-camera requests.
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/MultiCam.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <array>
#include <cctype>
#include <string>
#include <cstring>
#include <memory>

#include "s_sat/kelo_streaming_sat.h"
#include "support/Ledger.h"

namespace sattest {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

constexpr MINT32 kWide = 0, kUltra = 2, kTele = 3;
constexpr MINT64 kTs = 5000000000;  // P1 timestamp of the frames
// The three values must differ: an output full of 0x40 came from main1, one full of 0x90 from
// main2, and 0x11 means nothing was written.
constexpr uint8_t kFill1 = 0x40, kFill2 = 0x90, kFillOut = 0x11;

// A case's text as a test name: letters and digits, the rest as '_'.
inline std::string testName(const char* text) {
    std::string n;
    // Test names allow no spaces or punctuation, so "main1 only" becomes "main1_only". The cast is
    // needed because isalnum is undefined for negative char values.
    for (const char* c = text; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
}

// This is a reference into the library's shared block, not a copy, so writes reach the provider
// and last until resetBlocks().
inline CameraAlgoParams& satBlock() { return *keloalgointerfacefuncs::getInstance()->ops->get_sat_params(); }

inline void setSlot(int k, MINT32 id, MINT32 bin, float basic) {
    SatCamParams& p = satBlock().satCamParams[k];
    p.enable = 1;
    p.cameraID = id;
    p.binValue = bin;
    p.basicZoomRatio = basic;
    p.activeWidth = 4000;
    p.activeHeight = 3000;
}

// Keeps the concrete test handles beside the request so a test can inspect or break them after
// process(). Members for parts left out stay null.
struct Frame {
    std::shared_ptr<camhal::HostImageBuffer> main1, main2, out;
    std::shared_ptr<camhal::TestMetadataHandle> app, hal1, hal2, dyn1, dyn2, outApp, outHal;
    std::shared_ptr<Join::Request> req;
    IMetadata& outAppMeta() { return *outApp->meta(); }
};

// Flags cover inputs only; the output image, app metadata and output containers are made
// regardless. A differing outSize forces a scaling copy.
struct FrameParts {
    bool main1 = true, main2 = true;
    bool hal1 = true, hal2 = true;
    bool dyn1 = true, dyn2 = true;
    MSize size = MSize(64, 32);
    MSize outSize = MSize(64, 32);
};

class SatTest : public ::testing::Test {
protected:
    void SetUp() override {
        camhal::clearProperties();
        camhal::clearFaces();
        camhal::resetHal3A();
        camhal::clearGenericContainers();
        camhal::clearMdpCalls();
        kelostandin::reset();
        kelostandin::resetBlocks();
        StereoSettingProvider::setStereoFeatureMode(0x20);
        StereoSettingProvider::setStereoSensorIndex(kWide, kUltra);
        // The slots come after resetBlocks(), which would otherwise wipe them.
        setSlot(0, kUltra, 1, 0.6f);
        setSlot(1, kWide, 2, 1.0f);
        setSlot(2, kTele, 1, 3.0f);
    }
    void TearDown() override {
        // The provider has to go first, because the two checks below count what its destruction
        // gives back.
        provider.reset();
        EXPECT_EQ(camhal::liveHal3AObjects(), 0) << "every 3A created is destroyed";
        EXPECT_EQ(camhal::faceQueryCounts().held, 0) << "every face window query is unlocked";
        StereoSettingProvider::setStereoFeatureMode(0);
        camhal::clearProperties();
        camhal::clearFaces();
        camhal::resetHal3A();
        kelostandin::reset();
        kelostandin::resetBlocks();
    }

    // Creation is delayed so that properties a test sets beforehand are in place when the
    // constructor runs.
    S_SAT_Plugin& sat() {
        if (!provider) provider = std::make_unique<S_SAT_Plugin>();
        return *provider;
    }

    // The order of ids matters: the first is main1's sensor, the second main2's.
    Join::Selection configure(MINT64 timestamp = 77, std::vector<MUINT32> ids = {kWide, kUltra}) {
        Join::Selection sel;
        sel.mSelStage = 0;
        sel.mMaxOutputSize = MSize(1920, 1080);
        sel.mTimestamp = timestamp;
        sel.mSensorIdList = ids;
        EXPECT_EQ(sat().negotiate(sel), 0);
        return sel;
    }

    // The ISO also shifts the sensor timestamp, so 100 and 400 give kTs + 100 and kTs + 400 and
    // the two cameras stay distinguishable.
    static IMetadata dynFor(MINT64 exposure, MINT32 iso, float focus) {
        return camhal::MetaBuilder()
            .i64(ANDROID_SENSOR_EXPOSURE_TIME, exposure)
            .i32(MTK_SENSOR_SENSITIVITY, iso)
            .u8(MTK_CONTROL_AF_STATE, 2)
            .i64(ANDROID_SENSOR_TIMESTAMP, kTs + iso)
            .f(MTK_LENS_FOCUS_DISTANCE, focus)
            .i32(KELO_MASTER_HINT, 1)
            .build();
    }
    static IMetadata halBase() {
        return camhal::MetaBuilder()
            .rect(MTK_3A_PRV_CROP_REGION, MRect(0, 0, 1920, 1080))
            .i64(MTK_P1NODE_FRAME_TIMESTAMP, kTs)
            .build();
    }
    // The default 1.5 lies between the wide slot's 1.0 and the tele's 3.0, making the wide camera
    // master; 0.8 selects the ultra-wide.
    static IMetadata appBase(float zoom = 1.5f) {
        return camhal::MetaBuilder()
            .f(KELO_CONTROL_ZOOM_RATIO, zoom)
            .rect(MTK_SCALER_CROP_REGION, MRect(100, 50, 1000, 800))
            .build();
    }

    Frame frame(const FrameParts& parts = FrameParts(), const IMetadata& app = appBase(),
                const IMetadata& hal1 = halBase(), const IMetadata& hal2 = halBase()) {
        Frame f;
        f.req = std::make_shared<Join::Request>();
        if (parts.main1) {
            f.main1 = camhal::allocImage(eImgFmt_NV21, parts.size);
            fill(*f.main1, kFill1);
            f.req->mIBufferMain1 = camhal::bufferHandle(f.main1);
        }
        if (parts.main2) {
            f.main2 = camhal::allocImage(eImgFmt_NV21, parts.size);
            fill(*f.main2, kFill2);
            f.req->mIBufferMain2 = camhal::bufferHandle(f.main2);
        }
        f.out = camhal::allocImage(eImgFmt_NV21, parts.outSize);
        fill(*f.out, kFillOut);
        f.req->mOBufferFull = camhal::bufferHandle(f.out);
        f.app = camhal::metadataHandle(app);
        f.req->mIMetadataApp = f.app;
        // The chained assignment stores the concrete handle in the frame and the same object in
        // the request; a cleared flag leaves both null.
        if (parts.hal1) f.req->mIMetadataHal1 = f.hal1 = camhal::metadataHandle(hal1);
        if (parts.hal2) f.req->mIMetadataHal2 = f.hal2 = camhal::metadataHandle(hal2);
        if (parts.dyn1) f.req->mIMetadataDynamic1 = f.dyn1 = camhal::metadataHandle(dynFor(33000000, 100, 0.5f));
        if (parts.dyn2) f.req->mIMetadataDynamic2 = f.dyn2 = camhal::metadataHandle(dynFor(20000000, 400, 2.0f));
        f.req->mOMetadataApp = f.outApp = camhal::metadataHandle();
        f.req->mOMetadataHal = f.outHal = camhal::metadataHandle();
        // Both descriptions are filled even when an image is absent, so only the buffer handles
        // show presence. The region widths 30 and 50 tell which input a crop came from.
        describe(f.req->mIBufferMain1Info, kWide, MSize(4000, 3000), {10.0f, 20.0f, 100.0f, 50.0f},
                 {1.0f, 2.0f, 30.0f, 40.0f});
        describe(f.req->mIBufferMain2Info, kUltra, MSize(3264, 2448), {0.0f, 0.0f, 64.0f, 32.0f},
                 {5.0f, 6.0f, 50.0f, 60.0f});
        return f;
    }

    static void describe(JoinImageInfo_t& info, MINT32 sensor, MSize active, std::array<float, 4> clip,
                         std::array<float, 4> zoom) {
        info.mSensorId = sensor;
        info.mActiveArraySize[0] = active.w;
        info.mActiveArraySize[1] = active.h;
        // Lengths come from the destination fields, so the four floats must cover them.
        std::memcpy(info.mISensorClip, clip.data(), sizeof(info.mISensorClip));
        std::memcpy(info.mIZoomRegion, zoom.data(), sizeof(info.mIZoomRegion));
    }

    MERROR process(Frame& f) { return sat().process(f.req, nullptr); }

    static void fill(camhal::HostImageBuffer& img, uint8_t v) {
        for (size_t p = 0; p < img.getPlaneCount(); ++p) std::memset(img.plane(p), v, img.getBufSizeInBytes(p));
    }
    static bool allBytes(camhal::HostImageBuffer& a, uint8_t v) {
        for (size_t p = 0; p < a.getPlaneCount(); ++p)
            for (size_t i = 0; i < a.getBufSizeInBytes(p); ++i)
                if (a.plane(p)[i] != v) return false;
        return true;
    }
    // An absent tag yields an empty vector, so check the size before indexing.
    static std::vector<MINT32> ints(const IMetadata& m, MUINT32 tag) {
        std::vector<MINT32> v;
        IMetadata::IEntry e = m.entryFor(tag);
        for (size_t i = 0; i < e.count(); ++i) v.push_back(e.itemAt<MINT32>(i));
        return v;
    }

    std::unique_ptr<S_SAT_Plugin> provider;
};

}  // namespace sattest
