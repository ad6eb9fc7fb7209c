// The capture beauty provider's request decision and what it asks of the HAL.
#include <NSCam/FeatureBits.h>
#include <camhal_testing/LogCapture.h>

#include "capture_fixture.h"

namespace cptest {
namespace {

// The table rows below fill this aggregate by position, so the field order is part of the tests:
// {0, 0, 1} sets portraitLight and {0, 0, 0, 0, -100, 1} sets extreme. A field added anywhere but
// at the end silently changes what the rows mean.
struct Controls {
    int currentmode = 0, filterType = 0, portraitLight = 0, distortionBack = 0;
    int aiScene = -100;  // -100: tag absent
    int extreme = 0;
};

// Five tags are written even when their value is 0, so a row can test a zero but not a missing tag
// for them.
IMetadata controls(const Controls& c) {
    camhal::MetaBuilder b;
    b.i32(KELO_CONTROL_CURRENTMODE, c.currentmode)
        .i32(KELO_CONTROL_FILTER_TYPE, c.filterType)
        .i32(KELO_CONTROL_PORTRAIT_LIGHT_TYPE, c.portraitLight)
        .i32(KELO_CONTROL_DISTORTION_FLAG_BACK, c.distortionBack)
        .i32(KELO_CONTROL_EXTREME_MODE, c.extreme);
    // Absent and 0 are different inputs: the row {} sends no scene tag and is declined, while {0,
    // 0, 0, 0, 0} sends scene 0 and is accepted.
    if (c.aiScene != -100) b.i32(KELO_CONTROL_AI_SCENE_TYPE, c.aiScene);
    return b.build();
}

// Catches a condition tested with the wrong mask, sign or model, and a
// condition of one model applied to the other.
TEST_F(CaptureTest, AcceptanceTable) {
    // Rows differ in one respect so that a failure points at one condition. Mode 0x201 is accepted
    // through its low bit, since 0x200 alone is declined; the second model declines 0x201 unless
    // 0x10 or a filter is also set. The model with a trailing X follows the first group's rule, so
    // a prefix match would fail. Distortion accepts -1, whereas filter, light, scene and extreme
    // decline negative values.
    struct Case {
        const char* model;
        Controls c;
        bool accept;
    } cases[] = {
        {"unknown", {}, false},
        {"unknown", {0x10}, true},
        {"unknown", {0x20000}, true},
        {"unknown", {0x20}, false},
        {"unknown", {0, 0, 0, 0, -100, 1}, true},
        {"unknown", {0, 0, 0, 0, -100, -1}, false},
        {"unknown", {0, 0, 0, 0, 0}, true},
        {"unknown", {0, 0, 0, 0, -1}, false},
        {"unknown", {0, 0, 0, 1}, true},
        {"unknown", {0, 0, 0, -1}, true},
        {"unknown", {0, 0, 1}, true},
        {"unknown", {0, 0, -1}, false},
        {"unknown", {0, 1}, true},
        {"unknown", {0, -2}, false},
        {"unknown", {1}, true},
        {"unknown", {0x201}, true},
        {"unknown", {0x200}, false},
        {"QM3507", {1}, true},
        {"QM3507", {0x201}, false},
        {"QM3507", {0x211}, true},
        {"QM3507", {0x201, 1}, true},
        {"QM3507X", {0x201}, true},
    };
    for (const Case& k : cases) {
        // SetUp builds a single provider for the whole table, so the rows pass only if the model
        // is looked up again at each negotiation.
        camhal::setProperty("ro.product.model.qzt", k.model);
        IMetadata ctrl = controls(k.c);
        // std::hex stays in force on a stream, so without std::dec a light of -1 would be reported
        // as ffffffff.
        SCOPED_TRACE(testing::Message() << k.model << " mode 0x" << std::hex << k.c.currentmode << std::dec
                                        << " filter " << k.c.filterType << " light " << k.c.portraitLight
                                        << " distortion " << k.c.distortionBack << " ai " << k.c.aiScene
                                        << " extreme " << k.c.extreme);
        EXPECT_EQ(negotiate(kBack, &ctrl), k.accept ? 0 : -22);
    }
}

// Catches a request without controls or with the switch off being accepted.
TEST_F(CaptureTest, NoControlsOrSwitchOffDeclines) {
    camhal::LogCapture cap;
    EXPECT_EQ(negotiate(kBack, nullptr), -22);
    IMetadata ctrl = controls({0x10});
    fb().mEnable = 0;
    // This asks for the front sensor on purpose: mOpenID1 is 0 at this point, so a stored id would
    // show as 1, while a back request could not reveal it.
    EXPECT_EQ(negotiate(kFront, &ctrl), -22);
    EXPECT_EQ(cap.count("Force off TP FB plugin", "CaptureFBProvider"), 2u);
    EXPECT_EQ(fb().mOpenID1, kBack) << "the switch declines before the sensor id is taken";
    fb().mEnable = 1;
    EXPECT_EQ(negotiate(kFront, &ctrl), 0);
    EXPECT_EQ(fb().mOpenID1, kFront);
}

// Catches selections marked that must stay as the HAL set them, or a
// declined request that still changes the selection.
TEST_F(CaptureTest, AcceptedSelectionMarksWhatItNeeds) {
    IMetadata ctrl = controls({0x10});
    // Built by hand because the fixture's negotiate() starts from an untouched selection and could
    // not carry the two preset states.
    Yuv::Selection sel;
    sel.mSensorId = kBack;
    sel.mIMetadataApp.setControl(std::make_shared<IMetadata>(ctrl));
    sel.mOBufferFull.setRequired(true);          // as the HAL set them
    sel.mIMetadataDynamic2.setRequired(false);
    ASSERT_EQ(driver->negotiate(sel), 0);
    EXPECT_EQ(sel.mIBufferFull.getRequiredState(), eRequired_Yes);
    EXPECT_EQ(sel.mIBufferFull.getFormats(), std::vector<MINT>{17});
    EXPECT_EQ(sel.mIBufferFull.getSizes(), std::vector<MINT>{eImgSize_Full});
    EXPECT_EQ(sel.mOBufferFull.getRequiredState(), eRequired_Yes) << "left as the HAL set it";
    EXPECT_TRUE(sel.mOBufferFull.getFormats().empty());
    EXPECT_EQ(sel.mIBufferClean.getRequiredState(), eRequired_Unset);
    // Runs parallel to want[], so both must change together. The second entry expects No because
    // it was preset to false, and the fifth stays Unset. The failure message counts from 1.
    const MetadataSelection* metas[] = {&sel.mIMetadataDynamic, &sel.mIMetadataDynamic2, &sel.mIMetadataApp,
                                        &sel.mIMetadataHal,     &sel.mIMetadataHal2,     &sel.mOMetadataApp,
                                        &sel.mOMetadataHal};
    const RequiredState want[] = {eRequired_Yes, eRequired_No,    eRequired_Yes, eRequired_Yes,
                                  eRequired_Unset, eRequired_Yes, eRequired_Yes};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(metas[i]->getRequiredState(), want[i]) << "metadata selection " << i + 1;

    Yuv::Selection declined;
    // The helper copies the selection out whatever the result, so declined holds the state after
    // the refusal.
    ASSERT_EQ(negotiate(kBack, nullptr, &declined), -22);
    EXPECT_EQ(declined.mIBufferFull.getRequiredState(), eRequired_Unset);
    EXPECT_EQ(declined.mIMetadataApp.getRequiredState(), eRequired_Unset);
}

// Catches the widened mode printed as 64 bits, or a texts mismatch.
TEST_F(CaptureTest, DecisionLinesPrintTheValuesRead) {
    camhal::LogCapture cap;
    Controls c;
    // Bit 31 makes the value negative as a 32-bit int: 0x80000010 is 2147483664, less 2^32 gives
    // -2147483632. Zero extension to 64 bits would print the positive number instead.
    c.currentmode = static_cast<int>(0x80000010u);
    c.aiScene = 3;
    IMetadata ctrl = controls(c);
    EXPECT_EQ(negotiate(kBack, &ctrl), 0);
    EXPECT_TRUE(cap.contains("TP FB plugin ON currentmode = -2147483632 filterType = 0, portraitlightTypeShot = 0, "
                             "distortionFlag = 0, aiSceneType = 3, isExtremeMode = 0, stepBeauty = 0"));
}

// Catches a step-beauty value lost when a later request does not carry it.
TEST_F(CaptureTest, StepBeautyIsSticky) {
    IMetadata with = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x10).i32(KELO_CONTROL_STEP_BEAUTY, 100).build();
    IMetadata without = controls({0x10});
    negotiate(kBack, &with);
    EXPECT_EQ(fb().stepBeauty, 100);
    negotiate(kBack, &without);
    EXPECT_EQ(fb().stepBeauty, 100);
    // Even a declined negotiation must keep the value, because the release after a capture depends
    // on it still being 100.
    negotiate(kBack, nullptr);
    EXPECT_EQ(fb().stepBeauty, 100);
}

// Catches a property filled per instance or with other values.
TEST_F(CaptureTest, PropertyAndRegistration) {
    const Yuv::Property& p = driver->property();
    EXPECT_STREQ(p.mName, "THIRD_PARTY_FB");
    EXPECT_EQ(p.mFeatures, 0x800000000ull);
    EXPECT_EQ(p.mFeatures, NSCam::TP_FEATURE_FB);
    EXPECT_EQ(p.mField16, 1u);
    EXPECT_EQ(p.mField20, 2);
    EXPECT_EQ(p.mField21, 1);
    EXPECT_EQ(p.mField22, 0);
    EXPECT_EQ(p.mField23, 0);
    auto reg = camhal::ProviderDriver<Yuv>::fromRegistry("THIRD_PARTY_FB");
    ASSERT_TRUE(reg);
    // Compares addresses, since two records with equal contents would pass the field checks above.
    EXPECT_EQ(&reg.property(), &p) << "one record for every instance";
    auto* w = dynamic_cast<Wrapper*>(reg.provider().get());
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->getName(), "KeloCaptureFBProviderImpl");
    Yuv::RecommendedParam rp;
    EXPECT_EQ(reg.provider()->queryRecommendedFrameSetting(rp), -22);
}

}  // namespace
}  // namespace cptest
