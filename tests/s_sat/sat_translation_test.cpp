// The zoom preview's per-camera translation into the multi-camera block.
#include <limits>

#include "sat_fixture.h"

namespace sattest {
namespace {

using camhal::CtrlCall;

SatCameraInput& rec(int i) { return satBlock().satCameraInputs[i]; }

void expectRect(const __tagKeloRect& got, const __tagKeloRect& want, const char* what) {
    EXPECT_EQ(got.left, want.left) << what;
    EXPECT_EQ(got.top, want.top) << what;
    EXPECT_EQ(got.right, want.right) << what;
    EXPECT_EQ(got.bottom, want.bottom) << what;
}

// Catches records filled from the wrong camera's metadata, values that do not
// persist as the block does, and stale records left valid.
TEST_F(SatTest, PerCameraRecordsOverFrames) {
    configure();
    camhal::script3ACtrl(0x288, [](const CtrlCall& c) {
        *reinterpret_cast<MINT32*>(c.arg1) = c.sensorId == kWide ? 1 : 7;
        return 0;
    });
    rec(2).isValid = 1;
    rec(3).isValid = 1;
    Frame f1 = frame();
    ASSERT_EQ(process(f1), 0);
    EXPECT_EQ(rec(0).isValid, 1);
    EXPECT_EQ(rec(0).cameraId, kWide);
    EXPECT_EQ(rec(0).masterCameraId, kWide);
    EXPECT_EQ(rec(1).cameraId, kUltra);
    EXPECT_EQ(rec(0).exposureTime, 33000000);
    EXPECT_EQ(rec(1).exposureTime, 20000000);
    EXPECT_EQ(rec(0).isoSensitivity, 100);
    EXPECT_EQ(rec(1).isoSensitivity, 400);
    EXPECT_EQ(rec(0).focusDistCm, 200) << "100 / 0.5";
    EXPECT_EQ(rec(1).focusDistCm, 50);
    EXPECT_EQ(rec(0).afState, 2);
    EXPECT_EQ(rec(0).sensorTimestamp, kTs + 100);
    EXPECT_FLOAT_EQ(rec(0).zoomRatio, 1.5f);
    EXPECT_EQ(rec(0).aeSettle, 1);
    EXPECT_EQ(rec(1).aeSettle, 7);
    EXPECT_EQ(rec(0).userCropRegion.left, 100);
    EXPECT_EQ(rec(0).userCropRegion.right, 1099);
    EXPECT_EQ(rec(0).userCropRegion.bottom, 849);
    EXPECT_EQ(rec(1).activeArraySize.width, 3264);
    EXPECT_EQ(rec(2).isValid, 0) << "a record past this frame's cameras";
    EXPECT_EQ(rec(3).isValid, 0);
    EXPECT_EQ(satBlock().satFrameFlag, 0);

    // Frame 2: main1's dynamic metadata lacks exposure and ISO, and holds a
    // focus distance of 0; the app has no crop and no zoom.
    Frame f2 = frame(FrameParts(), IMetadata());
    f2.dyn1->meta()->clear();
    f2.dyn1->meta()->update(MTK_LENS_FOCUS_DISTANCE,
                            camhal::MetaBuilder().f(MTK_LENS_FOCUS_DISTANCE, 0.0f).build().entryFor(MTK_LENS_FOCUS_DISTANCE));
    ASSERT_EQ(process(f2), 0);
    EXPECT_EQ(rec(0).exposureTime, 33000000) << "an absent exposure keeps the block's value";
    EXPECT_EQ(rec(0).isoSensitivity, 100);
    EXPECT_EQ(rec(0).focusDistCm, 2147483647);
    EXPECT_EQ(rec(0).afState, 0) << "an absent AF state is 0";
    EXPECT_FLOAT_EQ(rec(0).zoomRatio, 1.5f) << "an absent zoom keeps the block's value";
    EXPECT_EQ(rec(0).userCropRegion.left, 0);
    EXPECT_EQ(rec(0).userCropRegion.right, -1);
    EXPECT_EQ(rec(0).userCropRegion.bottom, -1);
}

struct BinCase {
    const char* name;
    int slots;           // role slots in use: 2 or 3
    MINT32 sensor;       // main1's sensor
    bool zeroSlot1;      // slot 1 left all zero (unused)
    __tagKeloRect want;  // from the clip (10, 20, 100, 50)
    MINT32 enableWord = 1;  // written over slot 1's enable byte and its padding
};

class SatBinningTest : public SatTest, public ::testing::WithParamInterface<BinCase> {};

// Catches a binning lookup in the wrong slot order, an unused all-zero slot
// matching sensor id 0, or the slot's enable read wider than its byte.
TEST_P(SatBinningTest, SensorCropScaledByTheCamerasBinning) {
    const BinCase& c = GetParam();
    if (c.slots == 2) std::memset(&satBlock().satCamParams[2], 0, sizeof(SatCamParams));
    if (c.zeroSlot1) std::memset(&satBlock().satCamParams[1], 0, sizeof(SatCamParams));
    std::memcpy(&satBlock().satCamParams[1], &c.enableWord, sizeof(c.enableWord));
    configure();
    Frame f = frame();
    f.req->mIBufferMain1Info.mSensorId = c.sensor;
    ASSERT_EQ(process(f), 0);
    expectRect(rec(0).sensorIFEAppliedCrop, c.want, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Binning, SatBinningTest,
    ::testing::Values(BinCase{"three sensors, wide binned 2", 3, kWide, false, {20, 40, 218, 138}},
                      BinCase{"two sensors, wide binned 2", 2, kWide, false, {20, 40, 218, 138}},
                      BinCase{"tele binned 1", 3, kTele, false, {10, 20, 109, 69}},
                      BinCase{"unused zero slot never matches sensor 0", 2, kWide, true, {10, 20, 109, 69}},
                      BinCase{"unknown sensor", 3, 9, false, {10, 20, 109, 69}},
                      // The switch is one byte: 256 leaves it 0, the slot is off.
                      BinCase{"enable 256 cut to a byte is off", 3, kWide, false, {10, 20, 109, 69}, 256},
                      BinCase{"enable 257 cut to a byte is on", 3, kWide, false, {20, 40, 218, 138}, 257}),
    [](const ::testing::TestParamInfo<BinCase>& i) { return testName(i.param.name); });

// Catches an AF state read or stored as a signed byte (200 would become -56)
// or taken from the other camera.
TEST_F(SatTest, AfStateKeepsItsUnsignedByteValue) {
    configure();
    for (MUINT8 state : {MUINT8{0}, MUINT8{2}, MUINT8{127}, MUINT8{128}, MUINT8{200}, MUINT8{255}}) {
        Frame f = frame();
        f.dyn1->meta()->update(MTK_CONTROL_AF_STATE,
                               camhal::MetaBuilder().u8(MTK_CONTROL_AF_STATE, state).build().entryFor(MTK_CONTROL_AF_STATE));
        ASSERT_EQ(process(f), 0);
        EXPECT_EQ(rec(0).afState, state);
        EXPECT_EQ(rec(1).afState, 2) << "main2's own state";
    }
}

struct RoiCase {
    const char* name;
    std::vector<MINT32> items;
    __tagKeloRect want;
};

class SatRoiTest : public SatTest, public ::testing::WithParamInterface<RoiCase> {};

// Catches an AF ROI read before or past the entry's items.
TEST_P(SatRoiTest, AfRoiIsTheLastRegionWhenTheItemsHoldIt) {
    const RoiCase& c = GetParam();
    configure();
    rec(0).afFocusROI = __tagKeloRect{-7, -7, -7, -7};
    Frame f = frame();
    IMetadata::IEntry e(MTK_3A_FEATURE_AF_ROI);
    for (MINT32 v : c.items) e.push_back(v);
    f.dyn1->meta()->update(MTK_3A_FEATURE_AF_ROI, e);
    ASSERT_EQ(process(f), 0);
    expectRect(rec(0).afFocusROI, c.want, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    AfRoi, SatRoiTest,
    ::testing::Values(RoiCase{"two regions", {0, 2, 1, 2, 3, 4, 9, 11, 12, 13, 14, 9}, {11, 12, 13, 14}},
                      RoiCase{"one region", {0, 1, 5, 6, 7, 8, 1}, {5, 6, 7, 8}},
                      RoiCase{"no region declared", {0, 0, 5, 6, 7, 8}, {-7, -7, -7, -7}},
                      RoiCase{"count beyond the items", {0, 3, 1, 2, 3, 4, 1}, {-7, -7, -7, -7}},
                      RoiCase{"negative count", {0, -1, 1, 2, 3, 4, 1}, {-7, -7, -7, -7}}),
    [](const ::testing::TestParamInfo<RoiCase>& i) { return testName(i.param.name); });

// Catches faces written to the wrong camera, more than ten faces, or faces
// kept in a record after the owner moved to the other camera.
TEST_F(SatTest, FacesFollowTheirOwnerCamera) {
    configure();
    std::vector<camhal::FaceSpec> faces;
    for (int i = 0; i < 12; ++i) faces.push_back({i, i, i + 10, i + 10, 90, i});
    camhal::publishFaces(kUltra, kTs - 1000, faces);
    Frame f1 = frame();
    ASSERT_EQ(process(f1), 0);
    EXPECT_EQ(rec(1).fdMetadata.faceNum, 10);
    EXPECT_EQ(rec(1).fdMetadata.rect[9].right, 19);
    EXPECT_EQ(rec(0).fdMetadata.faceNum, 0);

    camhal::publishFaces(kWide, kTs - 10, {{1, 2, 3, 4, 80, 1}});
    Frame f2 = frame();
    ASSERT_EQ(process(f2), 0);
    EXPECT_EQ(rec(0).fdMetadata.faceNum, 1);
    EXPECT_EQ(rec(0).fdMetadata.rect[0].bottom, 4);
    EXPECT_EQ(rec(1).fdMetadata.faceNum, 0) << "the previous owner's record holds no stale faces";

    // Results older than half a second before the frame do not count.
    camhal::clearFaces();
    camhal::publishFaces(kWide, kTs - 600000000, {{1, 2, 3, 4, 80, 1}});
    Frame f3 = frame();
    ASSERT_EQ(process(f3), 0);
    EXPECT_EQ(rec(0).fdMetadata.faceNum, 0);
    EXPECT_EQ(camhal::faceQueryCounts().lastStart, kTs - 500000000);
    EXPECT_EQ(camhal::faceQueryCounts().lastEnd, kTs);
}

// Catches a face window start computed by a plain subtraction: a P1
// timestamp near the int64 range's end overflowed, and the window then began
// after it and found nothing.
TEST_F(SatTest, FaceWindowAtTheTimestampRangesEnd) {
    configure();
    const MINT64 t = std::numeric_limits<MINT64>::min() + 7;
    camhal::publishFaces(kWide, std::numeric_limits<MINT64>::min(), {{1, 2, 3, 4, 80, 1}});
    IMetadata hal = halBase();
    IMetadata::IEntry ts(MTK_P1NODE_FRAME_TIMESTAMP);
    ts.push_back(t, Type2Type<MINT64>());
    hal.update(MTK_P1NODE_FRAME_TIMESTAMP, ts);
    Frame f = frame(FrameParts(), appBase(), hal, hal);
    ASSERT_EQ(process(f), 0);
    EXPECT_EQ(camhal::faceQueryCounts().lastStart, std::numeric_limits<MINT64>::min());
    EXPECT_EQ(camhal::faceQueryCounts().lastEnd, t);
    EXPECT_EQ(rec(0).fdMetadata.faceNum, 1);
}

// Catches a 3A left alive, created under another name, or a failing creation
// that still overwrites the camera's identity and settle state.
TEST_F(SatTest, AeSettleQueryPerCameraWithFailingCreation) {
    configure();
    camhal::script3ACtrl(0x288, [](const CtrlCall& c) {
        *reinterpret_cast<MINT32*>(c.arg1) = 3;
        EXPECT_EQ(c.arg2, 0);
        return 0;
    });
    Frame f1 = frame();
    ASSERT_EQ(process(f1), 0);
    EXPECT_EQ(camhal::hal3ACounts("MtkCam/Plugin_S_SAT").created, 2);
    EXPECT_EQ(camhal::hal3ACounts("MtkCam/Plugin_S_SAT").destroyed, 2);
    EXPECT_EQ(rec(1).aeSettle, 3);

    camhal::setHal3AAvailable(kUltra, false);
    camhal::script3ACtrl(0x288, [](const CtrlCall& c) {
        *reinterpret_cast<MINT32*>(c.arg1) = 9;
        return 0;
    });
    Frame f2 = frame();
    f2.req->mIBufferMain2Info.mSensorId = kUltra;
    f2.req->mIBufferMain2Info.mActiveArraySize[0] = 111;
    camhal::LogCapture log;
    ASSERT_EQ(process(f2), 0);
    EXPECT_TRUE(log.contains("create IHal3A instance failed"));
    EXPECT_EQ(rec(0).aeSettle, 9);
    EXPECT_EQ(rec(1).aeSettle, 3) << "kept";
    EXPECT_EQ(rec(1).activeArraySize.width, 3264) << "kept";
    EXPECT_EQ(rec(1).exposureTime, 20000000) << "read before the 3A";
    EXPECT_EQ(camhal::hal3ACounts("MtkCam/Plugin_S_SAT").created, 3);
    EXPECT_EQ(camhal::hal3ACounts("MtkCam/Plugin_S_SAT").destroyed, 3);
}

// Catches records written although the preview crop is zero, and faces read
// without main1's HAL metadata.
TEST_F(SatTest, PreviewCropGateAndMissingHalMetadata) {
    configure();
    IMetadata hal = camhal::MetaBuilder().rect(MTK_3A_PRV_CROP_REGION, MRect(0, 0, 0, 1080)).build();
    Frame f = frame(FrameParts(), appBase(), hal);
    camhal::LogCapture log;
    ASSERT_EQ(process(f), 0);
    EXPECT_EQ(log.count("ERR: get MTK_3A_PRV_CROP_REGION failed."), 1u);
    EXPECT_EQ(rec(0).isValid, 0);
    EXPECT_EQ(camhal::hal3ACounts("MtkCam/Plugin_S_SAT").created, 0);

    camhal::publishFaces(kWide, kTs - 10, {{1, 2, 3, 4, 80, 1}});
    FrameParts s;
    s.hal1 = false;
    Frame g = frame(s);
    long locksBefore = camhal::faceQueryCounts().locks;
    EXPECT_EQ(process(g), 0);
    EXPECT_EQ(rec(0).isValid, 1);
    EXPECT_EQ(rec(1).cameraId, kUltra);
    EXPECT_EQ(rec(0).fdMetadata.faceNum, 0);
    EXPECT_EQ(camhal::faceQueryCounts().locks, locksBefore) << "no face query without main1's HAL metadata";
}

// Catches converters that are not inclusive or skip the binning.
TEST_F(SatTest, RectangleConverters) {
    __tagKeloRect r;
    MRect m(10, 20, 100, 50);
    EXPECT_EQ(S_SAT_Plugin::rectConvert(&r, &m), 0);
    EXPECT_EQ(r.right, 109);
    EXPECT_EQ(r.bottom, 69);
    MRectF mf(10.5f, 20.9f, 100.0f, 50.0f);
    S_SAT_Plugin::rectFConvert(&r, &mf);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 109);
    MRectF clip(10.0f, 20.0f, 100.0f, 50.0f);
    S_SAT_Plugin::rectFConvertWithBinSize(&r, &clip, kWide, satBlock());
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.bottom, 138);
    _tagKeloSize sz;
    MSize ms(3, 4);
    S_SAT_Plugin::sizeConvert(&sz, &ms);
    EXPECT_EQ(sz.width, 3);
    EXPECT_EQ(sz.height, 4);
}

}  // namespace
}  // namespace sattest

namespace sattest {
namespace {

// Catches per-camera lines named after the translation instead of the
// per-camera part they belong to.
TEST_F(SatTest, PerCameraLinesNameThePerCameraPart) {
    configure();
    camhal::LogCapture log;
    Frame f = frame();
    ASSERT_EQ(process(f), 0);
    EXPECT_TRUE(log.contains("[operator()] satMetadata[1]", "MtkCam/Plugin_S_SAT"));
    EXPECT_TRUE(log.contains("[operator()] afFocusROI [", "MtkCam/Plugin_S_SAT"));
    EXPECT_TRUE(log.contains("[operator()] operator() -", "MtkCam/Plugin_S_SAT"));
    EXPECT_TRUE(log.contains("[updateParameters] updateParameters X", "MtkCam/Plugin_S_SAT"));
}

}  // namespace
}  // namespace sattest
