// The HAL instructions shared by every member's frames.
#include <NSCam/metadata/Tags.h>
#include <cutils/properties.h>

#include "keloalgo/KeloMetadata.h"
#include "multiframe/BurstProvider.h"

#include "multiframe/BurstLog.h"

namespace kelo {
namespace mf {

// Writes into the frame's HAL metadata and does nothing on null. The first tag is negative, so the
// last frame gets 0 and the others 1.
void BurstProvider::addFrameFlags(NSCam::IMetadata* hal, bool lastFrame) const {
    if (!hal) return;
    setEntry<MUINT8>(hal, KELO_NOT_LAST_FRAME, lastFrame ? 0 : 1);
    setEntry<MUINT8>(hal, HAL_PRIVATE_FLAG_0, 1);
    setEntry<MUINT8>(hal, HAL_PRIVATE_FLAG_1, 1);
    // Read on each call, so a changed property reaches the next frame; unset, it gives 1.
    const MINT32 byPassLCE = property_get_int32("vendor.debug.camera.bypasslce", 1);
    setEntry<MINT32>(hal, MTK_3A_ISP_BYPASS_LCE, byPassLCE);
    MY_LOGD_AS("negotiate", "%s Meta MTK_3A_ISP_BYPASS_LCE byPassLCE %d", mTraits.text, byPassLCE);
}

}  // namespace mf
}  // namespace kelo
