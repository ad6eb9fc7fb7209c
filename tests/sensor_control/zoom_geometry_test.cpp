// The stand-in's reference zoom geometry: catches crops outside the active
// array, crops not centred, a zoom below a sensor's base not clipped to the
// array, and unusable blocks answered as success.
#include <cmath>
#include <memory>

#include "SensorControlFixture.h"

namespace sctest {
namespace {

// One row gives the active array, the sensor's base ratio, the two requested ratios and the crop
// each must produce. Rectangles include their right and bottom pixel, so the full 4000x3000 array
// ends at 3999, 2999.
struct GeometryCase {
    const char* name;
    int activeW, activeH;
    float basic, preview, capture;
    __tagKeloRect previewRect, captureRect;
};

class ReferenceGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(ReferenceGeometry, CentredCropOfTheRelativeZoom) {
    const GeometryCase& c = GetParam();
    auto block = std::make_unique<CameraAlgoParams>();
    // Only slot 1 is filled. Slot 0 stays as constructed, so the checks at the end can see what an
    // unused slot is given.
    block->satCamParams[1] = SatCamParams{1, {}, c.activeW, c.activeH, 0, 1, c.basic};
    block->previewZoomRatio = c.preview;
    block->captureZoomRatio = c.capture;
    ASSERT_EQ(keloStandinPreviewZoom(block.get()), 0);
    const __tagKeloRect& p = block->previewZoomRects[1];
    const __tagKeloRect& q = block->captureZoomRects[1];
    EXPECT_EQ(p.left, c.previewRect.left);
    EXPECT_EQ(p.top, c.previewRect.top);
    EXPECT_EQ(p.right, c.previewRect.right);
    EXPECT_EQ(p.bottom, c.previewRect.bottom);
    EXPECT_EQ(q.left, c.captureRect.left);
    EXPECT_EQ(q.top, c.captureRect.top);
    EXPECT_EQ(q.right, c.captureRect.right);
    EXPECT_EQ(q.bottom, c.captureRect.bottom);
    EXPECT_FLOAT_EQ(block->previewZoomRatio, c.preview);  // the effective ratio is the requested one
    // An empty slot gets the empty rectangle.
    EXPECT_EQ(block->previewZoomRects[0].right, -1);
    EXPECT_EQ(block->previewZoomRects[0].bottom, -1);
}

// Crop size is the array divided by ratio over base, rounded, and then centred. For
// "relative_to_base", 5.0 / 2.0 is 2.5, so 3264 / 2.5 rounds to 1306, left is (3264 - 1306) / 2 =
// 979 and right is 979 + 1306 - 1 = 2284. A crop that would round to zero keeps one pixel, as in
// the 1e9 row.
const GeometryCase kGeometryCases[] = {
    {"at_base", 4000, 3000, 1.0f, 1.0f, 1.0f, {0, 0, 3999, 2999}, {0, 0, 3999, 2999}},
    {"double", 4000, 3000, 1.0f, 2.0f, 4.0f, {1000, 750, 2999, 2249}, {1500, 1125, 2499, 1874}},
    {"below_base_clipped", 4000, 3000, 2.0f, 1.0f, 1.9f, {0, 0, 3999, 2999}, {0, 0, 3999, 2999}},
    {"relative_to_base", 3264, 2448, 2.0f, 5.0f, 5.0f, {979, 734, 2284, 1712}, {979, 734, 2284, 1712}},
    {"odd_margin", 4001, 3001, 1.0f, 2.0f, 2.0f, {1000, 750, 3000, 2250}, {1000, 750, 3000, 2250}},
    {"bad_base_counts_as_one", 4000, 3000, 0.0f, 2.0f, 2.0f, {1000, 750, 2999, 2249}, {1000, 750, 2999, 2249}},
    {"extreme_zoom_one_pixel", 4000, 3000, 1.0f, 1e9f, 1e9f, {1999, 1499, 1999, 1499}, {1999, 1499, 1999, 1499}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceGeometry, ::testing::ValuesIn(kGeometryCases),
                         [](const ::testing::TestParamInfo<GeometryCase>& i) { return std::string(i.param.name); });

TEST(ReferenceGeometryFailures, UnusableBlockFailsUntouched) {
    EXPECT_EQ(keloStandinPreviewZoom(nullptr), 1);
    // NAN is listed beside zero and the negative value because a plain "not above zero" comparison
    // alone does not describe it, and INFINITY because it passes such a check. The capture ratio
    // stays valid, so one bad ratio is enough to fail the call.
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        auto block = std::make_unique<CameraAlgoParams>();
        block->satCamParams[0] = SatCamParams{1, {}, 4000, 3000, 0, 1, 1.0f};
        // Recognisable values that no crop of this array would give, so a rectangle written before
        // the failure shows up in the check of right below.
        block->previewZoomRects[0] = {1, 2, 3, 4};
        block->previewZoomRatio = bad;
        block->captureZoomRatio = 1.0f;
        EXPECT_EQ(keloStandinPreviewZoom(block.get()), 1) << bad;
        EXPECT_EQ(block->previewZoomRects[0].right, 3);
    }
}

}  // namespace
}  // namespace sctest
