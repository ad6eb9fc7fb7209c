// The built-in shading tables, built at compile time: one wide-sensor table
// from its measured rows 0, 6 and 12 (the rows between follow a square law
// toward the centre row), the others from a radial fall-off between their
// centre and corner gains.
#include "super_night_shot/SnsShadeTables.h"

namespace {

using kelo::mf::kShadingCols;
using kelo::mf::kShadingRowFloats;
using kelo::mf::kShadingRows;

constexpr float kFill = 0.000001f;

struct Grid {
    float g[kShadingRows][kShadingCols];
};

// Every float is set to kFill first, then the grid gains overwrite the even floats 0 to 32 of each
// row. The last gain, row 12 column 16, lands at 68 * 12 + 32 = 848 of 884, so the tail of each
// row keeps the filler.
constexpr SnsShadeTable tableOf(const Grid& grid) {
    SnsShadeTable t{};
    for (size_t i = 0; i < kelo::mf::kShadingFloats; ++i) t.v[i] = kFill;
    for (int r = 0; r < kShadingRows; ++r)
        for (int c = 0; c < kShadingCols; ++c) t.v[kShadingRowFloats * r + 2 * c] = grid.g[r][c];
    return t;
}

constexpr float kGw3Row0[kShadingCols] = {2.5514f, 2.3100f, 2.0859f, 1.8923f, 1.7667f, 1.6651f, 1.5951f, 1.5549f, 1.5446f,
                                          1.5570f, 1.5994f, 1.6711f, 1.7684f, 1.8907f, 2.0866f, 2.2878f, 2.5178f};
constexpr float kGw3Row6[kShadingCols] = {1.9423f, 1.7085f, 1.5269f, 1.3892f, 1.2593f, 1.1498f, 1.0718f, 1.0232f, 1.0037f,
                                          1.0252f, 1.0768f, 1.1594f, 1.2718f, 1.4000f, 1.5415f, 1.7141f, 1.9305f};
constexpr float kGw3Row12[kShadingCols] = {2.5711f, 2.2943f, 2.0938f, 1.9000f, 1.7763f, 1.6755f, 1.6020f, 1.5604f, 1.5449f,
                                           1.5586f, 1.6017f, 1.6732f, 1.7715f, 1.8929f, 2.0894f, 2.2776f, 2.5655f};

constexpr Grid gw3Grid() {
    Grid g{};
    for (int r = 0; r < kShadingRows; ++r) {
        // Row 6 may take either edge, because its distance d is 0 and the result is then kGw3Row6
        // itself.
        const float* edge = r < 6 ? kGw3Row0 : kGw3Row12;
        // d is 1 at rows 0 and 12, which reproduces the measured edge rows. Row 3 gives d = 0.5
        // and so a quarter of the difference: column 0 becomes 1.9423 + 0.6091 * 0.25, about
        // 2.0946.
        const float d = static_cast<float>(r < 6 ? 6 - r : r - 6) / 6.f;
        for (int c = 0; c < kShadingCols; ++c) g.g[r][c] = kGw3Row6[c] + (edge[c] - kGw3Row6[c]) * d * d;
    }
    return g;
}

// centre + (corner - centre) * (x^2 + y^2) / 2 over the grid, x and y in -1..1.
constexpr Grid radialGrid(float centre, float corner) {
    Grid g{};
    for (int r = 0; r < kShadingRows; ++r)
        for (int c = 0; c < kShadingCols; ++c) {
            // Column 8 and row 6 are the centre. In a corner x * x + y * y is 2, so the halving
            // gives exactly the corner gain, while the middle of an edge gets the mean of both
            // gains, 1.6685 for kGm1.
            const float x = static_cast<float>(c - 8) / 8.f, y = static_cast<float>(r - 6) / 6.f;
            g.g[r][c] = centre + (corner - centre) * (x * x + y * y) / 2.f;
        }
    return g;
}

constexpr SnsShadeTable kWide = tableOf(gw3Grid());
constexpr SnsShadeTable kGm1 = tableOf(radialGrid(1.0052f, 2.3318f));
constexpr SnsShadeTable kP9 = tableOf(radialGrid(1.0109f, 2.0966f));
constexpr SnsShadeTable kJn1 = tableOf(radialGrid(1.0081f, 1.8874f));

}  // namespace

// The extern declarations in the header give these const objects external linkage; without them a
// namespace-scope const would be private to this unit.
const SnsShadeTable qm3503_s5kgw3sp13_sns_shadetable = kWide;
const SnsShadeTable qm3504_s5kgm1st_sns_shadetable = kGm1;
const SnsShadeTable qm3503_s5k3p9sp_sns_shadetable = kP9;
const SnsShadeTable qm3505_s5kjn1sq03_sns_shadetable = kJn1;
// kP9 backs four of the sensor names here and kJn1 two, so a change to either radial grid reaches
// all the sensors that share it.
const SnsShadeTable qm3505_imx355_sns_shadetable = kP9;
const SnsShadeTable qm3506_hi1634q_sns_shadetable = kP9;
const SnsShadeTable qm3506_s5kjn1sq03_sns_shadetable = kJn1;
const SnsShadeTable qm3506_imx355_sns_shadetable = kP9;

// The count comes from the header and is also passed to the plan as the number of rows, so a new
// sensor needs both its row here and a higher kSnsShadeTableCount.
const kelo::mf::ShadeTableRow sns_shadetable_list[kSnsShadeTableCount] = {
    {"SENSOR_DRVNAME_S5KGW3SP13QM3503_MIPI_RAW", qm3503_s5kgw3sp13_sns_shadetable.v},
    {"SENSOR_DRVNAME_S5KGM1STQM3504_MIPI_RAW", qm3504_s5kgm1st_sns_shadetable.v},
    {"SENSOR_DRVNAME_S5K3P9SPQM3503_MIPI_RAW", qm3503_s5k3p9sp_sns_shadetable.v},
    {"SENSOR_DRVNAME_S5KJN1SQ03QM3505_MIPI_RAW", qm3505_s5kjn1sq03_sns_shadetable.v},
    {"SENSOR_DRVNAME_IMX355QM3505_MIPI_RAW", qm3505_imx355_sns_shadetable.v},
    {"SENSOR_DRVNAME_HI1634QQM3506_MIPI_RAW", qm3506_hi1634q_sns_shadetable.v},
    {"SENSOR_DRVNAME_S5KJN1SQ03QM3506_MIPI_RAW", qm3506_s5kjn1sq03_sns_shadetable.v},
    {"SENSOR_DRVNAME_IMX355QM3506_MIPI_RAW", qm3506_imx355_sns_shadetable.v},
};
