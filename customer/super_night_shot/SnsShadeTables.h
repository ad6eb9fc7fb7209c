#pragma once
// The night shot's built-in lens-shading tables for sensors whose 3A table it
// replaces, keyed by a part of the sensor driver name. Each table has the
// layout of the 3A's shading gain table (13 rows of 68 floats; the channel-0
// gain of grid column c at float 2c of its row; every other float 0.000001).
#include "keloalgo/KeloExport.h"
#include "multiframe/CaptureBracketing.h"

struct SnsShadeTable {
    float v[kelo::mf::kShadingFloats];
};
static_assert(sizeof(SnsShadeTable) == 3536, "a shading table is 3536 bytes");

constexpr int kSnsShadeTableCount = 8;
extern KELO_EXPORT const kelo::mf::ShadeTableRow sns_shadetable_list[kSnsShadeTableCount];

extern KELO_EXPORT const SnsShadeTable qm3503_s5kgw3sp13_sns_shadetable;
extern KELO_EXPORT const SnsShadeTable qm3504_s5kgm1st_sns_shadetable;
extern KELO_EXPORT const SnsShadeTable qm3503_s5k3p9sp_sns_shadetable;
extern KELO_EXPORT const SnsShadeTable qm3505_s5kjn1sq03_sns_shadetable;
extern KELO_EXPORT const SnsShadeTable qm3505_imx355_sns_shadetable;
extern KELO_EXPORT const SnsShadeTable qm3506_hi1634q_sns_shadetable;
extern KELO_EXPORT const SnsShadeTable qm3506_s5kjn1sq03_sns_shadetable;
extern KELO_EXPORT const SnsShadeTable qm3506_imx355_sns_shadetable;
