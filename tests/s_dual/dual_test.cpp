// The dual-camera preview provider, by its differences from the preview
// beauty provider.
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstring>
#include <memory>

#include "s_dual/streaming_dual.h"
#include "support/Ledger.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using kelostandin::Op;

constexpr MINT32 kDevice = 5;
// Nine seconds in nanoseconds, which needs 64 bits; the half-second face window before it starts
// at 8500000000.
constexpr MINT64 kTs = 9000000000;

struct Frame {
    std::shared_ptr<camhal::HostImageBuffer> main1, main2, out;
    std::shared_ptr<camhal::TestMetadataHandle> app, hal, hal2, dyn, outApp;
    std::shared_ptr<Join::Request> req;
};

// Drives the provider directly, without a driver: configure negotiates, frame builds a request,
// process runs it, and the results are read from the provider, the library's block and the
// recorded calls. The block and the provider's own fields carry over from one frame to the next
// within a test, and several tests depend on that.
class DualTest : public ::testing::Test {
protected:
    void SetUp() override {
        camhal::clearProperties();
        camhal::clearStaticMetadata();
        camhal::clearFaces();
        kelostandin::reset();
        kelostandin::resetBlocks();
        // This is a process-wide static, so it is set before dual() can create the provider and
        // put back to -1 in TearDown.
        StereoSettingProvider::__logicalDeviceID = kDevice;
        camhal::registerDeviceStaticMetadata(kDevice, camhal::MetaBuilder()
                                                          .rect(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, MRect(0, 0, 1920, 1440))
                                                          .u8(MTK_SENSOR_INFO_FACING, 1)
                                                          .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "dual")
                                                          .build());
    }
    void TearDown() override {
        // Destroyed before the count is read, so a face query still held after the provider is
        // gone fails the test, whichever test it was.
        provider.reset();
        EXPECT_EQ(camhal::faceQueryCounts().held, 0);
        StereoSettingProvider::__logicalDeviceID = -1;
        camhal::clearStaticMetadata();
        camhal::clearFaces();
        camhal::clearProperties();
    }
    S_DUAL_Plugin& dual() {
        // Created on first use, so a call after provider.reset() would silently build a second
        // provider. Read whatever is needed from the old one before resetting it.
        if (!provider) provider = std::make_unique<S_DUAL_Plugin>();
        return *provider;
    }
    Join::Selection configure() {
        Join::Selection sel;
        // Stage 0 is the one that configures; a selection at stage 2 is answered with 0 and left
        // without requirements. The maximum output size given here becomes mConfiguredSize.
        sel.mSelStage = 0;
        sel.mMaxOutputSize = MSize(1920, 1080);
        EXPECT_EQ(dual().negotiate(sel), 0);
        return sel;
    }
    // The values are picked so that a wrong source shows. The crop is 1440 wide in an active array
    // of 1920, a ratio of 1.333, while the zoom tag says 2.0. The blur and beauty levels, 9 and 4,
    // differ from the values a test plants in the block.
    static IMetadata appBase() {
        return camhal::MetaBuilder()
            .f(KELO_CONTROL_ZOOM_RATIO, 2.0f)
            .i32(KELO_CONTROL_CURRENT_UI_MODE, 6)
            .i32(KELO_CONTROL_SINGLE_BLUR_LEVEL, 9)
            .i32(KELO_CONTROL_STEP_BEAUTY, 4)
            .rect(MTK_SCALER_CROP_REGION, MRect(240, 0, 1440, 1080))
            .add<MINT32>(ANDROID_CONTROL_AE_REGIONS, {100, 200, 300, 400, 1})
            .build();
    }
    // stride1 changes the row stride of main1 alone, in bytes; 0 leaves the allocator's default.
    // The slave image is allocated even when withMain2 is false, but then the request has no
    // handle for it.
    Frame frame(const IMetadata& app = appBase(), bool withMain2 = true, size_t stride1 = 0) {
        Frame f;
        f.main1 = camhal::allocImage(eImgFmt_NV21, MSize(64, 32), stride1);
        f.main2 = camhal::allocImage(eImgFmt_NV21, MSize(64, 32));
        f.out = camhal::allocImage(eImgFmt_NV21, MSize(64, 32));
        for (size_t p = 0; p < 2; ++p) {
            // The period of 251 is not a multiple of the row length, so neighbouring rows start
            // with different values. With a stride of 128, row 1 starts at 128; a copy that
            // stepped by 64 would find 64 there. The constant fills below mark slave pixels (0x90)
            // and untouched output (0x11).
            for (size_t i = 0; i < f.main1->getBufSizeInBytes(p); ++i) f.main1->plane(p)[i] = static_cast<uint8_t>(i % 251);
            std::memset(f.main2->plane(p), 0x90, f.main2->getBufSizeInBytes(p));
            std::memset(f.out->plane(p), 0x11, f.out->getBufSizeInBytes(p));
        }
        f.req = std::make_shared<Join::Request>();
        f.req->mIBufferMain1 = camhal::bufferHandle(f.main1);
        if (withMain2) f.req->mIBufferMain2 = camhal::bufferHandle(f.main2);
        f.req->mOBufferFull = camhal::bufferHandle(f.out);
        f.req->mIMetadataApp = f.app = camhal::metadataHandle(app);
        f.req->mIMetadataHal1 = f.hal = camhal::metadataHandle(camhal::MetaBuilder()
                                                                   .rect(MTK_3A_PRV_CROP_REGION, MRect(0, 0, 64, 32))
                                                                   .i64(MTK_P1NODE_FRAME_TIMESTAMP, kTs)
                                                                   .build());
        // The frame number sits in the slave's HAL metadata and the timestamp in the master's, so
        // a test can tell which of the two was read.
        f.req->mIMetadataHal2 = f.hal2 = camhal::metadataHandle(camhal::MetaBuilder().i32(MTK_PIPELINE_FRAME_NUMBER, 3).build());
        f.req->mOMetadataApp = f.outApp = camhal::metadataHandle();
        return f;
    }
    // A live reference to the library's block for this provider's camera: tests plant values
    // through it before process and read the translation from it afterwards.
    CameraAlgoParams& block() { return *keloalgointerfacefuncs::getInstance()->ops->get_algo_params(dual().pipelineCameraId); }

    std::unique_ptr<S_DUAL_Plugin> provider;
};

// Catches a negotiation that configures at another stage, asks for the wrong
// formats, or misses the logical device.
TEST_F(DualTest, NegotiationConfiguresOnceWithOneFormat) {
    Join::Selection p2;
    p2.mSelStage = 2;
    // Success here means "nothing to do", so the return value alone can't show that the provider
    // was configured; the requirement and mCfgRun do.
    EXPECT_EQ(dual().negotiate(p2), 0);
    EXPECT_FALSE(p2.mIBufferMain1.getRequired());
    EXPECT_EQ(p2.mCfgRun, 0);

    Join::Selection sel = configure();
    EXPECT_EQ(dual().mLogicDeviceId, kDevice);
    EXPECT_EQ(sel.mCfgFlag, 1);
    EXPECT_EQ(sel.mCfgRun, 1);
    EXPECT_EQ(sel.mCfgMode, 1);
    EXPECT_EQ(dual().mConfiguredSize, MSize(1920, 1080));
    for (const BufferSelection* b : {&sel.mIBufferMain1, &sel.mIBufferMain2, &sel.mOBufferFull, &sel.mOBufferCropped1}) {
        EXPECT_TRUE(b->getRequired());
        // Comparing whole vectors also rejects an extra format or size, not just a missing one.
        EXPECT_EQ(b->getFormats(), std::vector<MINT>{eImgFmt_NV21});
        EXPECT_EQ(b->getSizes(), std::vector<MINT>{eImgSize_Full});
    }
    EXPECT_TRUE(sel.mIMetadataDynamic1.getRequired());
    EXPECT_FALSE(sel.mOMetadataApp.getRequired()) << "as the preview beauty provider";

    // The same provider is negotiated again, so the new format shows that the property is read at
    // negotiation and not kept from the first one.
    camhal::setProperty("vendor.debug.tpi.s.fb.nv21", "0");
    Join::Selection yv = configure();
    for (const BufferSelection* b : {&yv.mIBufferMain1, &yv.mIBufferMain2, &yv.mOBufferFull, &yv.mOBufferCropped1})
        EXPECT_EQ(b->getFormats(), std::vector<MINT>{eImgFmt_YV12});
}

// Catches a frame processed without its slave image.
TEST_F(DualTest, Main2MissingIsRefused) {
    configure();
    Frame f = frame(appBase(), false);
    // An absent handle is an error to the caller, unlike a handle whose acquire fails, which
    // returns 0 in FailedAcquireProcessesNothing.
    EXPECT_EQ(dual().process(f.req, nullptr), -22);
    EXPECT_EQ(kelostandin::callCount(Op::PreviewStreamProcess), 0u);
}

// Catches a pre-copy of main1 or inputs in the wrong order: the library gets
// master then slave, and the output is only what the library wrote.
TEST_F(DualTest, InputsInOrderWithoutPreCopy) {
    configure();
    // Success is scripted explicitly so that the failure path, which copies main1 to the output,
    // stays out of this test.
    kelostandin::scriptStatus(Op::PreviewStreamProcess, 0);
    Frame f = frame();
    ASSERT_EQ(dual().process(f.req, nullptr), 0);
    auto calls = kelostandin::calls(Op::PreviewStreamProcess);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].in.size(), 2u);
    // Buffers are identified by file descriptor, so swapped inputs are caught whatever their
    // pixels hold.
    EXPECT_EQ(calls[0].in[0].fd[0], f.main1->getFD(0));
    EXPECT_EQ(calls[0].in[1].fd[0], f.main2->getFD(0));
    EXPECT_EQ(calls[0].out[0].fd[0], f.out->getFD(0));
    EXPECT_EQ(calls[0].index, dual().pipelineCameraId);
}

// Catches a failure copy that mixes strides: the output is main1 row by row.
TEST_F(DualTest, FailureCopiesTheMasterAcrossStrides) {
    configure();
    kelostandin::scriptStatus(Op::PreviewStreamProcess, STATE_FAIL);
    Frame f = frame(appBase(), true, 128);
    // A library failure is not passed on: process still returns 0, and the frame is shown as the
    // unprocessed master.
    ASSERT_EQ(dual().process(f.req, nullptr), 0);
    // Each row compares its 64 image bytes and skips the padding of main1: row 1 is read at offset
    // 128 and expected at offset 64 of the output.
    for (size_t row = 0; row < 32; ++row)
        EXPECT_EQ(std::memcmp(f.out->plane(0) + row * 64, f.main1->plane(0) + row * 128, 64), 0) << row;
}

// Catches the zoom formula of the beauty provider, AE regions read past their
// items, and fields the dual preview does not own being written.
TEST_F(DualTest, TranslationDifferences) {
    configure();
    // Planted after negotiation and unlike anything in appBase. If the translation copied the
    // app's levels, 77 would turn into 9 and 66 into 4.
    block().singleBlurPreviewLevel = 77;
    block().stepBeauty = 66;
    block().mVideoBeautyLevel = 55;
    Frame f = frame();
    ASSERT_EQ(dual().process(f.req, nullptr), 0);
    // Active array width over crop width, 1920 / 1440 = 1.333. Taking the app's zoom tag would
    // give 2.0.
    EXPECT_NEAR(dual().platformZoomRatio, 1920.0f / 1440.0f, 1e-5);
    EXPECT_FLOAT_EQ(block().platformZoomRatio, dual().platformZoomRatio);
    // The region items are left, top, right, bottom and weight, so bottom is the fourth item, 400.
    EXPECT_EQ(block().aeRoi[0].left, 100);
    EXPECT_EQ(block().aeRoi[0].bottom, 400);
    EXPECT_EQ(block().currentUiMode, 6);
    EXPECT_EQ(block().singleBlurPreviewLevel, 77);
    EXPECT_EQ(block().stepBeauty, 66);
    EXPECT_EQ(block().mVideoBeautyLevel, 55);
    EXPECT_EQ(block().activeArraySize[0], 1920) << "from the logical device";

    // Three AE items keep the ROI; a zero-width crop keeps the ratio.
    IMetadata app = camhal::MetaBuilder()
                        .rect(MTK_SCALER_CROP_REGION, MRect(0, 0, 0, 1080))
                        .add<MINT32>(ANDROID_CONTROL_AE_REGIONS, {1, 2, 3})
                        .build();
    // The same provider processes this frame, so the earlier values are there to be kept. Three
    // items can't fill a rectangle, so left must stay 100 and not become 1, and a crop width of 0
    // must not reach the division.
    Frame g = frame(app);
    ASSERT_EQ(dual().process(g.req, nullptr), 0);
    EXPECT_EQ(block().aeRoi[0].left, 100);
    EXPECT_NEAR(dual().platformZoomRatio, 1920.0f / 1440.0f, 1e-5);
}

// Catches faces from outside the half second before the frame, and an
// unbalanced window query.
TEST_F(DualTest, FacesFromTheTimeWindow) {
    configure();
    // At 8300000000 these faces are 200 ms older than the window's start at 8500000000, so they
    // must not be reported.
    camhal::publishFaces(0, kTs - 700000000, {{1, 1, 9, 9, 50, 4}});
    Frame f = frame();
    ASSERT_EQ(dual().process(f.req, nullptr), 0);
    EXPECT_EQ(block().faceInfoPreview.faceNum, 0);
    // Published 100 ns before the frame, well inside the window. The third value of a face is its
    // right edge and the last its id, which gives 30 for the first face and 8 for the second.
    camhal::publishFaces(2, kTs - 100, {{10, 20, 30, 40, 50, 7}, {1, 2, 3, 4, 60, 8}});
    Frame g = frame();
    ASSERT_EQ(dual().process(g.req, nullptr), 0);
    EXPECT_EQ(block().faceInfoPreview.faceNum, 2);
    EXPECT_EQ(block().faceInfoPreview.rect[0].right, 30);
    EXPECT_EQ(block().faceIds[1], 8);
    EXPECT_EQ(camhal::faceQueryCounts().lastStart, kTs - 500000000);
}

// Catches the beauty-only results (sensor mode, face pose) on dual frames.
TEST_F(DualTest, OutputTagsWithoutSensorModeAndFacePose) {
    configure();
    Frame f = frame();
    ASSERT_EQ(dual().process(f.req, nullptr), 0);
    IMetadata& out = *f.outApp->meta();
    // The entries must be absent altogether; a zero value would still count as a result.
    EXPECT_TRUE(out.entryFor(KELO_RESULT_SENSOR_MODE).isEmpty());
    EXPECT_TRUE(out.entryFor(KELO_RESULT_FACE_POSE).isEmpty());
    // No faces are published here, yet both entries have their full length, so readers of these
    // tags can rely on the count even without a face.
    EXPECT_EQ(out.entryFor(KELO_RESULT_EYE_DETECT).count(), 9u);
    EXPECT_EQ(out.entryFor(KELO_RESULT_FACE_IDS).count(), 10u);
    EXPECT_FALSE(out.entryFor(KELO_RESULT_SCENE_TYPE).isEmpty());
}

// Catches an uninit that keeps the library's preview instance.
TEST_F(DualTest, UninitReleasesThePreviewInstance) {
    // No configure comes first: the release has to work on a provider that has not been
    // negotiated.
    dual().uninit();
    ASSERT_EQ(kelostandin::callCount(Op::ReleasePreviewInstance), 1u);
    // Has to be read before the reset below, since dual() would create a new provider after it.
    EXPECT_EQ(kelostandin::calls(Op::ReleasePreviewInstance)[0].index, dual().pipelineCameraId);
    provider.reset();
    EXPECT_EQ(kelostandin::callCount(Op::ReleasePreviewInstance), 1u) << "the destructor releases nothing";
}

// Catches a failed acquire used as an image.
TEST_F(DualTest, FailedAcquireProcessesNothing) {
    configure();
    Frame f = frame();
    // The request keeps the handle as its base type; the cast holds because frame builds it with
    // bufferHandle. Main1 and the output can still be acquired, so this is a partial failure.
    std::static_pointer_cast<camhal::TestBufferHandle>(f.req->mIBufferMain2)->setFailAcquire(true);
    EXPECT_EQ(dual().process(f.req, nullptr), 0);
    EXPECT_EQ(kelostandin::callCount(Op::PreviewStreamProcess), 0u);
    // The fill value survives, so the master is not copied either: its first byte is 0.
    EXPECT_EQ(f.out->plane(0)[0], 0x11);
}

}  // namespace

namespace {

// Catches the two lines the dual translation writes as the beauty provider
// does, without its "dualpreview" marker: the UI mode read and the missing
// provider of the logical device.
TEST_F(DualTest, UnmarkedTranslationLines) {
    configure();
    // Created after configure, so the lines searched come from process and not from negotiation.
    camhal::LogCapture log;
    Frame f = frame();
    ASSERT_EQ(dual().process(f.req, nullptr), 0);
    // The two spaces after the bracket matter: a "dualpreview" marker between them would break the
    // match.
    EXPECT_TRUE(log.contains("]  currentUiMode: 6", "StreamingDualProvider"));
    EXPECT_TRUE(log.contains("] dualpreview framenumber =", "StreamingDualProvider")) << "the others keep the marker";

    camhal::clearStaticMetadata();
    // Emptied so that the check below can't be met by a line of the first frame.
    log.clear();
    dual().mdebuglog = true;
    Frame g = frame();
    // Losing the static metadata between frames is logged but doesn't fail the frame.
    ASSERT_EQ(dual().process(g.req, nullptr), 0);
    EXPECT_TRUE(log.contains("] pMetadataProvider.get() == NULL, mLogicDeviceId: 5", "StreamingDualProvider"));
}

}  // namespace

namespace {

// Catches a face container opened under another user than the beauty
// provider's, which the dual preview shares.
TEST_F(DualTest, FaceContainerUserIsThePreviewProviders) {
    configure();
    Frame f = frame();
    ASSERT_EQ(dual().process(f.req, nullptr), 0);
    // Separates a container that was not opened from one opened under the wrong name.
    ASSERT_NE(camhal::lastFaceContainerUser(), nullptr);
    EXPECT_STREQ(camhal::lastFaceContainerUser(), "StreamingProvider");
}

}  // namespace

namespace {

// Catches translation lines named after the helper that wrote them instead
// of the stage they belong to.
TEST_F(DualTest, TranslationLinesNameTheStage) {
    configure();
    camhal::LogCapture log;
    Frame f = frame();
    ASSERT_EQ(dual().process(f.req, nullptr), 0);
    // The bracket must hold the stage's name. The numbers come from the frame: 3 from the slave's
    // HAL metadata, 6 from the UI mode, 5 for the integers in the AE entry rather than its
    // regions, and 2.0 from the zoom tag, which is logged although platformZoomRatio comes from
    // the crop.
    for (const char* line : {"[updateParameters] dualpreview frameNo2 =3", "[updateParameters]  currentUiMode: 6",
                             "[updateParameters] dualpreview android aeregions Paramters Count : 5",
                             "[updateParameters] dualpreview preview zoomRatio: 2.0"})
        EXPECT_TRUE(log.contains(line, "StreamingDualProvider")) << line;
}

}  // namespace
