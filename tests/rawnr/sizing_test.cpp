// How a raw NR burst is sized. Catches a tuning count that wraps in the 8-bit
// frame count (256 as 0, 300 as 44), a count below 1 taken as a burst, a
// missing tuning library or function not keeping the provider out (also in
// low-light mode), the low-light count not capped at 6 or not replacing the
// tuning count, an EV read past the six entries when the low-light mode
// changes between frames, the tuning library called with the wrong arguments
// or an unterminated camera type, and the shading not split into four planes.
#include <camhal_testing/DumpRoot.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "rawnr/RawNrFixture.h"

using namespace NSCam;
using rawnrtest::entryOf;
using rawnrtest::MultiFrame;

namespace {

class RawNrSizingTest : public rawnrtest::RawNrTest {};

struct TuningCase {
    int32_t answer;
    int frames;  // 0: declined
};

TEST_F(RawNrSizingTest, TuningCountsAreCappedAndBelowOneFailThePlan) {
    const TuningCase table[] = {{0, 0}, {-3, 0}, {1, 1}, {6, 6}, {10, 10}, {255, 255}, {256, 255}, {300, 255}};
    makeProvider();
    for (const TuningCase& c : table) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(camhal::scriptTuningCount(c.answer));
        MultiFrame::Selection sel;
        const MERROR r = negotiateFrame(sel, 0, camhal::MetaBuilder().i32(KELO_CONTROL_RAWNR_CAPTURE, 1).build());
        if (c.frames == 0) {
            EXPECT_EQ(r, android::BAD_VALUE);
            EXPECT_TRUE(log.contains("RAWNR get capture param fail."));
        } else {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(sel.mRequestCount, c.frames);
            EXPECT_EQ(rawnr().frameCount(), c.frames);
        }
        log.clear();
    }
}

// A burst of 255 frames runs to its end: one pass over all of them, every
// request completed once, nothing held.
TEST_F(RawNrSizingTest, TheLongestBurstCompletes) {
    kelostandin::setRecordBlocks(false);
    ASSERT_TRUE(camhal::scriptTuningCount(300));
    makeProvider();
    auto d = driver();
    d.imageSize = NSCam::MSize(8, 4);
    ASSERT_EQ(d.negotiate(), 0);
    ASSERT_EQ(d.count(), 255);
    d.run();
    auto shots = kelostandin::calls(kelostandin::Op::ShotStreamProcessV2);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].in2.size(), 255u);
    EXPECT_EQ(d.completed().size(), 255u);
    EXPECT_EQ(d.outstandingBuffers(), 0);
}

// The library's arguments: sensor id, front flag (facing 0), the camera type
// as a terminated text of at most 15 characters, 0, 0, ISO, 20, 0, 0, 0.
TEST_F(RawNrSizingTest, TheTuningLibraryGetsTheExposureAndATerminatedType) {
    const struct {
        MUINT8 facing;
        std::string type;
        std::string seen;
    } table[] = {{1, "wide", "wide"}, {0, "front_camera", "front_camera"},
                 {1, "sixteen_chars_xx", "sixteen_chars_x"}, {1, "a_much_longer_camera_type", "a_much_longer_c"}};
    scriptPlan(1600);
    ASSERT_TRUE(camhal::scriptTuningCount(4));
    for (const auto& c : table) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(camhal::resetTuning());
        ASSERT_TRUE(camhal::scriptTuningCount(4));
        registerSensor(3, c.facing, c.type);
        makeProvider();
        ASSERT_TRUE(rawnr().getCurrentCaptureParam(3, false));
        auto calls = camhal::tuningCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].sensorId, 3);
        EXPECT_EQ(calls[0].front, c.facing == 0 ? 1 : 0);
        EXPECT_EQ(calls[0].typeTerminated, 1);
        EXPECT_STREQ(calls[0].cameraType, c.seen.c_str());
        EXPECT_EQ(std::vector<int32_t>(calls[0].args, calls[0].args + 7),
                  (std::vector<int32_t>{0, 0, 1600, 20, 0, 0, 0}));
        provider.reset();
    }
}

// The statics the plan needs: missing ones fail it with their lines.
TEST_F(RawNrSizingTest, ThePlanNeedsTheFacingAndTheType) {
    ASSERT_TRUE(camhal::scriptTuningCount(4));
    makeProvider();
    camhal::registerStaticMetadata(4, camhal::MetaBuilder().u8(MTK_SENSOR_INFO_FACING, 1).build());
    EXPECT_FALSE(rawnr().getCurrentCaptureParam(4, false));
    EXPECT_TRUE(log.contains("cameraTypeShot !no static info: COM_KELO_CHI_OVERRIDE_CAMERATYPE"));
    camhal::registerStaticMetadata(5, camhal::MetaBuilder().text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, "wide").build());
    EXPECT_FALSE(rawnr().getCurrentCaptureParam(5, false));
    EXPECT_TRUE(log.contains("cameraFace !no static info: MTK_SENSOR_INFO_FACING"));
    EXPECT_FALSE(rawnr().getCurrentCaptureParam(6, false));
    EXPECT_TRUE(log.contains("RAWNR pMetadataProvider.get() == NULL, sensorId: 6"));
    EXPECT_TRUE(camhal::tuningCalls().empty());
    EXPECT_EQ(camhal::liveHal3AObjects(), 0);
    EXPECT_EQ(camhal::liveHalISPObjects(), 0);
}

// Library absent or without its function: the provider is built, says so,
// and stays out of every capture, also in low-light mode.
TEST_F(RawNrSizingTest, WithoutTheTuningFunctionNoBurstIsPlanned) {
    scriptLowLight(3, {0.f, 1.f, -1.f});
    const struct {
        camhal::TuningPresence presence;
        const char* line;
        bool loaded;
    } table[] = {{camhal::TuningPresence::Absent, "load dynamic lib : libkelo.vaf.tunning.so fail dlerror: ", false},
                 {camhal::TuningPresence::WithoutFunction, "dlsym getLowlightMergeNumSAT error ", true}};
    for (const auto& c : table) {
        SCOPED_TRACE(c.line);
        log.clear();
        {
            camhal::TuningPresenceScope scope(c.presence);
            makeProvider();
        }
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_TRUE(log.contains("libkelo.vaf.tunning.so")) << "the loader's own text";
        EXPECT_EQ(rawnr().tuningLoaded(), c.loaded);
        EXPECT_FALSE(rawnr().tuningFunctionFound());
        for (MINT32 lls : {0, 1}) {
            MultiFrame::Selection sel;
            IMetadata control =
                camhal::MetaBuilder().i32(KELO_CONTROL_RAWNR_CAPTURE, 1).i32(KELO_CONTROL_LLS_MODE, lls).build();
            EXPECT_EQ(negotiateFrame(sel, 0, control), android::BAD_VALUE);
        }
        EXPECT_TRUE(log.contains("getLowlightMergeNumSAT is NULL, setCaptureNum failed"));
        EXPECT_TRUE(log.contains("RAWNR get capture param fail."));
        EXPECT_EQ(camhal::liveHal3AObjects(), 0);
        provider.reset();
    }
}

struct LowLightCase {
    MINT32 reply;
    int frames;  // 0: declined
};

// Low-light mode: the 3A's count, at most 6, replaces the tuning count.
TEST_F(RawNrSizingTest, LowLightCountComesFromThe3A) {
    const LowLightCase table[] = {{0, 0}, {3, 3}, {6, 6}, {8, 6}};
    ASSERT_TRUE(camhal::scriptTuningCount(10));
    makeProvider();
    for (const LowLightCase& c : table) {
        SCOPED_TRACE(c.reply);
        camhal::resetHal3A();
        scriptPlan(800);
        scriptLowLight(c.reply, {-1.f, -2.f, -3.f, 1.f, 2.f, 3.f, 4.f, 5.f});
        auto d = driver(1, 1);
        if (c.frames == 0) {
            EXPECT_EQ(d.negotiate(), android::BAD_VALUE);
            continue;
        }
        ASSERT_EQ(d.negotiate(), 0);
        ASSERT_EQ(d.count(), c.frames);
        d.run();
        EXPECT_EQ(d.completed().size(), static_cast<size_t>(c.frames));
        for (auto& r : d.completed()) EXPECT_EQ(r.second, 0);
        EXPECT_EQ(camhal::liveHal3AObjects(), 0);
    }
}

// The low-light mode switched on and off between the frames of one burst:
// each frame follows its own control, no EV is read past the six entries or
// past the burst (frames beyond the count are declined), dumps name them.
TEST_F(RawNrSizingTest, LowLightChangingBetweenFrames) {
    camhal::setProperty("vendor.debug.camera.rawnr.dump", "1");
    char dir[] = "/tmp/rawnr_dump_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    camhal::setDumpRoot(dir);
    ASSERT_TRUE(camhal::scriptTuningCount(10));
    scriptLowLight(9, {-1.f, -2.f, -3.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f});
    makeProvider();
    IMetadata plain = camhal::MetaBuilder().i32(KELO_CONTROL_RAWNR_CAPTURE, 1).i32(KELO_CONTROL_LLS_MODE, 0).build();
    IMetadata lls = camhal::MetaBuilder().i32(KELO_CONTROL_RAWNR_CAPTURE, 1).i32(KELO_CONTROL_LLS_MODE, 1).build();
    const struct {
        bool lowLight;
        MERROR result;
        int count;
        bool comp;
    } frames[] = {{false, 0, 10, false}, {false, 0, 10, false}, {true, 0, 6, true}, {false, 0, 6, false},
                  {true, 0, 6, true},   {true, 0, 6, true},    {true, android::BAD_VALUE, 0, false},
                  {false, android::BAD_VALUE, 0, false}, {true, android::BAD_VALUE, 0, false}};
    for (int i = 0; i < static_cast<int>(sizeof(frames) / sizeof(frames[0])); ++i) {
        SCOPED_TRACE(i);
        MultiFrame::Selection sel;
        EXPECT_EQ(negotiateFrame(sel, i, frames[i].lowLight ? lls : plain, 10), frames[i].result);
        if (frames[i].result != 0) continue;
        EXPECT_EQ(sel.mRequestCount, frames[i].count);
        EXPECT_EQ(sel.mField316, frames[i].lowLight ? 0 : 1);
        MINT32 v = 0;
        EXPECT_EQ(entryOf<MINT32>(sel.mIMetadataApp.getAddtional(), ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, &v),
                  frames[i].comp);
    }
    EXPECT_TRUE(log.contains("RAWNR request(7/6) is past the burst: declined"));
    camhal::setDumpRoot("");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The shading table split into four 13 x 17 planes, channels 0, 1, 2, 3.
TEST_F(RawNrSizingTest, ShadingIsSplitIntoFourPlanes) {
    ASSERT_TRUE(camhal::scriptTuningCount(2));
    makeProvider();
    ASSERT_TRUE(rawnr().getCurrentCaptureParam(0, false));
    const float* s = rawnr().shadingGain();
    for (int k = 0; k < 4; ++k)
        for (int r = 0; r < 13; ++r)
            for (int c = 0; c < 17; ++c)
                ASSERT_FLOAT_EQ(s[k * 221 + r * 17 + c], rawnrtest::shadingValue(68 * r + 34 * (k / 2) + 2 * c + k % 2))
                    << k << " " << r << " " << c;
}

// The stand-in's answer without a script grows with the ISO, respects the
// maximum and the front sensor's cap.
TEST_F(RawNrSizingTest, TheStandinsDefaultIsAFunctionOfIso) {
    const struct {
        MUINT32 iso;
        MUINT8 facing;
        int frames;
    } table[] = {{50, 1, 3}, {100, 1, 3}, {200, 1, 5}, {800, 1, 9}, {3200, 1, 13}, {1u << 30, 1, 20}, {3200, 0, 6}};
    for (const auto& c : table) {
        SCOPED_TRACE(c.iso);
        camhal::resetHal3A();
        scriptPlan(c.iso);
        registerSensor(0, c.facing, "wide");
        makeProvider();
        MultiFrame::Selection sel;
        ASSERT_EQ(negotiateFrame(sel, 0, camhal::MetaBuilder().i32(KELO_CONTROL_RAWNR_CAPTURE, 1).build()), 0);
        EXPECT_EQ(sel.mRequestCount, c.frames);
        provider.reset();
    }
}

}  // namespace
