#pragma once
// The HAL's MDP helper: scales `src` into `dst` (any sizes, formats of the
// same plane layout) through an MDP stream. False when the stream, an image
// or the hardware fails.
#include <DpIspStream.h>
#include <NSCam/IImageBuffer.h>

namespace VSDOF {
namespace util {

bool excuteDpIspStream(DpIspStream* stream, NSCam::IImageBuffer* src, NSCam::IImageBuffer* dst,
                       int rotation = 0, int flip = 0);

}  // namespace util
}  // namespace VSDOF
