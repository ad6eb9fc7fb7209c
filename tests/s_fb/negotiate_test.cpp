// Negotiation of the preview beauty provider: whether it runs per
// configuration and per request, which inputs it accepts, and the maker
// service behind the video beauty level.
#include <NSCam/StereoSettingProvider.h>

#include "preview_fixture.h"

namespace fbtest {
namespace {

// Catches a 4K test that needs both sides instead of either one.
TEST_F(PreviewTest, ConfigurationRunsExceptOnFourKSizes) {
    struct Case {
        MSize size;
        int run;
    } cases[] = {{{1920, 1080}, 1}, {{3840, 1080}, 0}, {{1920, 2160}, 0}, {{3840, 2160}, 0}, {{4000, 3000}, 1}};
    for (const Case& c : cases) {
        Join::Selection sel = configure(kBack, c.size);
        EXPECT_EQ(sel.mCfgRun, c.run) << c.size.w << "x" << c.size.h;
        EXPECT_EQ(sel.mCfgMode, 2);
        EXPECT_EQ(sel.mCfgFlag, 1);
        EXPECT_EQ(fb().mOpenID1, kBack);
        EXPECT_TRUE(sel.mOBufferFull.getRequired());
        EXPECT_TRUE(sel.mIMetadataApp.getRequired());
        EXPECT_TRUE(sel.mIMetadataHal1.getRequired());
        EXPECT_TRUE(sel.mIMetadataDynamic1.getRequired());
        EXPECT_FALSE(sel.mOMetadataApp.getRequired()) << "the HAL supplies the output app metadata";
    }
}

// Catches format flags read with the wrong defaults or in the wrong order,
// and an in-place flag that ignores the display-only switch.
TEST_F(PreviewTest, FormatFlagsFollowTheirProperties) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> props;
        std::vector<MINT> formats;
        bool inplace;
    } cases[] = {
        {{}, {eImgFmt_NV21}, true},
        {{{"vendor.debug.tpi.s.fb.nv12", "1"}, {"vendor.debug.tpi.s.fb.yv12", "1"}},
         {eImgFmt_NV21, eImgFmt_NV12, eImgFmt_YV12},
         true},
        {{{"vendor.debug.tpi.s.fb.nv21", "0"}}, {}, true},
        {{{"vendor.debug.tpi.s.fb.inplace", "0"}}, {eImgFmt_NV21}, false},
        {{{"vendor.debug.tpi.s.fb.inplace", "0"}, {"vendor.debug.tpi.s.fb.disponly", "1"}}, {eImgFmt_NV21}, true},
    };
    for (const Case& c : cases) {
        camhal::clearProperties();
        for (const auto& kv : c.props) camhal::setProperty(kv.first, kv.second);
        Join::Selection sel = configure(kBack);
        EXPECT_EQ(sel.mIBufferMain1.getFormats(), c.formats);
        EXPECT_TRUE(sel.mIBufferMain1.getRequired());
        EXPECT_EQ(static_cast<bool>(sel.mCfgInplace), c.inplace);
        EXPECT_EQ(fb().mInplace, c.inplace);
    }
}

// Catches the specified-size exception applied to the wrong margin modes or
// to the one model that keeps the specified size in mode 7.
TEST_F(PreviewTest, SpecifiedSizeUnlessTheMarginSizesTheInput) {
    struct Case {
        const char* model;
        int marginSwitch, marginMode;
        const char* sizeProp;
        bool specified;
    } cases[] = {
        {nullptr, 0, 1, nullptr, true},      {nullptr, 1, 1, nullptr, false},    {nullptr, 1, 2, nullptr, false},
        {nullptr, 1, 7, nullptr, false},     {nullptr, 1, 3, nullptr, true},     {"QM3501R_ZN", 1, 7, nullptr, true},
        {"QM3501R_ZN", 1, 2, nullptr, false}, {"QM3501R", 1, 7, nullptr, false}, {nullptr, 0, 0, "0", false},
    };
    for (const Case& c : cases) {
        camhal::clearProperties();
        if (c.model) camhal::setProperty("ro.product.model.qzt", c.model);
        if (c.sizeProp) camhal::setProperty("vendor.debug.tpi.s.fb.size", c.sizeProp);
        provider.reset();
        IMetadata ctrl = camhal::MetaBuilder()
                             .i32(KELO_CONTROL_MARGIN_SWITCH, c.marginSwitch)
                             .i32(KELO_CONTROL_MARGIN_MODE, c.marginMode)
                             .build();
        Join::Selection sel = configure(kBack, MSize(1920, 1080), &ctrl);
        SCOPED_TRACE(testing::Message() << (c.model ? c.model : "-") << " switch " << c.marginSwitch << " mode "
                                        << c.marginMode);
        EXPECT_EQ(sel.mIBufferMain1.hasSpecifiedSize(), c.specified);
        if (c.specified) {
            EXPECT_EQ(sel.mIBufferMain1.getSpecifiedSize(), MSize(1920, 1080));
        }
    }
}

// Catches the size property read although the stereo feature mode owns it.
TEST_F(PreviewTest, StereoFeatureModeKeepsTheSizeFlag) {
    camhal::setProperty("vendor.debug.tpi.s.fb.size", "0");
    StereoSettingProvider::setStereoFeatureMode(0x20);
    Join::Selection sel = configure(kBack);
    StereoSettingProvider::setStereoFeatureMode(0);
    EXPECT_FALSE(fb().mUseSize) << "kept its initial value";
    EXPECT_FALSE(sel.mIBufferMain1.hasSpecifiedSize());
    camhal::clearProperties();
    configure(kBack);
    EXPECT_TRUE(fb().mUseSize);
}

// Catches a run decision that mixes up the UI modes, the 4K and high-frame-
// rate cases, or the video beauty level.
TEST_F(PreviewTest, RequestRunDecision) {
    struct Case {
        bool enableProp;
        int uiMode;  // -1: tag absent
        bool fourK;
        int hfps;
        int level;  // -2: no service
        int run;
    } cases[] = {
        {true, 13, false, 0, 0, 1},  {false, 13, false, 0, 0, 0}, {false, 13, false, 0, 1, 1},
        {false, -1, false, 0, 0, 0}, {false, -1, false, 0, 3, 1}, {false, 5, false, 0, 0, 1},
        {false, 5, true, 0, 0, 0},   {false, 5, true, 0, 2, 1},   {false, 5, false, 1, 0, 0},
        {false, 8, false, 0, 0, 0},  {false, 8, false, 0, 1, 1},  {false, 13, false, 0, -2, 0},
        {false, 5, false, 0, -2, 1},
    };
    for (const Case& c : cases) {
        camhal::clearProperties();
        forgetCachedService();
        if (c.enableProp) camhal::setProperty("vendor.debug.tpi.s.fb", "1");
        android::sp<camhal::FakeKeloCameraProvider> svc;
        if (c.level != -2) svc = camhal::registerKeloCameraProvider(c.level);
        provider.reset();
        configure(kBack, c.fourK ? MSize(3840, 2160) : MSize(1920, 1080));
        camhal::MetaBuilder b;
        if (c.uiMode >= 0) b.i32(KELO_CONTROL_CURRENT_UI_MODE, c.uiMode);
        b.i32(MTK_STREAMING_FEATURE_HFPS_MODE, c.hfps);
        IMetadata ctrl = b.build();
        Join::Selection sel = p2(&ctrl);
        SCOPED_TRACE(testing::Message() << "enable " << c.enableProp << " ui " << c.uiMode << " 4K " << c.fourK
                                        << " hfps " << c.hfps << " level " << c.level);
        EXPECT_EQ(sel.mP2Run, c.run);
        EXPECT_EQ(fb().currentUiMode, c.uiMode);
        EXPECT_EQ(fb().mVideoBeautyLevel, c.level);
        if (svc) {
            EXPECT_EQ(svc->lastKey(), 12);
        }
    }
}

// Catches a service pointer that is kept after a failed query (the level
// would never update again) or a failure that overwrites the last level.
TEST_F(PreviewTest, FailedServiceQueryKeepsTheLevelAndLooksUpAgain) {
    auto first = camhal::registerKeloCameraProvider(4);
    IMetadata ctrl = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENT_UI_MODE, 13).build();
    EXPECT_EQ(p2(&ctrl).mP2Run, 1);
    EXPECT_EQ(fb().mVideoBeautyLevel, 4);

    first->setFailing(true);
    EXPECT_EQ(p2(&ctrl).mP2Run, 1) << "the last level stays";
    EXPECT_EQ(fb().mVideoBeautyLevel, 4);

    auto second = camhal::registerKeloCameraProvider(0);
    EXPECT_EQ(p2(&ctrl).mP2Run, 0);
    EXPECT_EQ(fb().mVideoBeautyLevel, 0);
    EXPECT_EQ(second->queries(), 1) << "the next request found the new service";
    int firstQueries = first->queries();
    p2(&ctrl);
    EXPECT_EQ(first->queries(), firstQueries) << "the failed service is no longer asked";
}

// Catches a selection without control metadata treated as anything but
// "mode absent".
TEST_F(PreviewTest, RequestWithoutControlMetadata) {
    camhal::registerKeloCameraProvider(0);
    Join::Selection sel = p2(nullptr);
    EXPECT_EQ(fb().currentUiMode, -1);
    EXPECT_EQ(sel.mP2Run, 0);
    EXPECT_TRUE(sel.mIMetadataApp.getRequired());
}

}  // namespace
}  // namespace fbtest
