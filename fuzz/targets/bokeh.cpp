// The bokeh provider (ThirdPartyBokehProvider) on a dual-camera device; the input images that must stay
// untouched are the main one and the depth map.
#include "support/DualShotTarget.h"
#include "support/FuzzTarget.h"

using NSCam::NSPipelinePlugin::Bokeh;

KFUZZ_TARGET(8) {
    kfuzz::runDualShot<Bokeh>(in, {"TP_BOKEH", "bokeh", &Bokeh::Request::mOBufferFull,
                                   {&Bokeh::Request::mIBufferFull, &Bokeh::Request::mIBufferDepth}});
}
