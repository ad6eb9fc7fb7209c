// A bokeh capture and a capture beauty capture on two HAL threads at once:
// two capture kinds whose node stages only g_shot_process_Lock keeps apart.
// The overlap is made by construction: each bokeh algorithm call waits inside
// the library until the beauty capture is queued at the capture lock, and
// then a moment for a beauty algorithm call that should not come. Catches a
// capture node whose stages run outside that lock (two algorithm calls in
// flight at once), state the two kinds share without it (ThreadSanitizer
// reports the race), and a capture losing its own picture or its completion.
#include <NSCam/metadata/Tags.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "bokeh_fixture.h"
#include "support/CaptureLock.h"

namespace bokehtest {
namespace {

// The library's table with the shot operation counted: how many calls are in
// flight at once, at most.
std::atomic<int> gInFlight{0}, gMostInFlight{0};
const KeloAlgoOps* gRealOps = nullptr;

int countedShot(VImageInfo2List* in, VImageInfo2List* out, int type, CameraAlgoParams* params, int index) {
    const int now = ++gInFlight;
    int most = gMostInFlight;
    while (now > most && !gMostInFlight.compare_exchange_weak(most, now)) {
    }
    const int r = gRealOps->shot_stream_process_v2(in, out, type, params, index);
    --gInFlight;
    return r;
}

std::shared_ptr<Yuv::Request> beautyRequest(const IMetadata& app, uint8_t fill,
                                            std::shared_ptr<camhal::HostImageBuffer>& in) {
    in = camhal::allocImage(eImgFmt_NV21, MSize(64, 48));
    auto out = camhal::allocImage(eImgFmt_NV21, MSize(64, 48));
    support::fillImage(*in, fill);
    support::fillImage(*out, 0x11);
    auto r = std::make_shared<Yuv::Request>();
    r->mIBufferFull = camhal::bufferHandle(in, "beauty input");
    r->mOBufferFull = camhal::bufferHandle(out, "beauty output");
    r->mIMetadataApp = camhal::metadataHandle(app, "beauty app");
    r->mIMetadataHal = camhal::metadataHandle(IMetadata(), "beauty hal");
    r->mIMetadataDynamic = camhal::metadataHandle(IMetadata(), "beauty dynamic");
    r->mOMetadataApp = camhal::metadataHandle(IMetadata(), "beauty out app");
    r->mOMetadataHal = camhal::metadataHandle(IMetadata(), "beauty out hal");
    return r;
}

TEST_F(BokehTest, BokehAndBeautyCapturesAtOnceAreSerialisedByTheCaptureLock) {
    kelostandin::setRecording(false);
    camhal::registerStaticMetadata(0, camhal::MetaBuilder().u8(MTK_SENSOR_INFO_FACING, 1).build());
    auto beauty = camhal::ProviderDriver<Yuv>::fromRegistry("THIRD_PARTY_FB");
    ASSERT_TRUE(beauty);
    camhal::ProviderDriver<Bokeh>& bokehDrv = bokeh();
    keloalgointerfacefuncs* lib = keloalgointerfacefuncs::getInstance();
    gRealOps = lib->ops;
    KeloAlgoOps counted = *gRealOps;
    counted.shot_stream_process_v2 = &countedShot;
    lib->ops = &counted;
    gMostInFlight = 0;

    constexpr int kCaptures = 8;
    std::atomic<int> beautyDone{0}, beautyFailed{0};
    int wrong = 0, overlapped = 0;
    {
        support::LockQueueOverlap overlap("NODE_INSTANCE_ID_RTB_SHOT", "NODE_INSTANCE_ID_SHOT_YUV",
                                          [] { return gMostInFlight > 1; });
        std::thread beautyThread([&] {
            EXPECT_TRUE(overlap.waitForHolderInside());
            const IMetadata app = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).build();
            for (int i = 0; i < kCaptures; ++i) {
                Yuv::Selection sel;
                sel.mSensorId = 0;
                sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(app));
                std::shared_ptr<camhal::HostImageBuffer> in;
                if (beauty.negotiate(sel) != 0 || beauty.process(beautyRequest(app, uint8_t(i), in)) != 0) ++beautyFailed;
                ++beautyDone;
            }
            overlap.otherDone();
        });
        overlap.becomeHolder();
        for (int i = 0; i < kCaptures; ++i) {
            const IMetadata ctrl = bokehApp();
            BokehFrame f = bokehFrame(ctrl, static_cast<uint8_t>(0x20 + i));
            if (capture(f, &ctrl) != 0) ++wrong;
            if (!support::samePixels(*f.out, *f.main)) ++wrong;  // a uniform picture blurs into itself
        }
        beautyThread.join();
        overlapped = overlap.overlapped();
    }
    lib->ops = gRealOps;
    kelostandin::setRecording(true);
    EXPECT_GE(overlapped, 1) << "a bokeh call held until the beauty capture was queued";
    EXPECT_EQ(gMostInFlight.load(), 1) << "capture algorithms ran at the same time";
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(beautyFailed.load(), 0);
    EXPECT_EQ(beautyDone.load(), kCaptures);
    EXPECT_EQ(beauty.callback()->completed().size(), static_cast<size_t>(kCaptures));
    EXPECT_EQ(bokehDrv.callback()->completed().size(), static_cast<size_t>(kCaptures));
}

}  // namespace
}  // namespace bokehtest
