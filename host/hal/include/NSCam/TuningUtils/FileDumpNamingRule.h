#pragma once
// The HAL's dump file naming: a hint collects the sensor, the frame's numbers
// and the image geometry; genFileName_YUV turns it into a path under the dump
// root ("/data/vendor/camera_dump/" on a device).
#include <NSCam/IImageBuffer.h>
#include <NSCam/IMetadata.h>
#include <NSCam/MTypes.h>

#include <cstddef>

namespace NSCam {
namespace TuningUtils {

struct FILE_DUMP_NAMING_HINT {
    MINT32 SensorDev = -1;
    MINT32 UniqueKey = 0;
    MINT32 FrameNo = 0;
    MINT32 RequestNo = 0;
    MINT32 ImgWidth = 0;
    MINT32 ImgHeight = 0;
    MINT32 ImgFormat = 0;
    size_t BufStride[3] = {0, 0, 0};
};

// The sensor of the hint; false for a negative id.
bool extract_by_SensorOpenId(FILE_DUMP_NAMING_HINT* hint, int openId);
// The frame and request numbers of a frame's HAL metadata.
bool extract(FILE_DUMP_NAMING_HINT* hint, const IMetadata* halMeta);
// The geometry of an image.
bool extract(FILE_DUMP_NAMING_HINT* hint, const IImageBuffer* image);
// "<root><key>-<frame>-<request>-<sensor>-<port>-<w>x<h>-<stride>-<user>.yuv"
// into `filename` (cut to `size` bytes, always terminated).
void genFileName_YUV(char* filename, int size, const FILE_DUMP_NAMING_HINT* hint, int port,
                     const char* userString = "");

}  // namespace TuningUtils
}  // namespace NSCam
