// Frame 0's block fields of the raw members (night shot, low-light HDR): the
// burst's 3A values, AWB, faces and facts. Lines carry the member's word.
#include <NSCam/metadata/Tags.h>

#include <cstring>

#include "keloalgo/Saturate.h"
#include "multiframe/BurstProvider.h"

#include "multiframe/BurstLog.h"

using namespace NSCam;

namespace kelo {
namespace mf {
// Fills the algorithm's parameter block from one raw frame. Exposure and gains come from the
// dynamic metadata, white balance from the HAL metadata, and camera texts, black levels and
// shading from members that have to be current before the call. What differs between callers
// arrives in z, either as values or as the two switches summaryLine and frameCount. Without a
// block it returns without a word, and fields not named here keep what they held, so a caller adds
// its own afterwards.
void BurstProvider::writeRawFrameZero(const RawFrameZero& z, const IMetadata* hal, const IMetadata* dyn) {
    if (!mParams) return;
    const char* T = mTraits.text;
    // 3A values and AWB of the frame.
    const FrameExposure e = readFrameExposure(dyn);
    if (dyn && z.summaryLine)
        MY_LOGD_AS("updateParameters", "%s request(%d/%d) sensorGainNormal: %f, expoTimeNormal: %f, ispGainNormal: %f", T, z.index + 1,
                z.count, static_cast<double>(e.sensorGain), static_cast<double>(e.exposureMs),
                static_cast<double>(e.ispGain));
    float awb[3];
    normalisedAwb(hal, awb);

    CameraAlgoParams& p = *mParams;
    p.shotMode = z.shotMode;
    p.jpegOrientation = z.orientation;
    p.dumpTimestamp = z.dumpTimestamp;
    std::memcpy(p.blackLevel, mBlackLevel, sizeof(p.blackLevel));
    p.cameraId = mOpenId;
    p.cameraFacingShot = cameraFacingShot;
    // The copies below take the destination's size, so a member of another size has to stop the
    // build instead of being over-read or cut.
    static_assert(sizeof(p.cameraTypeShot) == sizeof(cameraTypeShot), "16-byte camera type");
    static_assert(sizeof(p.cameraCompositionShot) == sizeof(cameraCompositionShot), "65-byte composition");
    std::memcpy(p.cameraTypeShot, cameraTypeShot, sizeof(p.cameraTypeShot));
    std::memcpy(p.cameraCompositionShot, cameraCompositionShot, sizeof(p.cameraCompositionShot));
    // The texts may fill their arrays with no terminator, so the precision bounds each print.
    MY_LOGD_AS("updateParameters", "%s cameraId:%d, cameraFacingShot:%d, cameraTypeShot:%.*s, cameraCompositionForShot:%.*s", T, p.cameraId,
            p.cameraFacingShot, static_cast<int>(sizeof(cameraTypeShot)), cameraTypeShot,
            static_cast<int>(sizeof(cameraCompositionShot)), cameraCompositionShot);
    p.faceInfo = z.faces;
    // The gains come back in the order red, blue, green: index 1 is blue and index 2 is green.
    p.awbRGainNorm = awb[0];
    p.awbBGainNorm = awb[1];
    p.awbGGainNorm = awb[2];
    p.ispGain = e.ispGain;
    p.sensorGain = e.sensorGain;
    p.adrcGain = e.adrcGain;
    p.exposureTime = e.exposureMs;
    p.luxIndex = e.luxIndex;
    p.expIndex = e.expIndex;
    p.sensorGainShot = e.sensorGain;
    p.ispGainShot = e.ispGain;
    p.adrcGainShot = e.adrcGain;
    p.exposureTimeMs = saturateToInt32(e.exposureMs);
    // When the flag is off, the count already in the block stays; raw NR relies on this to keep
    // the one from the library's block.
    if (z.frameCount) p.multiFrameCount = mFrameCount;
    p.bayerFilter = bayerFilter;
    p.remosaicShot = 1;
    static_assert(sizeof(p.shadingGainTable) == sizeof(mShadingGain), "3536-byte shading table");
    std::memcpy(p.shadingGainTable, mShadingGain, sizeof(p.shadingGainTable));
}

}  // namespace mf
}  // namespace kelo
