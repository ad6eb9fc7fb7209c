// The low-light HDR member's own reads for its translation: the app values
// of every frame.
#include <NSCam/metadata/Tags.h>

#include "keloalgo/DumpTimestamp.h"
#include "keloalgo/KeloMetadata.h"
#include "llhdr/KeloLLHDRLog.h"
#include "llhdr/LLHdrSteps.h"

using namespace NSCam;

namespace kelo {
namespace llhdr {

AppValues readAppValues(const IMetadata* app) {
    AppValues v;
    if (!app) return v;
    DumpTimestamp ts = readDumpTimestamp(app);
    v.dumpTimestamp = ts.value;
    MY_LOGD_AS("updateParameters", "localtime: %s, count=%d, dumpTimestamp: %ld", ts.text, ts.count, static_cast<long>(ts.value));
    tryGetMetadata<MINT32>(app, KELO_CONTROL_CURRENTMODE, v.currentMode);
    MY_LOGD_AS("updateParameters", "LLHDR shot raw modeType: %d, currentMode:%d", static_cast<int>(kShotMode), v.currentMode);
    tryGetMetadata<MINT32>(app, ANDROID_JPEG_ORIENTATION, v.orientation);
    MY_LOGD_AS("updateParameters", "LLHDR shot raw jpeg orientation: %d", v.orientation);
    return v;
}

}  // namespace llhdr
}  // namespace kelo
