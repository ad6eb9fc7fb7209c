#pragma once
// Image format codes and the plane rules the HAL applies to them.
#include <NSCam/MTypes.h>

namespace NSCam {

enum EImageFormat : int {
    eImgFmt_UNKNOWN = 0,
    eImgFmt_NV21 = 0x11,          // Y plane, then interleaved V/U at half height
    eImgFmt_NV12 = 0x1000,        // Y plane, then interleaved U/V at half height
    eImgFmt_YV12 = 0x32315659,    // Y, then V and U planes at half width and height
    eImgFmt_Y8 = 0x20203859,      // one 8-bit plane
    eImgFmt_YUV_P010 = 0x2008,    // as NV12 with 16-bit samples
    eImgFmt_BAYER10 = 0x2201,     // packed 10-bit Bayer, one plane
    eImgFmt_BAYER16_UNPAK = 0x2213, // 16-bit Bayer samples, one plane
    eImgFmt_BAYER14_UNPAK = 0x2215, // 14-bit Bayer samples in 16 bits, one plane
    eImgFmt_BAYER12_UNPAK = 0x2217, // 12-bit Bayer samples in 16 bits, one plane
};

enum : int {
    eBUFFER_USAGE_SW_READ_OFTEN = 0x3,
    eBUFFER_USAGE_SW_WRITE_OFTEN = 0x30,
    eBUFFER_USAGE_HW_CAMERA_READWRITE = 0x60000,
};

namespace Utils {
namespace Format {

bool isKnown(int format);
// Planes of the format (0 for an unknown format).
size_t queryPlaneCount(int format);
// Bits per pixel of one plane's samples (after any interleaving), e.g. 16 for
// the interleaved chroma plane of NV21.
size_t queryPlaneBitsPerPixel(int format, size_t plane);
size_t queryPlaneWidthInPixels(int format, size_t plane, size_t width);
size_t queryPlaneHeightInPixels(int format, size_t plane, size_t height);
// Minimum stride in bytes of a plane for a given image width.
size_t queryPlaneStrideInBytes(int format, size_t plane, size_t width);
const char* queryImageFormatName(int format);

}  // namespace Format
}  // namespace Utils
}  // namespace NSCam
