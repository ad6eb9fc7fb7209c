// The preview write-back: the algorithm's results in the block into the
// output app metadata. Catches rows published under the wrong condition,
// lists of the wrong length, float results converted by the processor's
// whim, and writes into a missing container.
#include <camhal_testing/LogCapture.h>

#include <cmath>
#include <limits>

#include "preview_fixture.h"

namespace fbtest {
namespace {

class WriteBack : public PreviewTest {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        configure(kBack);
        CameraAlgoParams* b = block(0);
        for (int i = 0; i < 10; ++i) b->genders[i] = 20 + i;
        b->portraitState = 3;
        b->bodyDetect = 4;
        b->sceneType = 5;
        b->sceneChanged = 1;
        b->sensorModeResult = 6;
        b->sceneModeAI = 7;
        b->dirtyAIResult = 8;
        b->aiResult = 9;
        b->awbLightSceneAI[0] = 2.9f;
        b->awbLightSceneAI[1] = -1.5f;
        b->awbLightSceneAI[2] = 0.0f;
        b->dualEasyCalibResult = 11;
        for (int i = 0; i < 9; ++i) b->eyedetectResult[i] = 30 + i;
        b->facePose[0] = 0.5f;
        b->facePose[1] = -0.25f;
        b->facePose[2] = 1.0f;
    }
    // One frame through process(); returns the output app metadata.
    IMetadata run(const IMetadata& app) {
        Frame f = frame(app);
        EXPECT_EQ(process(f), 0);
        return *f.outApp->meta();
    }
    static std::vector<MINT32> ints(const IMetadata& m, MUINT32 tag) {
        IMetadata::IEntry e = m.entryFor(tag);
        std::vector<MINT32> v;
        for (size_t i = 0; i < e.count(); ++i) v.push_back(e.itemAt<MINT32>(i));
        return v;
    }
};

TEST_F(WriteBack, ResultTagsFromTheBlock) {
    IMetadata out = run(camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x1).i32(KELO_CONTROL_PORTRAIT_LIGHT_TYPE, 2).build());
    EXPECT_EQ(ints(out, KELO_RESULT_EYE_DETECT), (std::vector<MINT32>{30, 31, 32, 33, 34, 35, 36, 37, 38}));
    EXPECT_EQ(ints(out, KELO_RESULT_FACE_IDS).size(), 10u);
    EXPECT_EQ(ints(out, KELO_RESULT_FACE_IDS)[0], -1) << "the translation's face ids";
    EXPECT_EQ(ints(out, KELO_RESULT_SENSOR_MODE), (std::vector<MINT32>{6}));
    EXPECT_EQ(ints(out, KELO_RESULT_SCENE_TYPE), (std::vector<MINT32>{5}));
    EXPECT_EQ(ints(out, KELO_RESULT_SCENE_CHANGED), (std::vector<MINT32>{1}));
    EXPECT_EQ(ints(out, KELO_RESULT_PORTRAIT_STATE), (std::vector<MINT32>{3}));
    EXPECT_EQ(ints(out, KELO_RESULT_GENDERS).size(), 10u);
    EXPECT_EQ(ints(out, KELO_RESULT_GENDERS)[9], 29);
    EXPECT_EQ(ints(out, KELO_RESULT_AI_SCENE_MODE), (std::vector<MINT32>{7, 8}));
    EXPECT_EQ(ints(out, KELO_RESULT_AWB_LIGHT_SCENE), (std::vector<MINT32>{2, -1, 0}));
    EXPECT_EQ(ints(out, KELO_RESULT_AI_AUX), (std::vector<MINT32>{9}));
    EXPECT_EQ(ints(out, KELO_RESULT_BODY_DETECT), (std::vector<MINT32>{4}));
    IMetadata::IEntry pose = out.entryFor(KELO_RESULT_FACE_POSE);
    ASSERT_EQ(pose.count(), 3u);
    EXPECT_FLOAT_EQ(pose.itemAt<MFLOAT>(1), -0.25f);
    EXPECT_TRUE(out.entryFor(KELO_RESULT_DUAL_EASY_CALIB).isEmpty());
    EXPECT_EQ(fb().cb_sensorMode, 6);
    EXPECT_EQ(fb().mDualEasyCalibResult, 11);
}

// Catches conditional rows tested against the wrong state.
TEST_F(WriteBack, ConditionalRows) {
    struct Case {
        int currentmode, portraitLight;
        bool genders, portrait;
    } cases[] = {{0x1, 0, true, false}, {0x2, 2, false, true}, {0x3, 1, true, true}, {0x0, 0, false, false}};
    for (const Case& c : cases) {
        IMetadata out = run(camhal::MetaBuilder()
                                .i32(KELO_CONTROL_CURRENTMODE, c.currentmode)
                                .i32(KELO_CONTROL_PORTRAIT_LIGHT_TYPE, c.portraitLight)
                                .build());
        SCOPED_TRACE(testing::Message() << "currentmode " << c.currentmode << " light " << c.portraitLight);
        EXPECT_EQ(!out.entryFor(KELO_RESULT_GENDERS).isEmpty(), c.genders);
        EXPECT_EQ(!out.entryFor(KELO_RESULT_BODY_DETECT).isEmpty(), c.genders);
        EXPECT_EQ(!out.entryFor(KELO_RESULT_PORTRAIT_STATE).isEmpty(), c.portrait);
    }
}

// Engineer mode 0x80 is one of the skip bits of process(), so only the node
// stages themselves reach the calibration row; it must follow bit 0x80.
TEST_F(WriteBack, DualCalibrationRowFollowsEngineerBit) {
    for (int engineer : {0x80, 0x7f, 0xff}) {
        Frame f = frame(camhal::MetaBuilder().i32(KELO_CONTROL_ENGINEER_MODE, engineer).build());
        fb().updateParameters(f.req.get(), nullptr);
        fb().updateMetaData(f.req.get(), nullptr);
        IMetadata::IEntry e = f.outApp->meta()->entryFor(KELO_RESULT_DUAL_EASY_CALIB);
        EXPECT_EQ(!e.isEmpty(), (engineer & 0x80) != 0) << std::hex << engineer;
        if (!e.isEmpty()) {
            EXPECT_EQ(e.itemAt<MINT32>(0), 11);
        }
    }
    Frame skipped = frame(camhal::MetaBuilder().i32(KELO_CONTROL_ENGINEER_MODE, 0x80).build());
    EXPECT_EQ(process(skipped), -22);
}

// Catches float results converted by plain casts (undefined for NaN and out
// of range values).
TEST_F(WriteBack, FloatResultsSaturate) {
    struct Case {
        float in;
        MINT32 out;
    } cases[] = {{2.9f, 2},
                 {-1.5f, -1},
                 {0.0f, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 2147483647},
                 {-std::numeric_limits<float>::infinity(), -2147483647 - 1},
                 {3e9f, 2147483647},
                 {-3e9f, -2147483647 - 1}};
    for (const Case& c : cases) {
        block(0)->awbLightSceneAI[0] = c.in;
        IMetadata out = run(IMetadata());
        EXPECT_EQ(ints(out, KELO_RESULT_AWB_LIGHT_SCENE)[0], c.out) << c.in;
    }
}

// Catches writes into a missing container, and provider state that the
// missing container would leave stale.
TEST_F(WriteBack, MissingOutputAppMetadata) {
    for (int variant = 0; variant < 2; ++variant) {
        block(0)->sensorModeResult = 40 + variant;
        Frame f = frame(IMetadata());
        if (variant == 0)
            f.req->mOMetadataApp.reset();
        else
            f.outApp->setFailAcquire(true);
        camhal::LogCapture cap;
        fb().mdebuglog = true;
        EXPECT_EQ(process(f), 0);
        EXPECT_TRUE(cap.contains("error return!(pOMetataApp == NULL)"));
        EXPECT_EQ(fb().cb_sensorMode, 40 + variant) << "provider state is still updated";
        EXPECT_EQ(f.outApp->meta()->count(), 0u);
    }
    camhal::LogCapture cap;
    fb().mdebuglog = true;
    fb().updateMetaData(nullptr, nullptr);
    EXPECT_TRUE(cap.contains("error return!(pRequest == NULL)"));
}

// Catches a kept result entry written through while the HAL still holds the
// previous frame's output (that frame's results would change under it).
TEST_F(WriteBack, EarlierOutputsKeepTheirValues) {
    Frame first = frame(IMetadata());
    ASSERT_EQ(process(first), 0);
    for (int i = 0; i < 9; ++i) block(0)->eyedetectResult[i] = 70 + i;
    block(0)->facePose[0] = 9.0f;
    Frame second = frame(IMetadata());
    ASSERT_EQ(process(second), 0);
    EXPECT_EQ(ints(*first.outApp->meta(), KELO_RESULT_EYE_DETECT)[0], 30);
    EXPECT_EQ(ints(*second.outApp->meta(), KELO_RESULT_EYE_DETECT)[0], 70);
    EXPECT_FLOAT_EQ(first.outApp->meta()->entryFor(KELO_RESULT_FACE_POSE).itemAt<MFLOAT>(0), 0.5f);
    EXPECT_FLOAT_EQ(second.outApp->meta()->entryFor(KELO_RESULT_FACE_POSE).itemAt<MFLOAT>(0), 9.0f);
}

// Catches entries appended instead of replaced.
TEST_F(WriteBack, EntriesReplaceExistingOnes) {
    Frame f = frame(IMetadata());
    f.outApp->meta()->update(KELO_RESULT_EYE_DETECT, camhal::MetaBuilder().i32(KELO_RESULT_EYE_DETECT, 99).build().entryFor(KELO_RESULT_EYE_DETECT));
    ASSERT_EQ(process(f), 0);
    EXPECT_EQ(ints(*f.outApp->meta(), KELO_RESULT_EYE_DETECT).size(), 9u);
}

}  // namespace
}  // namespace fbtest
