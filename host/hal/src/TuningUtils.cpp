// Dump file names: the hint's fields in a fixed order under the device's dump
// folder.
#include <NSCam/TuningUtils/FileDumpNamingRule.h>
#include <NSCam/metadata/Tags.h>

#include <cstdio>

namespace {
// The device's dump folder; the host moves it where files are written
// (camhal_testing/DumpRoot.h).
constexpr const char kDumpRoot[] = "/data/vendor/camera_dump/";
}  // namespace

namespace NSCam {
namespace TuningUtils {

bool extract_by_SensorOpenId(FILE_DUMP_NAMING_HINT* hint, int openId) {
    if (!hint || openId < 0) return false;
    hint->SensorDev = openId;
    return true;
}

// True means that both pointers were given, not that a number was found: a field whose entry is
// missing or isn't MINT32 keeps its earlier value.
bool extract(FILE_DUMP_NAMING_HINT* hint, const IMetadata* halMeta) {
    if (!hint || !halMeta) return false;
    IMetadata::IEntry f = halMeta->entryFor(MTK_PIPELINE_FRAME_NUMBER);
    IMetadata::IEntry r = halMeta->entryFor(MTK_PIPELINE_REQUEST_ID);
    if (f.count() >= 1 && f.type() == TYPE_MINT32) hint->FrameNo = f.itemAt<MINT32>(0);
    if (r.count() >= 1 && r.type() == TYPE_MINT32) hint->RequestNo = r.itemAt<MINT32>(0);
    return true;
}

bool extract(FILE_DUMP_NAMING_HINT* hint, const IImageBuffer* image) {
    if (!hint || !image) return false;
    hint->ImgWidth = image->getImgSize().w;
    hint->ImgHeight = image->getImgSize().h;
    hint->ImgFormat = image->getImgFormat();
    // Planes the image lacks get stride 0, so a reused hint keeps none from an earlier image.
    for (size_t p = 0; p < 3; ++p) hint->BufStride[p] = p < image->getPlaneCount() ? image->getBufStridesInBytes(p) : 0;
    return true;
}

void genFileName_YUV(char* filename, int size, const FILE_DUMP_NAMING_HINT* hint, int port,
                     const char* userString) {
    if (!filename || size <= 0) return;
    // Emptied first so that a null hint leaves an empty string.
    filename[0] = '\0';
    if (!hint) return;
    // Key 12, frame 3, request 4, sensor 0, port 1, a 64x48 image of stride 64 and "in" give
    // 000000012-0003-0004-0-1-64x48-64-in.yuv under the root. snprintf cuts a name that doesn't
    // fit, losing its end first, but still terminates it.
    std::snprintf(filename, static_cast<size_t>(size), "%s%09d-%04d-%04d-%d-%d-%dx%d-%zu-%s.yuv", kDumpRoot,
                  hint->UniqueKey, hint->FrameNo, hint->RequestNo, hint->SensorDev, port, hint->ImgWidth,
                  hint->ImgHeight, hint->BufStride[0], userString ? userString : "");
}

}  // namespace TuningUtils
}  // namespace NSCam
