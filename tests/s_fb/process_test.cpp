// process() and the frame stage of the preview beauty provider: frames it
// must not touch, the copy discipline around the algorithm, buffers that
// cannot be had, and the release of the algorithm's instance.
#include <NSCam/FeatureBits.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/ProviderDriver.h>

#include <cstring>

#include "preview_fixture.h"

namespace fbtest {
namespace {

using kelostandin::Op;

// Catches skip bits tested with the wrong masks.
TEST_F(PreviewTest, SkipBitsDeclineTheFrameUntouched) {
    struct Case {
        int currentmode, engineer;
        MERROR ret;
    } cases[] = {{0x20, 0, -22}, {0x21, 0, -22}, {0, 0x1, -22}, {0, 0x2, -22}, {0, 0x4, -22},
                 {0, 0x80, -22}, {0x1, 0x8, 0},  {0x10, 0x40, 0}, {0, 0, 0}};
    configure(kBack);
    for (const Case& c : cases) {
        kelostandin::reset();
        Frame f = frame(camhal::MetaBuilder()
                            .i32(KELO_CONTROL_CURRENTMODE, c.currentmode)
                            .i32(KELO_CONTROL_ENGINEER_MODE, c.engineer)
                            .build());
        SCOPED_TRACE(testing::Message() << "currentmode " << c.currentmode << " engineer " << c.engineer);
        EXPECT_EQ(process(f), c.ret);
        EXPECT_EQ(kelostandin::callCount(Op::PreviewStreamProcess), c.ret == 0 ? 1u : 0u);
        if (c.ret != 0) {
            EXPECT_EQ(f.inHandle->acquires(), 0);
            EXPECT_TRUE(allBytes(*f.out, 0x11));
        }
    }
}

// Catches a frame run without one of its buffers.
TEST_F(PreviewTest, MissingBufferHandlesDeclineTheFrame) {
    configure(kBack);
    for (int missing = 0; missing < 2; ++missing) {
        Frame f = frame(IMetadata());
        (missing == 0 ? f.req->mIBufferMain1 : f.req->mOBufferFull).reset();
        EXPECT_EQ(process(f), -22);
    }
    EXPECT_EQ(kelostandin::callCount(Op::PreviewStreamProcess), 0u);
    EXPECT_EQ(fb().process(nullptr, nullptr), -22) << "no request at all";
}

// Catches an output left with what a failed run wrote, or a copy made in
// place.
TEST_F(PreviewTest, CopyDisciplineAroundTheAlgorithm) {
    struct Case {
        bool inplace;
        bool fail;
        const char* expect;  // "copy": output = input; "untouched"; "processed"
    } cases[] = {{false, false, "processed"}, {false, true, "copy"}, {true, true, "untouched"}, {true, false, "processed"}};
    for (const Case& c : cases) {
        camhal::clearProperties();
        camhal::setProperty("vendor.debug.tpi.s.fb.inplace", c.inplace ? "1" : "0");
        provider.reset();
        kelostandin::reset();
        configure(kBack);
        if (c.fail) kelostandin::scriptStatus(Op::PreviewStreamProcess, STATE_FAIL);
        Frame f = frame(IMetadata());
        // A pattern that smoothing changes, so "processed" differs from a copy.
        for (size_t i = 0; i < f.in->getBufSizeInBytes(0); ++i) f.in->plane(0)[i] = (i % 3) ? 0x10 : 0xf0;
        camhal::LogCapture cap;
        SCOPED_TRACE(testing::Message() << "inplace " << c.inplace << " fail " << c.fail);
        EXPECT_EQ(process(f), 0) << "a failed algorithm run still completes the frame";
        EXPECT_EQ(cap.contains("preview_stream_process STATE_FAIL!"), c.fail);
        if (std::strcmp(c.expect, "copy") == 0) {
            EXPECT_TRUE(samePixels(*f.in, *f.out));
        }
        if (std::strcmp(c.expect, "untouched") == 0) {
            EXPECT_TRUE(allBytes(*f.out, 0x11));
        }
        if (std::strcmp(c.expect, "processed") == 0) {
            EXPECT_FALSE(allBytes(*f.out, 0x11));
            EXPECT_FALSE(samePixels(*f.in, *f.out));
        }
        EXPECT_EQ(f.inHandle->lastUsage(), 0x60003);
        EXPECT_EQ(f.inHandle->outstanding(), 0);
        EXPECT_EQ(f.outHandle->outstanding(), 0);
    }
}

// Catches image records built from the wrong planes or descriptor.
TEST_F(PreviewTest, ImageRecordsDescribeTheBuffers) {
    configure(kBack);
    Frame f = frame(IMetadata(), halBase().build(), nullptr, MSize(64, 32));
    ASSERT_EQ(process(f), 0);
    auto calls = kelostandin::calls(Op::PreviewStreamProcess);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].in.size(), 1u);
    ASSERT_EQ(calls[0].out.size(), 1u);
    const VImageInfo& in = calls[0].in[0];
    EXPECT_EQ(in.width, 64);
    EXPECT_EQ(in.height, 32);
    EXPECT_EQ(in.stride, static_cast<int>(f.in->getBufStridesInBytes(0)));
    EXPECT_EQ(in.scanline, static_cast<int>(f.in->getBufScanlines(0)));
    EXPECT_EQ(in.planeSize[0], in.stride * in.scanline);
    EXPECT_EQ(in.planeSize[1], in.planeSize[0] / 2);
    EXPECT_EQ(in.planeSize[2], 0);
    EXPECT_EQ(in.fd[0], f.in->getFD(0));
    EXPECT_EQ(in.fd[1], 0);
    EXPECT_EQ(calls[0].out[0].fd[0], f.out->getFD(0));
    EXPECT_EQ(calls[0].reservedArg, nullptr);
    EXPECT_EQ(calls[0].index, 0) << "back camera instance";
}

// Catches images used although an acquire failed or their geometry differs,
// and a size mismatch reported as a format problem.
TEST_F(PreviewTest, UnusableImagesAreNotProcessed) {
    struct Case {
        bool failIn, failOut;
        MSize outSize;
        int outFormat;
        bool warning;
    } cases[] = {{true, false, {64, 32}, eImgFmt_NV21, false},
                 {false, true, {64, 32}, eImgFmt_NV21, false},
                 {false, false, {32, 32}, eImgFmt_NV21, false},
                 {false, false, {64, 32}, eImgFmt_NV12, true}};
    camhal::setProperty("vendor.debug.tpi.s.fb.inplace", "0");
    configure(kBack);
    for (const Case& c : cases) {
        Frame f = frame(IMetadata(), halBase().build(), nullptr, MSize(64, 32), c.outSize);
        if (c.outFormat != eImgFmt_NV21) {
            f.out = camhal::allocImage(c.outFormat, c.outSize);
            fill(*f.out, 0x11);
            f.outHandle = camhal::bufferHandle(f.out);
            f.req->mOBufferFull = f.outHandle;
        }
        f.inHandle->setFailAcquire(c.failIn);
        f.outHandle->setFailAcquire(c.failOut);
        fb().mdebuglog = true;  // the detailed line must cope with a null image
        camhal::LogCapture cap;
        EXPECT_EQ(process(f), 0);
        EXPECT_EQ(kelostandin::callCount(Op::PreviewStreamProcess), 0u);
        EXPECT_TRUE(allBytes(*f.out, 0x11)) << "nothing is written to the output";
        EXPECT_EQ(cap.contains("fmt not match"), c.warning);
        EXPECT_EQ(f.inHandle->outstanding() + f.outHandle->outstanding(), 0);
    }
}

// Catches a format check that accepts what the flags exclude.
TEST_F(PreviewTest, FormatMatchFollowsTheFlags) {
    struct Case {
        bool nv21, nv12, yv12;
        int format;
        bool match;
    } cases[] = {{false, false, false, 0x1234, true}, {true, false, false, eImgFmt_NV21, true},
                 {true, false, false, eImgFmt_NV12, false}, {false, true, false, eImgFmt_NV12, true},
                 {false, false, true, eImgFmt_YV12, true},  {true, true, false, eImgFmt_YV12, false}};
    for (const Case& c : cases) {
        fb().mUseNV21 = c.nv21;
        fb().mUseNV12 = c.nv12;
        fb().mUseYV12 = c.yv12;
        EXPECT_EQ(fb().matchFormat(c.format), c.match) << std::hex << c.format;
    }
    EXPECT_FALSE(fb().checkConfig(nullptr, nullptr));
}

// Catches a configuration without its main input read anyway.
TEST_F(PreviewTest, ConfigWithoutMainInputIsReported) {
    camhal::LogCapture cap;
    Join::ConfigParam param;
    fb().config(param);
    EXPECT_TRUE(cap.contains("no mIBufferMain1"));
    param.mHasMain1 = true;
    param.mIBufferMain1Info = ImageInfo{eImgFmt_NV21, MSize(1920, 1080), 1920};
    cap.clear();
    fb().config(param);
    EXPECT_TRUE(cap.contains("mIBufferMain1 fmt=0x11 size=1920x1080 stride=1920"));
}

// Catches an instance of the algorithm that outlives the provider.
TEST_F(PreviewTest, UninitAndDestructionReleaseThePreviewInstance) {
    configure(kFront);
    Frame f = frame(IMetadata());
    ASSERT_EQ(process(f), 0);
    EXPECT_EQ(fb().pipelineCameraId, 1);
    fb().uninit();
    provider.reset();
    auto calls = kelostandin::calls(Op::ReleasePreviewInstance);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].index, 1);
    EXPECT_EQ(calls[1].index, 1);
}

// Catches detailed logging that stays on after the first frame, or that the
// debug property cannot keep on.
TEST_F(PreviewTest, OnlyTheFirstFrameIsDetailedUnlessDebugging) {
    for (bool debug : {false, true}) {
        camhal::clearProperties();
        if (debug) camhal::setProperty("vendor.debug.tpi.s.fb.needdebug", "1");
        provider.reset();
        configure(kBack);
        camhal::LogCapture cap;
        for (int i = 0; i < 3; ++i) {
            Frame f = frame(IMetadata());
            process(f);
        }
        EXPECT_EQ(cap.count("process Algorithm_Preview plugin[in]"), debug ? 3u : 1u);
        EXPECT_EQ(fb().mdebuglog, debug);
    }
}

// Catches a registration under the wrong name, kind or feature.
TEST_F(PreviewTest, RegisteredAsTheFirstJoinProvider) {
    auto drv = camhal::ProviderDriver<Join>::fromRegistry("THIRD_PARTY_PREVIEW");
    ASSERT_TRUE(drv);
    EXPECT_EQ(drv.property().mFeatures, NSCam::TP_FEATURE_FB);
    ASSERT_FALSE(PluginRegistry<Join>::getProviders().empty());
    auto first = PluginRegistry<Join>::getProviders().front()();
    EXPECT_STREQ(first->property().mName, "THIRD_PARTY_PREVIEW");
    auto* wrapper = dynamic_cast<Interceptor<Join, Algorithm_Preview>*>(drv.provider().get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_STREQ(wrapper->getName(), "Algorithm_Preview");
    EXPECT_EQ(wrapper->impl().m_nodeInstanceId, 100);
}

}  // namespace
}  // namespace fbtest
