// The depth provider (ThirdPartyDepthProvider) on a dual-camera device; the input images that must stay
// untouched are the main one and the second.
#include "support/DualShotTarget.h"
#include "support/FuzzTarget.h"

using NSCam::NSPipelinePlugin::Depth;

KFUZZ_TARGET(8) {
    kfuzz::runDualShot<Depth>(in, {"TP_DEPTH", "depth", &Depth::Request::mOBufferDepth,
                                   {&Depth::Request::mIBufferFull, &Depth::Request::mIBufferFull2}});
}
