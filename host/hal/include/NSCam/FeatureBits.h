#pragma once
// The HAL's feature bits: the provider features a plug-in declares in its
// property record, and the HAL features a scenario's feature combination holds.
#include <cstdint>

namespace NSCam {

// Provider features (the property record's mFeatures).
constexpr uint64_t TP_FEATURE_REMOSAIC = 1ull << 2;
constexpr uint64_t TP_FEATURE_HDR = 1ull << 32;
constexpr uint64_t TP_FEATURE_FB = 1ull << 35;
constexpr uint64_t TP_FEATURE_DEPTH = 1ull << 37;
constexpr uint64_t TP_FEATURE_BOKEH = 1ull << 38;
constexpr uint64_t TP_FEATURE_DUAL_YUV = 1ull << 41;
constexpr uint64_t TP_FEATURE_SNS = 1ull << 48;
constexpr uint64_t TP_FEATURE_SRZOOM = 1ull << 50;
constexpr uint64_t TP_FEATURE_LLHDR = 1ull << 51;
constexpr uint64_t TP_FEATURE_SAT = 1ull << 52;
constexpr uint64_t TP_FEATURE_RAWNR = 1ull << 53;

// HAL features of a feature combination.
constexpr uint64_t MTK_FEATURE_AINR = 0x1;
constexpr uint64_t MTK_FEATURE_MFNR = 0x2;
constexpr uint64_t MTK_FEATURE_HDR = 0x8;
constexpr uint64_t MTK_FEATURE_NR = 0x10;  // switched by the capture controls
constexpr uint64_t MTK_FEATURE_ABF = 0x20;
constexpr uint64_t MTK_FEATURE_DEPTH = 0x100;
constexpr uint64_t MTK_FEATURE_BOKEH = 0x200;
constexpr uint64_t MTK_FEATURE_EIS = 0x800;
constexpr uint64_t MTK_FEATURE_FSC = 0x1000;
// Three bits, always set and cleared together by the capture controls.
constexpr uint64_t MTK_FEATURE_HIGH_QUALITY_YUV = 0x40 | 0x80 | 0x10000;

}  // namespace NSCam
