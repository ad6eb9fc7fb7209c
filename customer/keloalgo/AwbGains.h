#pragma once
// The AWB gains a capture's HAL metadata carries (KELO_AWB_R/G/B_GAIN, an
// absent entry reads 0) and their ratios to green, as the raw capture
// providers hand them to the algorithms: R/G, B/G and 1, or all three 0 when
// the green gain is 0 (never an infinite or NaN gain).
#include <NSCam/IMetadata.h>
#include <NSCam/metadata/Tags.h>

#include "keloalgo/KeloMetadata.h"

namespace kelo {

struct AwbGains {
    MINT32 r = 0, g = 0, b = 0;  // as read
    float rNorm = 0.f, bNorm = 0.f, gNorm = 0.f;
    bool greenZero = false;  // the ratios are 0 for want of a green gain
};

inline AwbGains readAwbGains(const NSCam::IMetadata* hal) {
    AwbGains a;
    a.r = metadataOr<MINT32>(hal, KELO_AWB_R_GAIN, 0);
    a.g = metadataOr<MINT32>(hal, KELO_AWB_G_GAIN, 0);
    a.b = metadataOr<MINT32>(hal, KELO_AWB_B_GAIN, 0);
    if (a.g == 0) {
        a.greenZero = true;
        return a;
    }
    a.rNorm = static_cast<float>(a.r) / static_cast<float>(a.g);
    a.bNorm = static_cast<float>(a.b) / static_cast<float>(a.g);
    a.gNorm = 1.f;
    return a;
}

}  // namespace kelo
