#pragma once
// A bracketed burst from the fuzz stream, for the multi-frame members: the
// 3A's and ISP's replies (any frame count and EVs, exposure records, EV
// capture values, delayed frames, missing objects), then the HAL's order with
// the stream's breakage: frames negotiated with broken indices or counts,
// dropped, processed without a callback or twice, aborted, uninit anywhere.
// Rules: the burst announced is at most `maxFrames` frames; no input image is
// ever written; every 3A and ISP object is destroyed under its own name.
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>

#include "support/FuzzInput.h"
#include "support/PluginGen.h"

namespace kfuzz {

// Replies of the 3A and the ISP from the stream (ordinary: a plan of
// `usualCount` frames with small EVs, every object available).
void scriptBracketing(FuzzInput& in, int usualCount);

// One burst of the provider through the HAL's order, as above.
void runBurst(FuzzInput& in, const NSCam::NSPipelinePlugin::PipelinePlugin<NSCam::NSPipelinePlugin::MultiFrame>::IProviderPtr& provider,
              const FrameShape& shape, int maxFrames);

}  // namespace kfuzz
