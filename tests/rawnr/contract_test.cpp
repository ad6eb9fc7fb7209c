// Raw NR contracts a refactor can break without a visible change in the
// merged image: which sensor each frame's AE step, low-light plan and block
// facts come from, values past the obvious ones (an llsmode other than 1, AE
// steps of denominator 1, negative or not usable), how the tuning library is
// loaded and closed, the block refreshed on every frame, the output ordered
// and saved after every frame, and the member's word in the abort lines.
#include <NS3Av3/IHal3A.h>
#include <camhal_testing/DumpRoot.h>
#include <dlfcn.h>
#include <pthread.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "keloalgo/ChiKeloAlgoNode.h"
#include "rawnr/RawNrFixture.h"

using namespace NSCam;
using kelostandin::Op;
using rawnrtest::entryOf;
using rawnrtest::MultiFrame;

namespace {

class RawNrContractTest : public rawnrtest::RawNrTest {
protected:
    // Two sensors whose ids are neither 0 nor a camera index (0, 1): the
    // burst's (5: back, BGGR, "wide", step 1/3) and another one (3: front,
    // GRBG, "tele", the given step).
    static void registerPair(NSCam::MRational otherStep) {
        camhal::clearStaticMetadata();
        camhal::registerStaticMetadata(kBurstSensor, sensorMeta(1, 3, "wide", NSCam::MRational(1, 3)));
        camhal::registerStaticMetadata(kOtherSensor, sensorMeta(0, 1, "tele", otherStep));
    }
    static IMetadata sensorMeta(MUINT8 facing, MUINT8 bayer, const char* type, NSCam::MRational step) {
        return camhal::MetaBuilder()
            .u8(MTK_SENSOR_INFO_FACING, facing)
            .u8(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, bayer)
            .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, type)
            .text(KELO_CAMERA_COMPOSITION, type)
            .rational(MTK_CONTROL_AE_COMPENSATION_STEP, step)
            .build();
    }
    MERROR negotiateOn(MultiFrame::Selection& sel, MINT32 sensor, int index, const IMetadata& control) {
        sel.mSensorId = sensor;
        sel.mRequestIndex = static_cast<MUINT8>(index);
        sel.mRequestCount = 0xEE;
        sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(control));
        return provider->negotiate(sel);
    }
    static constexpr MINT32 kBurstSensor = 5;
    static constexpr MINT32 kOtherSensor = 3;
};

// Catches raw NR's pass run outside its own family mutex or the capture
// lock (a member wired to another family's mutex, or none): both are held
// when the algorithm is called.
TEST_F(RawNrContractTest, TheMergeRunsUnderRawNrsFamilyMutexAndTheCaptureLock) {
    ASSERT_TRUE(camhal::scriptTuningCount(3));
    makeProvider();
    int calls = 0, familyFree = 0, shotFree = 0;
    kelostandin::setArrivalHook(Op::ShotStreamProcessV2, [&] {
        ++calls;
        // Both are of the default kind: a try from the holder fails too.
        if (pthread_mutex_trylock(&rawnrprocesslock) == 0) {
            ++familyFree;
            pthread_mutex_unlock(&rawnrprocesslock);
        }
        if (pthread_mutex_trylock(&g_shot_process_Lock) == 0) {
            ++shotFree;
            pthread_mutex_unlock(&g_shot_process_Lock);
        }
    });
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(familyFree, 0) << "rawnrprocesslock is held around the merge";
    EXPECT_EQ(shotFree, 0) << "the capture lock is held around the merge";
    EXPECT_EQ(d.completed().size(), 3u);
}

struct StepCase {
    MINT32 num, den;  // the other sensor's AE step
    bool sent;        // a compensation is sent on its frames
    MINT32 comp;      // EV -1 in steps
};

// Catches the AE step or the low-light 3A query taken from the burst's
// (negotiated) sensor instead of the frame's selection, a step taken from a
// denominator below 1 (or refused at 1), and a negative or zero step used
// in the division. Frames alternate between the burst's sensor (step 1/3,
// EVs -2) and another one (the row's step, EVs -1).
TEST_F(RawNrContractTest, EachFramesStepAndLowLightPlanComeFromItsSelectionsSensor) {
    const StepCase table[] = {
        {1, 1, true, -1},    // denominator 1
        {1, 2, true, -2},
        {-1, 3, false, 0},   // a negative step: nothing meaningful to send
        {0, 1, false, 0},    // no step
        {1, -3, true, -3},   // denominator below 1: the previous frame's step stays
        {2, 0, true, -3},
    };
    ASSERT_TRUE(camhal::scriptTuningCount(4));
    const IMetadata lls =
        camhal::MetaBuilder().i32(KELO_CONTROL_RAWNR_CAPTURE, 1).i32(KELO_CONTROL_LLS_MODE, 1).build();
    for (const StepCase& c : table) {
        SCOPED_TRACE(testing::Message() << "step " << c.num << "/" << c.den);
        camhal::resetHal3A();
        scriptPlan(800);
        registerPair(NSCam::MRational(c.num, c.den));
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting,
                             camhal::reply::customEV(4, {-2.f, -2.f, -2.f, -2.f}), kBurstSensor);
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting,
                             camhal::reply::customEV(4, {-1.f, -1.f, -1.f, -1.f}), kOtherSensor);
        makeProvider();
        const MINT32 sensors[] = {kBurstSensor, kOtherSensor, kBurstSensor, kOtherSensor};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            MultiFrame::Selection sel;
            ASSERT_EQ(negotiateOn(sel, sensors[i], i, lls), 0);
            EXPECT_EQ(sel.mRequestCount, 4);
            MINT32 comp = 99;
            const bool other = sensors[i] == kOtherSensor;
            const bool has = entryOf<MINT32>(sel.mIMetadataApp.getAddtional(),
                                             ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, &comp);
            EXPECT_EQ(has, other ? c.sent : true);
            if (has) {
                EXPECT_EQ(comp, other ? c.comp : -6);
            }
        }
        std::vector<MINT32> asked;
        for (const auto& call : camhal::hal3ACalls())
            if (call.cmd == NS3Av3::E3ACtrl_GetKELOCustomEVSetting && call.user == "LLSHDR provider")
                asked.push_back(call.sensorId);
        EXPECT_EQ(asked, std::vector<MINT32>(sensors, sensors + 4)) << "the low-light plan of each frame's sensor";
        EXPECT_EQ(camhal::liveHal3AObjects(), 0);
        provider.reset();
    }
}

// Catches the block's sensor facts read from the request's sensor instead of
// the burst's: requests that name another sensor than the one frame 0 was
// negotiated on still get the burst sensor's id, facing (and instance),
// colour filter and texts.
TEST_F(RawNrContractTest, TheBlockFactsComeFromTheBurstsSensorNotTheRequests) {
    registerPair(NSCam::MRational(1, 2));
    ASSERT_TRUE(camhal::scriptTuningCount(3));
    makeProvider();
    auto d = driver();
    d.sensorId = kBurstSensor;
    ASSERT_EQ(d.negotiate(), 0);
    for (int i = 0; i < d.count(); ++i) d.frame(i).request->mSensorId = kOtherSensor;
    d.run();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    const CameraAlgoParams& p = *shot[0].params;
    EXPECT_EQ(p.cameraId, kBurstSensor);
    EXPECT_EQ(p.cameraFacingShot, 1);
    EXPECT_EQ(shot[0].index, 0) << "the back sensor's instance";
    EXPECT_EQ(p.bayerFilter, 3);
    EXPECT_STREQ(std::string(p.cameraTypeShot, 16).c_str(), "wide");
    EXPECT_STREQ(std::string(p.cameraCompositionShot, 65).c_str(), "wide");
    std::vector<MINT32> planned;
    for (const auto& call : camhal::hal3ACalls())
        if (call.user == "RAWNR provider") planned.push_back(call.sensorId);
    ASSERT_FALSE(planned.empty());
    for (MINT32 s : planned) EXPECT_EQ(s, kBurstSensor) << "the plan asks the burst's sensor";
}

struct LowLightModeCase {
    MINT32 llsmode;
    bool lowLight;
};

// Catches a low-light test written as "not 0" (or on the low byte): only an
// llsmode of exactly 1 turns the low-light mode on.
TEST_F(RawNrContractTest, OnlyAnLlsModeOfOneIsLowLight) {
    const LowLightModeCase table[] = {{1, true}, {2, false}, {-1, false}, {257, false}, {0x7fffffff, false}};
    ASSERT_TRUE(camhal::scriptTuningCount(3));
    scriptLowLight(5, {-1.f, -1.f, -1.f, -1.f, -1.f});
    makeProvider();
    for (const LowLightModeCase& c : table) {
        SCOPED_TRACE(c.llsmode);
        const int before = camhal::hal3ACounts("LLSHDR provider").created;
        auto d = driver(1, 0);
        d.appControl = camhal::MetaBuilder()
                           .i32(KELO_CONTROL_RAWNR_CAPTURE, 1)
                           .i32(KELO_CONTROL_LLS_MODE, c.llsmode)
                           .i32(ANDROID_JPEG_ORIENTATION, 90)
                           .build();
        ASSERT_EQ(d.negotiate(), 0);
        EXPECT_EQ(d.count(), c.lowLight ? 5 : 3);
        for (int i = 0; i < d.count(); ++i) {
            SCOPED_TRACE(i);
            const MultiFrame::Selection& sel = d.frame(i).sel;
            MINT32 v = 0;
            EXPECT_EQ(sel.mField316, c.lowLight ? 0 : 1);
            EXPECT_EQ(entryOf<MINT32>(sel.mIMetadataApp.getAddtional(), ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, &v),
                      c.lowLight);
            EXPECT_EQ(entryOf<MINT32>(sel.mIMetadataApp.getAddtional(), MTK_CONTROL_CAPTURE_TUNING_HINT, &v),
                      c.lowLight);
        }
        EXPECT_EQ(camhal::hal3ACounts("LLSHDR provider").created - before, c.lowLight ? d.count() : 0);
        d.run();
        EXPECT_EQ(d.completed().size(), static_cast<size_t>(d.count()));
    }
}

struct TuningCase {
    camhal::TuningPresence presence;
    const char* loaderText;  // what the loader itself says, in the provider's line
    bool loaded;
};

// Catches the tuning library opened with lazy binding, not closed with the
// provider (or closed early, or twice, or when it never loaded), and a
// failure line that does not carry the loader's own text.
TEST_F(RawNrContractTest, TheTuningLibraryIsBoundAtOnceAndClosedWithTheProvider) {
    const TuningCase table[] = {
        {camhal::TuningPresence::Present, nullptr, true},
        {camhal::TuningPresence::WithoutFunction, "undefined symbol: getLowlightMergeNumSAT", true},
        {camhal::TuningPresence::Absent, "cannot open shared object file", false},
    };
    for (const TuningCase& c : table) {
        SCOPED_TRACE(static_cast<int>(c.presence));
        log.clear();
        const long loads = camhal::tuningLoads(), closes = camhal::tuningCloses();
        {
            camhal::TuningPresenceScope scope(c.presence);
            makeProvider();
        }
        EXPECT_EQ(camhal::tuningLoads() - loads, 1);
        EXPECT_EQ(camhal::tuningLastLoadMode() & (RTLD_NOW | RTLD_LAZY), RTLD_NOW) << "immediate binding";
        EXPECT_EQ(rawnr().tuningLoaded(), c.loaded);
        if (c.loaderText) {
            EXPECT_EQ(log.count(c.loaderText, "KeloRAWNRProvider"), 1u) << "the loader's own text";
        }
        // A burst in between: the library stays loaded while the provider lives.
        MultiFrame::Selection sel;
        negotiateFrame(sel, 0, camhal::MetaBuilder().i32(KELO_CONTROL_RAWNR_CAPTURE, 1).build());
        EXPECT_EQ(camhal::tuningCloses() - closes, 0) << "closed before the provider goes";
        provider.reset();
        EXPECT_EQ(camhal::tuningCloses() - closes, c.loaded ? 1 : 0) << "closed once, in the destructor";
    }
}

// Catches the library's block copied on the first frame only (or from the
// wrong instance): what the library's block of the frame's instance holds
// when the last frame is translated is what the algorithm gets, in the
// fields raw NR does not write.
TEST_F(RawNrContractTest, TheBlockIsRefreshedFromTheLibraryOnEveryFrame) {
    ASSERT_TRUE(camhal::scriptTuningCount(3));
    makeProvider();
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    auto* ops = keloalgointerfacefuncs::getInstance()->ops;
    CameraAlgoParams* back = ops->get_algo_params(0);
    CameraAlgoParams* front = ops->get_algo_params(1);
    d.init();
    const MINT32 counts[] = {41, 42, 43};
    for (int i = 0; i < 3; ++i) {
        back->multiFrameCount = counts[i];
        back->supernsExpoInfoForCpu[2] = static_cast<float>(counts[i]) + 0.5f;
        front->multiFrameCount = -counts[i];
        d.process(i);
    }
    d.uninit();
    auto shot = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_EQ(shot[0].params->multiFrameCount, 43);
    EXPECT_FLOAT_EQ(shot[0].params->supernsExpoInfoForCpu[2], 43.5f);
    EXPECT_EQ(d.completed().size(), 3u);
}

// Catches the output stage run on the last frame only: after every frame's
// pass (run or not) the output gets the sensor's colour order and, with
// dumps on, is saved.
TEST_F(RawNrContractTest, EveryFrameOrdersAndSavesTheOutput) {
    char dir[] = "/tmp/rawnr_contract_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    camhal::setDumpRoot(dir);
    camhal::setProperty("vendor.debug.camera.rawnr.dump", "1");
    ASSERT_TRUE(camhal::scriptTuningCount(4));
    makeProvider();
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    const int order = ChiKeloAlgoNode::convertBayerFilter2SensorFormatOrder(3);
    ASSERT_NE(order, -7);
    auto& out = static_cast<camhal::HostImageBuffer&>(*d.frame(0).output->image());
    d.init();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        out.setColorArrange(-7);
        const size_t saved = log.count("RAWNR dump[out] ");
        d.process(i);
        EXPECT_EQ(out.getColorArrange(), order);
        EXPECT_EQ(log.count("RAWNR dump[out] ") - saved, 1u);
        size_t files = 0;
        std::error_code ec;
        for (const auto& f : std::filesystem::recursive_directory_iterator(dir, ec))
            files += f.path().filename().string().find("_rawnr_sensor(0)_Output_0_") != std::string::npos;
        EXPECT_EQ(files, 1u) << "one output file, saved again on each frame";
    }
    d.uninit();
    EXPECT_EQ(log.count("RAWNR process end!"), 4u);
    EXPECT_EQ(kelostandin::callCount(Op::ShotStreamProcessV2), 1u);
    camhal::setDumpRoot("");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Catches the abort lines without raw NR's word: "RAWNR callbackptr is
// null", "RAWNR Desire abort request[%d] is not found", "RAWNR abort()
// cleans all the requests"; "abort() does not clean all the requests" has
// none.
TEST_F(RawNrContractTest, TheAbortLinesCarryTheWord) {
    ASSERT_TRUE(camhal::scriptTuningCount(4));
    makeProvider();
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.abort({40});
    EXPECT_EQ(log.count("[abort] RAWNR callbackptr is null", "KeloRAWNRProvider"), 1u);
    EXPECT_EQ(log.count("[abort] RAWNR Desire abort request[40] is not found", "KeloRAWNRProvider"), 1u);
    EXPECT_EQ(log.count("[abort] RAWNR abort() cleans all the requests", "KeloRAWNRProvider"), 1u);
    d.init();
    d.process(0);
    d.process(1);
    d.abort({41});
    EXPECT_EQ(log.count("[abort] abort() does not clean all the requests", "KeloRAWNRProvider"), 1u);
    d.abort({0, 1});
    EXPECT_EQ(log.count("[abort] RAWNR abort() cleans all the requests", "KeloRAWNRProvider"), 2u);
    EXPECT_EQ(d.aborted().size(), 2u);
    EXPECT_EQ(log.count("[abort] callbackptr"), 0u);
    EXPECT_EQ(log.count("[abort] Desire"), 0u);
    d.uninit();
}

}  // namespace
