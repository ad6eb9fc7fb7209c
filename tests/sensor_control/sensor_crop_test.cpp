// Zoom crops: catches a wrong inclusive-rectangle conversion, a master shift
// that pushes the capture crop off the array, a preview crop below the
// sensor's minimum, a failed library call reported as failure or with crops
// left at zero, and the zoom section of the library block filled wrongly.
#include <limits>
#include <string>

#include "SensorControlFixture.h"

namespace sctest {
namespace {

using kelostandin::Op;

// Runs the crop pass with the library returning the given rectangles for
// every role.
class ScriptedCrop : public SensorControlTest {
protected:
    void script(__tagKeloRect preview, __tagKeloRect capture, float effective = 0.f, int status = 0) {
        kelostandin::setZoomGeometry([=](CameraAlgoParams* b) {
            for (int r = 0; r < 4; ++r) {
                b->previewZoomRects[r] = preview;
                b->captureZoomRects[r] = capture;
            }
            if (effective > 0.f) b->previewZoomRatio = effective;
            return status;
        });
    }
    SensorControlParamOut crop(const SensorControlParamIn& in, bool* ok) {
        SensorControlParamOut out;
        *ok = policy->getSensorCrop(out, in);
        return out;
    }
};

TEST_F(ScriptedCrop, InclusiveRectanglesConverted) {
    script({100, 50, 1099, 849}, {0, 0, 3999, 2999}, 1.7f);
    bool ok = false;
    SensorControlParamOut out = crop(threeSensors(1.5f), &ok);
    ASSERT_TRUE(ok);
    EXPECT_FLOAT_EQ(out.zoomRatio, 1.7f);
    ASSERT_EQ(out.resultMap.size(), 3u);
    for (const auto& kv : out.resultMap) {
        EXPECT_EQ(kv.second->previewCrop, MRect(100, 50, 1000, 800));
        EXPECT_EQ(kv.second->captureCrop, MRect(0, 0, 4000, 3000));
        EXPECT_EQ(kv.second->status, 0);
        EXPECT_FALSE(kv.second->isMaster);
    }
}

struct ShiftCase {
    const char* name;
    __tagKeloRect capture;
    MINT32 shiftX, shiftY;
    MINT32 x, y;  // expected capture origin of the master
};

class MasterShift : public ScriptedCrop, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(MasterShift, AcceptedOnlyInsideTheArray) {
    const ShiftCase& c = GetParam();
    script({0, 0, 3999, 2999}, c.capture);
    SensorControlParamIn in = threeSensors(1.5f, 0, 0);
    in.shiftX = c.shiftX;
    in.shiftY = c.shiftY;
    camhal::LogCapture cap;
    bool ok = false;
    SensorControlParamOut out = crop(in, &ok);
    ASSERT_TRUE(ok);
    const MRect master = out.resultMap.at(0)->captureCrop;
    EXPECT_EQ(master.p.x, c.x);
    EXPECT_EQ(master.p.y, c.y);
    EXPECT_EQ(master.s.w, c.capture.right - c.capture.left + 1);
    EXPECT_EQ(master.s.h, c.capture.bottom - c.capture.top + 1);
    // Only the current master moves.
    EXPECT_EQ(out.resultMap.at(1)->captureCrop.p.x, c.capture.left);
    EXPECT_EQ(out.resultMap.at(1)->captureCrop.p.y, c.capture.top);
    EXPECT_EQ(cap.count("), shift("), 1u);
}

// Active array 4000 x 3000.
const ShiftCase kShiftCases[] = {
    {"moved", {100, 100, 1099, 899}, 8, -4, 108, 96},
    {"y_below_one", {100, 2, 1099, 801}, 8, -4, 100, 2},
    {"x_zero", {8, 100, 1007, 899}, -8, 0, 8, 100},
    {"x_one", {9, 100, 1008, 899}, -8, 0, 1, 100},
    {"y_one", {100, 5, 1099, 804}, 0, -4, 100, 1},
    {"right_last_column", {2000, 100, 3991, 899}, 8, 0, 2008, 100},
    {"right_past_array", {2000, 100, 3992, 899}, 8, 0, 2000, 100},
    {"bottom_last_row", {100, 1000, 1099, 2995}, 0, 4, 100, 1004},
    {"bottom_past_array", {100, 1000, 1099, 2996}, 0, 4, 100, 1000},
    {"huge_shift", {100, 100, 1099, 899}, 2147483647, 0, 100, 100},
};

INSTANTIATE_TEST_SUITE_P(Cases, MasterShift, ::testing::ValuesIn(kShiftCases),
                         [](const ::testing::TestParamInfo<ShiftCase>& i) { return std::string(i.param.name); });

TEST_F(ScriptedCrop, MinimumPreviewCropCentred) {
    struct Case {
        MSize minCrop;
        __tagKeloRect preview;
        MRect expected;
    };
    const Case cases[] = {
        {MSize(1920, 1080), {0, 0, 1599, 1199}, MRect(1040, 960, 1920, 1080)},  // too narrow
        {MSize(1920, 1080), {0, 0, 1999, 999}, MRect(1040, 960, 1920, 1080)},   // too low
        {MSize(1920, 1080), {5, 6, 1924, 1085}, MRect(5, 6, 1920, 1080)},       // exactly the minimum
        {MSize(1921, 1081), {0, 0, 1599, 1199}, MRect(1039, 959, 1921, 1081)},  // odd margins truncate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.expected.p.x << "," << c.expected.p.y);
        script(c.preview, c.preview);
        SensorControlParamIn in = threeSensors(1.5f);
        for (auto& kv : in.sensorInfoMap) kv.second->minCropSize = c.minCrop;
        bool ok = false;
        SensorControlParamOut out = crop(in, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(out.resultMap.at(0)->previewCrop, c.expected);
        EXPECT_EQ(out.resultMap.at(0)->captureCrop.s.w, c.preview.right - c.preview.left + 1);
    }
}

// Sizes at the int range: the centring differences leave int32 (UBSan stopped
// on active width 4000 with a minimum crop width of INT32_MIN).
TEST_F(ScriptedCrop, MinimumPreviewCropCentredAtTheIntRange) {
    constexpr MINT32 kMin = std::numeric_limits<MINT32>::min();
    constexpr MINT32 kMax = std::numeric_limits<MINT32>::max();
    struct Case {
        MSize active;
        MSize minCrop;
        MRect expected;
    };
    const Case cases[] = {
        {MSize(4000, 3000), MSize(kMin, 3000), MRect(1073743824, 0, kMin, 3000)},
        {MSize(kMax, kMax), MSize(kMin, kMax), MRect(kMax, 0, kMin, kMax)},
        {MSize(kMin, kMin), MSize(kMax, kMax), MRect(-kMax, -kMax, kMax, kMax)},
    };
    script({0, 0, 1999, 999}, {0, 0, 1999, 999});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.active.w << "x" << c.active.h << " min " << c.minCrop.w << "x"
                                          << c.minCrop.h);
        SensorControlParamIn in = threeSensors(1.5f);
        for (auto& kv : in.sensorInfoMap) {
            kv.second->activeSize = c.active;
            kv.second->minCropSize = c.minCrop;
        }
        bool ok = false;
        SensorControlParamOut out = crop(in, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(out.resultMap.at(0)->previewCrop, c.expected);
    }
}

// The library failing is not a failure: every sensor streams with the
// default crop, and the effective zoom is what the library left.
TEST_F(ScriptedCrop, LibraryFailureStreamsEverySensorWithDefaultCrop) {
    kelostandin::scriptStatus(Op::GetPreviewZoom, 1);
    SensorControlParamIn in = threeSensors(1.5f, 0, 0);
    in.defaultCropRegion = MRect(10, 20, 3000, 2000);
    camhal::LogCapture cap;
    bool ok = false;
    SensorControlParamOut out = crop(in, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(cap.contains("get_preview_zoom STATE_FAIL!"));
    EXPECT_FLOAT_EQ(out.zoomRatio, 1.5f);
    ASSERT_EQ(out.resultMap.size(), 3u);
    for (const auto& kv : out.resultMap) {
        EXPECT_EQ(kv.second->status, 2);
        EXPECT_FALSE(kv.second->isMaster);
        EXPECT_EQ(kv.second->previewCrop, in.defaultCropRegion);
        EXPECT_EQ(kv.second->captureCrop, in.defaultCropRegion);
    }

    // An empty sensor map leaves the zoom as it was.
    SensorControlParamIn empty = in;
    empty.sensorInfoMap.clear();
    SensorControlParamOut untouched;
    untouched.zoomRatio = 4.0f;
    EXPECT_TRUE(policy->getSensorCrop(untouched, empty));
    EXPECT_FLOAT_EQ(untouched.zoomRatio, 4.0f);

    // The full decision then decides the states as usual.
    SensorControlParamOut decided = decide(in, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(statusOf(decided, 2), 1);
    EXPECT_EQ(masterOf(decided), 0);
}

TEST_F(ScriptedCrop, RoleFourInZoomInitFailsBeforeTheLibrary) {
    SensorControlParamIn in = threeSensors(1.5f, 0, 0);
    in.sensorInfoMap[1]->cameraRole = 4;
    camhal::LogCapture cap;
    bool ok = true;
    SensorControlParamOut out = decide(in, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(out.resultMap.empty());
    EXPECT_EQ(kelostandin::callCount(Op::GetPreviewZoom), 0u);
    EXPECT_TRUE(cap.contains("sensor camea type error"));
}

// A role changing to 4 while the library computes (the info is shared with
// the HAL): the result pass only logs and goes on.
TEST_F(ScriptedCrop, RoleFourInResultPassOnlyLogs) {
    SensorControlParamIn in = threeSensors(1.5f, 0, 0);
    std::shared_ptr<SensorControlInfo> tele = in.sensorInfoMap[1];
    kelostandin::setZoomGeometry([tele](CameraAlgoParams*) {
        tele->cameraRole = 4;
        return 0;
    });
    camhal::LogCapture cap;
    bool ok = false;
    SensorControlParamOut out;
    ok = policy->getSensorCrop(out, in);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out.resultMap.count(1), 0u);
    EXPECT_EQ(out.resultMap.size(), 2u);
    EXPECT_EQ(cap.count("sensor camea type error"), 1u);
}

TEST_F(ScriptedCrop, RolesThreeAndAboveSkipped) {
    SensorControlParamIn in = threeSensors(1.5f);
    in.sensorInfoMap[1]->cameraRole = 3;
    in.sensorInfoMap[2]->cameraRole = 7;
    bool ok = false;
    SensorControlParamOut out = crop(in, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out.resultMap.size(), 1u);
    EXPECT_EQ(out.resultMap.count(0), 1u);
}

// Two sensors in one role share its slot: the later one in map order wins
// the slot, and both get that role's rectangles.
TEST_F(SensorControlTest, SharedRoleSlot) {
    SensorControlParamIn in = threeSensors(2.0f);
    in.sensorInfoMap[1]->cameraRole = 1;  // tele joins the wide's role
    MINT32 later = -1;
    for (const auto& kv : in.sensorInfoMap)
        if (kv.second->cameraRole == 1) later = kv.first;
    SensorControlParamOut out;
    ASSERT_TRUE(policy->getSensorCrop(out, in));
    const CameraAlgoParams* b = satBlock();
    EXPECT_EQ(b->satCamParams[1].cameraID, later);
    EXPECT_FLOAT_EQ(b->satCamParams[1].basicZoomRatio, in.sensorInfoMap[later]->basicZoomRatio);
    EXPECT_EQ(out.resultMap.at(0)->previewCrop, out.resultMap.at(1)->previewCrop);
    EXPECT_EQ(out.resultMap.at(0)->captureCrop, out.resultMap.at(1)->captureCrop);
}

// The zoom section as the library reads it; role slots not written keep
// what an earlier request put there.
TEST_F(SensorControlTest, ZoomSectionFilled) {
    SensorControlParamIn in = threeSensors(2.5f);
    in.zoomParamA = 11;
    in.zoomParamB = -3;
    in.sensorInfoMap[1]->enable = 0;
    in.sensorInfoMap[1]->binValue = 2;
    in.sensorInfoMap[1]->activeSize = MSize(3264, 2448);
    SensorControlParamOut out;
    ASSERT_TRUE(policy->getSensorCrop(out, in));
    const CameraAlgoParams* b = satBlock();
    EXPECT_EQ(b->zoomMainSensorId, 0);
    EXPECT_EQ(b->zoomParamA, 11);
    EXPECT_EQ(b->zoomParamB, -3);
    EXPECT_FLOAT_EQ(b->previewZoomRatio, 2.5f);
    EXPECT_FLOAT_EQ(b->captureZoomRatio, 2.5f);
    EXPECT_EQ(b->previewZoomBase, 100);
    EXPECT_EQ(b->captureZoomBase, 100);
    const SatCamParams& tele = b->satCamParams[2];
    EXPECT_EQ(tele.enable, 0);
    EXPECT_EQ(tele.activeWidth, 3264);
    EXPECT_EQ(tele.activeHeight, 2448);
    EXPECT_EQ(tele.cameraID, 1);
    EXPECT_EQ(tele.binValue, 2);
    EXPECT_FLOAT_EQ(tele.basicZoomRatio, 2.0f);
    EXPECT_EQ(b->satCamParams[0].cameraID, 2);
    EXPECT_EQ(b->satCamParams[0].enable, 1);
    EXPECT_EQ(b->satCamParams[1].cameraID, 0);

    SensorControlParamIn noTele = threeSensors(1.2f);
    noTele.sensorInfoMap.erase(1);
    noTele.sensorInfoMap[0]->binValue = 4;
    SensorControlParamOut out2;
    ASSERT_TRUE(policy->getSensorCrop(out2, noTele));
    EXPECT_EQ(b->satCamParams[1].binValue, 4);
    EXPECT_EQ(b->satCamParams[2].cameraID, 1);  // stale slot of the tele
    EXPECT_EQ(b->satCamParams[2].binValue, 2);
}

// Crops from the stand-in's reference geometry at the device's ratios.
TEST_F(SensorControlTest, ReferenceGeometryCrops) {
    SensorControlParamIn in = threeSensors(2.0f);
    in.sensorInfoMap[1]->activeSize = MSize(3264, 2448);
    SensorControlParamOut out;
    ASSERT_TRUE(policy->getSensorCrop(out, in));
    EXPECT_FLOAT_EQ(out.zoomRatio, 2.0f);
    EXPECT_EQ(out.resultMap.at(0)->previewCrop, MRect(1000, 750, 2000, 1500));  // wide at 2x
    EXPECT_EQ(out.resultMap.at(1)->previewCrop, MRect(0, 0, 3264, 2448));      // tele at its base
    EXPECT_EQ(out.resultMap.at(2)->previewCrop, MRect(1400, 1050, 1200, 900)); // ultra-wide at 3.33x
    EXPECT_EQ(out.resultMap.at(0)->captureCrop, out.resultMap.at(0)->previewCrop);
}

}  // namespace
}  // namespace sctest
