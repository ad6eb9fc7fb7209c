// The preview translation: request metadata and static characteristics into
// the library's block. Catches lost sticky values, frame-local values that
// leak into the next frame, out-of-bounds list and text reads, divisions by
// zero and a stale face result.
#include <camhal_testing/LogCapture.h>

#include <cmath>
#include <limits>

#include "preview_fixture.h"

namespace fbtest {
namespace {

class Translation : public PreviewTest {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        configure(kBack);
    }
    // One frame through process(); returns the instance's block.
    CameraAlgoParams& run(const IMetadata& app, const IMetadata& hal = halBase().build(), const IMetadata* dyn = nullptr) {
        Frame f = frame(app, hal, dyn);
        EXPECT_EQ(process(f), 0);
        return *block(fb().pipelineCameraId);
    }
};

// Catches sticky values reset by a frame without the tag, and frame-local
// values kept by one.
TEST_F(Translation, StickyAndFrameLocalValuesAcrossFrames) {
    IMetadata first = camhal::MetaBuilder()
                          .i32(KELO_CONTROL_CURRENTMODE, 0x3)
                          .i32(KELO_CONTROL_PORTRAIT_LIGHT_TYPE, 2)
                          .i32(KELO_CONTROL_HDR_STATE, 4)
                          .i32(ANDROID_JPEG_ORIENTATION, 90)
                          .f(KELO_CONTROL_ZOOM_RATIO, 2.5f)
                          .i32(KELO_CONTROL_EYE_TRACK_ID, 3)
                          .i32(KELO_CONTROL_STYLE_PARAMS, 7)
                          .i32(KELO_CONTROL_STEP_BEAUTY, 9)
                          .i32(KELO_CONTROL_SINGLE_BLUR_LEVEL, 5)
                          .add<MINT32>(KELO_CONTROL_AI_SCENE_TYPE, {6, 1})
                          .i64(KELO_CONTROL_PREVIEW_DETECT, 0x100000000LL)
                          .add<MINT32>(KELO_CONTROL_MAKEUP_PARAMS, {1, 2, 3})
                          .add<MUINT8>(KELO_CONTROL_BODY_PARAMS, {1, 2, 3, 4, 5, 6, 7, 8, 9})
                          .build();
    CameraAlgoParams& b1 = run(first, halBase().i32(MTK_PIPELINE_FRAME_NUMBER, 11).i32(MTK_PIPELINE_REQUEST_ID, 12).build());
    EXPECT_EQ(b1.previewModeType, 3);
    EXPECT_EQ(b1.stylePreviewParams, 7);
    EXPECT_EQ(b1.stepBeauty, 9);
    EXPECT_EQ(b1.singleBlurPreviewLevel, 5);
    EXPECT_EQ(b1.aiSceneType, 6);
    EXPECT_EQ(b1.isMarketScene, 1);
    EXPECT_EQ(b1.previewdetect, 0x100000000ULL);
    EXPECT_EQ(b1.framenumber, 11);
    EXPECT_EQ(b1.requestId, 12);
    EXPECT_EQ(b1.makeupParams[0], 1);
    EXPECT_EQ(b1.makeupParams[3], 0) << "elements beyond the list keep their (initial) value";
    EXPECT_EQ(b1.bodyParams[6], 7) << "seven bytes at most";
    EXPECT_EQ(b1.bodyParams[0], 1);

    CameraAlgoParams& b2 = run(IMetadata(), halBase().build());
    EXPECT_EQ(b2.previewModeType, 0);
    EXPECT_EQ(b2.stylePreviewParams, 0);
    EXPECT_EQ(b2.stepBeauty, 0);
    EXPECT_EQ(b2.singleBlurPreviewLevel, 0);
    EXPECT_EQ(b2.aiSceneType, -1) << "rewritten on every frame with app metadata";
    EXPECT_EQ(b2.isMarketScene, 0);
    EXPECT_EQ(b2.previewdetect, 0u);
    EXPECT_EQ(b2.framenumber, 0);
    EXPECT_EQ(b2.portraitLight, 2);
    EXPECT_EQ(b2.hdrState, 4);
    EXPECT_EQ(b2.orientation, 90);
    EXPECT_FLOAT_EQ(b2.zoomRatioPreview, 2.5f);
    EXPECT_EQ(b2.eyeTrackId, 3);
    EXPECT_EQ(b2.makeupParams[2], 3);
    EXPECT_EQ(b2.bodyParams[4], 5);
}

// Catches the initial translation state.
TEST_F(Translation, FirstFrameWithoutMetadataWritesTheInitialState) {
    Frame f = frame(IMetadata(), halBase().build());
    f.req->mIMetadataApp.reset();
    ASSERT_EQ(process(f), 0);
    const CameraAlgoParams& b = *block(0);
    EXPECT_EQ(b.orientation, 270);
    EXPECT_FLOAT_EQ(b.zoomRatioPreview, 1.0f);
    EXPECT_FLOAT_EQ(b.platformZoomRatio, 1.0f);
    EXPECT_FLOAT_EQ(b.realGain, 30.0f);
    EXPECT_FLOAT_EQ(b.luxIndexPreview, 100.0f);
    EXPECT_FLOAT_EQ(b.previewGainFields[0], 1.0f);
    EXPECT_EQ(b.exposureTimePreviewMs, 33);
    EXPECT_EQ(b.exposureTimeNs, 33000000);
    EXPECT_EQ(b.isoValue, 100);
    EXPECT_EQ(b.awbCct, 4500);
    EXPECT_EQ(b.aiSceneMode, -1);
    EXPECT_EQ(b.aiSceneType, -1);
    EXPECT_EQ(b.eyeTrackId, -1);
    EXPECT_EQ(b.faceIds[0], -1);
    EXPECT_EQ(b.mCameraFacing, 1);
    EXPECT_EQ(b.activeArraySize[0], 4000);
    EXPECT_EQ(b.activeArraySize[1], 3000);
    EXPECT_STREQ(b.cameraType, "wide");
    EXPECT_STREQ(b.cameraComposition, "back_wide_main");
    EXPECT_EQ(b.mVideoBeautyLevel, -2);
    EXPECT_EQ(b.currentUiMode, -1);
}

// Catches "missing tag" and "missing container" treated alike.
TEST_F(Translation, DynamicContainerAbsentVersusPresentWithoutTags) {
    IMetadata dyn = camhal::MetaBuilder()
                        .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 2048)
                        .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 8192)
                        .i32(MTK_3A_FEATURE_AE_LUX_INDEX, 250)
                        .i32(MTK_3A_FEATURE_ADRC_GAIN, 1500)
                        .i64(ANDROID_SENSOR_EXPOSURE_TIME, 33333333)
                        .i32(MTK_SENSOR_SENSITIVITY, 400)
                        .i32(MTK_3A_FEATURE_AWB_CCT, 5200)
                        .u8(MTK_CONTROL_AE_MODE, 3)
                        .u8(MTK_CONTROL_AE_LOCK, 1)
                        .build();
    CameraAlgoParams& b = run(IMetadata(), halBase().build(), &dyn);
    EXPECT_FLOAT_EQ(b.sensorGain, 2.0f);
    EXPECT_FLOAT_EQ(b.ispGain, 2.0f);
    EXPECT_FLOAT_EQ(b.realGain, 4.0f);
    EXPECT_FLOAT_EQ(b.realGain2, 4.0f);
    EXPECT_FLOAT_EQ(b.safeGain, 4.0f);
    EXPECT_FLOAT_EQ(b.luxIndexPreview, 250.0f);
    EXPECT_FLOAT_EQ(b.adrcGainPreview, 1.5f);
    EXPECT_FLOAT_EQ(b.adrcGain2, 1.5f);
    EXPECT_EQ(b.exposureTimePreviewMs, 33);
    EXPECT_EQ(b.exposureTimeNs, 33333333);
    EXPECT_EQ(b.isoValue, 400);
    EXPECT_EQ(b.flashStatus, 1);
    EXPECT_EQ(b.aeLock, 1);
    EXPECT_FLOAT_EQ(b.prevSensorGain, 1.0f) << "the previous frame's, initially 1.0";
    EXPECT_EQ(b.prevExposureTime, 33);

    // No dynamic container: everything dynamic is kept, the flash is off.
    CameraAlgoParams& kept = run(IMetadata(), halBase().build(), nullptr);
    EXPECT_FLOAT_EQ(kept.sensorGain, 2.0f);
    EXPECT_FLOAT_EQ(kept.realGain, 4.0f);
    EXPECT_EQ(kept.isoValue, 400);
    EXPECT_EQ(kept.flashStatus, 0);
    EXPECT_FLOAT_EQ(kept.prevSensorGain, 2.0f);

    // A dynamic container without the gain tags: zero, not kept.
    IMetadata empty = camhal::MetaBuilder().u8(MTK_CONTROL_AF_STATE, 4).build();
    CameraAlgoParams& zero = run(IMetadata(), halBase().build(), &empty);
    EXPECT_FLOAT_EQ(zero.sensorGain, 0.0f);
    EXPECT_FLOAT_EQ(zero.realGain, 0.0f);
    EXPECT_EQ(zero.isoValue, 0);
    EXPECT_EQ(zero.exposureTimeNs, 0);
    EXPECT_EQ(zero.afStatus, 4);
    EXPECT_EQ(zero.aeLock, 1) << "AE lock is sticky";
    EXPECT_EQ(zero.flashStatus, 1) << "from the AE mode as held";
}

// Catches the level override applied for other algorithm types, or lists
// read past their items or past their capacity.
TEST_F(Translation, BeautyParameters) {
    std::vector<MINT32> list22(22), list30(30);
    for (int i = 0; i < 22; ++i) list22[i] = 100 + i;
    for (int i = 0; i < 30; ++i) list30[i] = 100 + i;
    auto withList = [](const std::vector<MINT32>& v, int type, int level, int skin) {
        IMetadata m = camhal::MetaBuilder()
                          .i32(KELO_CONTROL_BEAUTY_ALGO_TYPE, type)
                          .i32(KELO_CONTROL_BEAUTY_LEVEL, level)
                          .i32(KELO_CONTROL_BEAUTY_SKIN_LEVEL, skin)
                          .build();
        IMetadata::IEntry e(KELO_CONTROL_BEAUTY_PARAMS);
        for (MINT32 x : v) e.push_back(x);
        m.update(KELO_CONTROL_BEAUTY_PARAMS, e);
        return m;
    };
    CameraAlgoParams& b = run(withList(list22, 2, 40, 60));
    EXPECT_EQ(b.beautyParams[0], 60);
    EXPECT_EQ(b.beautyParams[1], 40);
    EXPECT_EQ(b.beautyParams[2], 40);
    for (int i = 3; i < 22; ++i) EXPECT_EQ(b.beautyParams[i], 100 + i);
    EXPECT_EQ(b.beautyAlgoType, 2);

    CameraAlgoParams& b1 = run(withList({1, 2, 3, 4, 5}, 1, 40, 60));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b1.beautyParams[i], i + 1);
    for (int i = 5; i < 22; ++i) EXPECT_EQ(b1.beautyParams[i], 100 + i) << "kept from the 22-item list";

    CameraAlgoParams& b2 = run(withList(list30, 1, 0, 0));
    EXPECT_EQ(b2.beautyParams[21], 121) << "22 items at most";
    EXPECT_EQ(b2.beautyDeblacknevus, 0) << "nothing written past the array";
}

// Catches a zoom ratio divided by a zero crop width, and a sensor crop that
// recomputes the ratio from the wrong rectangle.
TEST_F(Translation, CropRegionZoomRatio) {
    struct Case {
        MRect crop;
        bool sensorCrop;
        float ratio;
    } cases[] = {{MRect(240, 0, 1440, 1080), false, 1.3333334f},
                 {MRect(0, 0, 0, 1080), false, 1.3333334f},  // width 0: left as it was
                 {MRect(500, 0, 1000, 1000), true, 2.0f},
                 {MRect(0, 0, 4000, 3000), true, 1.0f},
                 // The application's crop may be anything: no int overflow.
                 {MRect(std::numeric_limits<MINT32>::max(), 0, 1000, 1000), false, 4294968.5f}};
    for (const Case& c : cases) {
        camhal::MetaBuilder hal = halBase();
        if (c.sensorCrop) hal.rect(MTK_P1NODE_SENOSR_CROP_REGION, MRect(0, 0, 17, 19));
        CameraAlgoParams& b = run(camhal::MetaBuilder().rect(MTK_SCALER_CROP_REGION, c.crop).build(), hal.build());
        EXPECT_FLOAT_EQ(b.platformZoomRatio, c.ratio) << c.crop.p.x << "," << c.crop.s.w;
        EXPECT_EQ(b.cropRegion.width, c.crop.s.w);
        EXPECT_EQ(b.cropRegion.x, c.crop.p.x);
        if (c.sensorCrop) {
            EXPECT_EQ(b.p1SensorCrop.height, 19);
        }
    }
}

// Catches a block written although the preview crop is empty.
TEST_F(Translation, EmptyPreviewCropEndsTheTranslation) {
    CameraAlgoParams& b = run(camhal::MetaBuilder().i32(KELO_CONTROL_STEP_BEAUTY, 3).build());
    ASSERT_EQ(b.stepBeauty, 3);
    struct Case {
        bool present;
        MRect crop;
    } cases[] = {{true, MRect(0, 0, 0, 0)}, {true, MRect(0, 0, 1920, 0)}, {false, MRect()}};
    for (const Case& c : cases) {
        camhal::MetaBuilder hal;
        if (c.present) hal.rect(MTK_3A_PRV_CROP_REGION, c.crop);
        CameraAlgoParams& after = run(camhal::MetaBuilder().i32(KELO_CONTROL_STEP_BEAUTY, 8).build(), hal.build());
        EXPECT_EQ(after.stepBeauty, 3) << "the previous frame's values stay";
        EXPECT_EQ(kelostandin::calls(kelostandin::Op::PreviewStreamProcess).back().status, 0)
            << "the frame is still processed";
    }
    // Without any HAL container the translation goes on.
    Frame f = frame(camhal::MetaBuilder().i32(KELO_CONTROL_STEP_BEAUTY, 8).build());
    f.req->mIMetadataHal1.reset();
    ASSERT_EQ(process(f), 0);
    EXPECT_EQ(block(0)->stepBeauty, 8);
}

// Catches an AF ROI read past its items or from the wrong region.
TEST_F(Translation, AfRoiEdgeCases) {
    struct Case {
        std::vector<MINT32> items;  // empty: tag present without items
        bool present;
        __tagKeloRect roi;
    } cases[] = {
        {{9, 2, 1, 2, 3, 4, 1, 5, 6, 7, 8, 1}, true, {5, 6, 7, 8}},
        {{9, 1, 10, 20, 30, 40, 1}, true, {10, 20, 30, 40}},
        {{9, 1, 10, 20, 30, 40}, true, {10, 20, 30, 40}},  // 5n + 1 items suffice
        {{9, 3, 1, 2, 3, 4, 1}, true, {0, 0, 0, 0}},        // count beyond the items
        {{9, 0}, true, {0, 0, 0, 0}},
        {{9, -4, 1, 2, 3, 4, 1}, true, {0, 0, 0, 0}},
        {{9}, true, {0, 0, 0, 0}},
        {{}, false, {0, 0, 0, 0}},
    };
    IMetadata good = camhal::MetaBuilder().add<MINT32>(MTK_3A_FEATURE_AF_ROI, {0, 1, 1, 1, 2, 2, 1}).build();
    for (const Case& c : cases) {
        run(IMetadata(), halBase().build(), &good);
        IMetadata dyn;
        if (c.present) {
            IMetadata::IEntry e(MTK_3A_FEATURE_AF_ROI);
            for (MINT32 v : c.items) e.push_back(v);
            dyn.update(MTK_3A_FEATURE_AF_ROI, e);
        }
        CameraAlgoParams& b = run(IMetadata(), halBase().build(), &dyn);
        EXPECT_EQ(b.afRoi.left, c.roi.left) << c.items.size();
        EXPECT_EQ(b.afRoi.top, c.roi.top);
        EXPECT_EQ(b.afRoi.right, c.roi.right);
        EXPECT_EQ(b.afRoi.bottom, c.roi.bottom);
    }
}

// Catches facing mapped to the wrong instance index, or a missing facing
// that moves the index.
TEST_F(Translation, FacingChoosesTheInstance) {
    struct Case {
        MINT32 sensor;
        int expectIndex, expectFacing;
    } cases[] = {{kFront, 1, 0}, {kBack, 0, 1}, {7, 0, -1}, {kFront, 1, 0}, {8, 1, -1}};
    camhal::registerStaticMetadata(7, camhal::MetaBuilder().rect(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, MRect(0, 0, 10, 10)).build());
    camhal::registerStaticMetadata(8, IMetadata());
    for (const Case& c : cases) {
        configure(c.sensor);
        Frame f = frame(IMetadata());
        ASSERT_EQ(process(f), 0);
        EXPECT_EQ(fb().pipelineCameraId, c.expectIndex) << "sensor " << c.sensor;
        EXPECT_EQ(fb().mCameraFacing, c.expectFacing);
        EXPECT_EQ(kelostandin::calls(kelostandin::Op::PreviewStreamProcess).back().index, c.expectIndex);
        EXPECT_EQ(block(c.expectIndex)->mCameraFacing, c.expectFacing);
    }
    // No static provider at all: the frame still runs on the last index.
    configure(42);
    Frame f = frame(IMetadata());
    EXPECT_EQ(process(f), 0);
}

// Catches texts read past their 16 and 65 bytes, in the block or in logs.
TEST_F(Translation, CameraTextsAreBounded) {
    std::string type(20, 'T'), comp(80, 'C');
    camhal::registerStaticMetadata(
        kBack, camhal::MetaBuilder()
                   .u8(MTK_SENSOR_INFO_FACING, 1)
                   .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, type, false)
                   .text(KELO_CAMERA_COMPOSITION, comp, false)
                   .build());
    camhal::LogCapture cap;
    fb().mdebuglog = true;
    CameraAlgoParams& b = run(IMetadata());
    EXPECT_EQ(std::string(b.cameraType, 16), std::string(16, 'T'));
    EXPECT_EQ(std::string(b.cameraComposition, 65), std::string(65, 'C'));
    EXPECT_EQ(b.cameraCompositionShot[0], 0) << "nothing spilled into the next field";
    EXPECT_TRUE(cap.contains("preview cameraType: " + std::string(16, 'T') + ", count=20"));
    EXPECT_TRUE(cap.contains("preview cameraComposition: " + std::string(65, 'C') + ", count=80"));
}

// Catches a stale or garbage face result when the container has none, and
// a hold-over that is too long, too short, or applied to the back camera.
TEST_F(Translation, FaceHoldOverOnTheFrontCamera) {
    IMetadata beauty = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x1).build();
    for (MINT32 sensor : {kFront, kBack}) {
        provider.reset();
        camhal::clearFaces();
        configure(sensor);
        std::vector<int> counts;
        for (int frameNo = 1; frameNo <= 17; ++frameNo) {
            if (frameNo == 1)
                camhal::publishFaces(sensor, 100, {{10, 20, 109, 69, 90, 5}, {200, 200, 260, 260, 80, 6}});
            else
                camhal::publishFaces(sensor, 100 + frameNo, {});
            CameraAlgoParams& b = run(beauty);
            counts.push_back(b.faceInfoPreview.faceNum);
            if (frameNo == 1) {
                EXPECT_EQ(b.faceIds[0], 5);
                EXPECT_EQ(b.faceIds[1], 6);
                EXPECT_EQ(b.faceInfoPreview.rect[0].right, 109);
            }
            if (sensor == kFront && frameNo == 16) {
                EXPECT_EQ(b.faceInfoPreview.rect[1].left, 200);
            }
        }
        for (int i = 0; i < 17; ++i) {
            int expect = i == 0 ? 2 : (sensor == kFront && i < 16 ? 2 : 0);
            EXPECT_EQ(counts[i], expect) << "sensor " << sensor << " frame " << i + 1;
        }
    }
}

// Catches a query that finds nothing leaving the previous result (or
// garbage) in the record, and counts outside 0..10.
TEST_F(Translation, FaceResultNotFoundOrOutOfRange) {
    camhal::publishFaces(kBack, 1, {{1, 1, 9, 9, 50, 3}});
    EXPECT_EQ(run(IMetadata()).faceInfoPreview.faceNum, 1);
    camhal::clearFaces();
    camhal::LogCapture cap;
    fb().mdebuglog = true;
    EXPECT_EQ(run(camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 1).build()).faceInfoPreview.faceNum, 0)
        << "not found means no faces, also for the back camera with beauty on";
    EXPECT_TRUE(cap.contains("fdChunk FD data is not found"));

    std::vector<camhal::FaceSpec> many;
    for (int i = 0; i < 15; ++i) many.push_back({i, i, i + 10, i + 10, 50, 100 + i});
    camhal::publishFaceCount(kBack, 2, 15, many);
    CameraAlgoParams& b = run(IMetadata());
    EXPECT_EQ(b.faceInfoPreview.faceNum, 10);
    EXPECT_EQ(b.faceIds[9], 109);
    camhal::publishFaceCount(kBack, 3, -3);
    EXPECT_EQ(run(IMetadata()).faceInfoPreview.faceNum, 0);
    EXPECT_EQ(block(0)->faceIds[9], 109) << "ids beyond the frame's faces keep their values";
}

// Catches the multi-camera adjustment picking the wrong role, skipped when
// it should run, dividing by a degenerate rectangle, or reading a slot's
// enable wider than its byte.
TEST_F(Translation, MultiCameraAdjustment) {
    struct Case {
        MINT32 zoomParamA;
        MINT32 current;
        __tagKeloRect rect;
        int role;
        float zoom;
        int activeW;
        MINT32 enableWord = 1;  // written over each slot's enable byte and its padding
    } cases[] = {
        {0, 2, {0, 0, 2048, 1536}, 0, 0.0f, 4000},  // off: nothing changes
        {1, 2, {0, 0, 2048, 1536}, 2, 2.0f, 4096},  // ratios equal: width rule
        {1, 2, {0, 0, 1024, 1024}, 2, 3.0f, 4096},  // narrower crop: height rule
        {1, 2, {0, 0, 1024, 512}, 2, 4.0f, 4096},   // wider crop: width rule
        {1, 2, {10, 10, 10, 500}, 2, 0.0f, 4096},   // zero width: zoom left as it was
        {1, 2, {10, 10, 500, 10}, 2, 0.0f, 4096},   // zero height
        // Corners so far apart that 32-bit differences overflow.
        {1, 2, {std::numeric_limits<MINT32>::min(), 0, std::numeric_limits<MINT32>::max(), 10}, 2,
         4096.0f / 4294967296.0f, 4096},
        {1, 9, {0, 0, 2048, 1536}, 0, 0.0f, 4000},  // no role matches
        // The switch is one byte: 256 leaves it 0 (off), 257 leaves it 1.
        {1, 2, {0, 0, 2048, 1536}, 0, 0.0f, 4000, 256},
        {1, 2, {0, 0, 2048, 1536}, 2, 2.0f, 4096, 257},
    };
    for (const Case& c : cases) {
        provider.reset();
        configure(kBack);
        kelostandin::resetBlocks();
        CameraAlgoParams* blk = block(0);
        blk->zoomParamA = c.zoomParamA;
        blk->satCurrentCameraId = c.current;
        for (int k = 0; k < 4; ++k) {
            blk->satCamParams[k].cameraID = 10 + k;
            std::memcpy(&blk->satCamParams[k], &c.enableWord, sizeof(c.enableWord));
        }
        blk->satCamParams[1].cameraID = 2;
        blk->satCamParams[1].activeWidth = 4096;
        blk->satCamParams[1].activeHeight = 3072;
        blk->captureZoomRects[1] = c.rect;
        CameraAlgoParams& b = run(IMetadata());
        SCOPED_TRACE(testing::Message() << "zoomParamA " << c.zoomParamA << " current " << c.current << " rect "
                                        << int64_t{c.rect.right} - c.rect.left << "x"
                                        << int64_t{c.rect.bottom} - c.rect.top);
        EXPECT_EQ(b.cameraSatRole, c.role);
        EXPECT_FLOAT_EQ(b.mDigitalZoom, c.zoom);
        EXPECT_EQ(b.activeArraySize[0], c.activeW);
        EXPECT_STREQ(b.cameraType, c.zoomParamA ? "SAT" : "wide");
    }

    // Two roles on the current camera: the later one (role 5) wins.
    CameraAlgoParams* blk = block(0);
    blk->zoomParamA = 1;
    blk->satCurrentCameraId = 2;
    blk->satCamParams[3] = blk->satCamParams[1];
    blk->satCamParams[3].activeWidth = 2000;
    blk->satCamParams[3].activeHeight = 1500;
    blk->captureZoomRects[3] = __tagKeloRect{0, 0, 1000, 750};
    CameraAlgoParams& b = run(IMetadata());
    EXPECT_EQ(b.cameraSatRole, 5);
    EXPECT_EQ(b.activeArraySize[0], 2000);
    EXPECT_FLOAT_EQ(b.mDigitalZoom, 2.0f);
}

// Catches sticky dynamic values logged in another format than the HAL's log
// readers expect (the level unsigned, the focus distance as a float).
TEST_F(Translation, DynamicValueLogTexts) {
    IMetadata dyn = camhal::MetaBuilder()
                        .i32(MTK_STEREO_FEATURE_DOF_LEVEL, -1)
                        .f(MTK_LENS_FOCUS_DISTANCE, 0.5f)
                        .u8(MTK_CONTROL_AF_STATE, 2)
                        .u8(MTK_CONTROL_AE_MODE, 3)
                        .build();
    camhal::LogCapture cap;
    fb().mdebuglog = true;
    run(IMetadata(), halBase().build(), &dyn);
    for (const char* text : {"preview refocusLevel:4294967295", "preview focusDistance:0.500000",
                             "preview afStatus:2", "preview aemode:3", "preview flashStatus:1",
                             "Get Meta :MTK_CONTROL_AE_LOCK Error"})
        EXPECT_TRUE(cap.contains(text)) << text;
}

}  // namespace
}  // namespace fbtest
