/*
 * Answers questions about image plane layout from one constant table, which has a row per format
 * with the sample bits and the width and height divisors of its planes. Each query looks up its
 * row by linear search and returns zero, or a fallback name, if the format is absent or the plane
 * index is past the plane count. Nothing here changes state, so calls may come in any order.
 */
#include <NSCam/ImageFormat.h>

namespace NSCam {
namespace Utils {
namespace Format {
namespace {

struct Rule {
    int format;
    const char* name;
    size_t planes;
    size_t bits[3];      // bits per pixel of each plane's samples
    size_t wDiv[3];      // plane width = image width / wDiv
    size_t hDiv[3];      // plane height = image height / hDiv
};

// Slots past a format's plane count hold 0 bits and divisor 1; the queries check the plane index
// before reading them.
constexpr Rule kRules[] = {
    {eImgFmt_NV21, "NV21", 2, {8, 16, 0}, {1, 2, 1}, {1, 2, 1}},
    {eImgFmt_NV12, "NV12", 2, {8, 16, 0}, {1, 2, 1}, {1, 2, 1}},
    {eImgFmt_YV12, "YV12", 3, {8, 8, 8}, {1, 2, 2}, {1, 2, 2}},
    {eImgFmt_Y8, "Y8", 1, {8, 0, 0}, {1, 1, 1}, {1, 1, 1}},
    {eImgFmt_YUV_P010, "YUV_P010", 2, {16, 32, 0}, {1, 2, 1}, {1, 2, 1}},
    {eImgFmt_BAYER10, "BAYER10", 1, {10, 0, 0}, {1, 1, 1}, {1, 1, 1}},
    {eImgFmt_BAYER16_UNPAK, "BAYER16_UNPAK", 1, {16, 0, 0}, {1, 1, 1}, {1, 1, 1}},
    {eImgFmt_BAYER14_UNPAK, "BAYER14_UNPAK", 1, {16, 0, 0}, {1, 1, 1}, {1, 1, 1}},
    {eImgFmt_BAYER12_UNPAK, "BAYER12_UNPAK", 1, {16, 0, 0}, {1, 1, 1}, {1, 1, 1}},
};

const Rule* find(int format) {
    for (const Rule& r : kRules)
        if (r.format == format) return &r;
    return nullptr;
}

}  // namespace

bool isKnown(int format) { return find(format) != nullptr; }

size_t queryPlaneCount(int format) {
    const Rule* r = find(format);
    return r ? r->planes : 0;
}

size_t queryPlaneBitsPerPixel(int format, size_t plane) {
    const Rule* r = find(format);
    return (r && plane < r->planes) ? r->bits[plane] : 0;
}

size_t queryPlaneWidthInPixels(int format, size_t plane, size_t width) {
    const Rule* r = find(format);
    return (r && plane < r->planes) ? width / r->wDiv[plane] : 0;
}

size_t queryPlaneHeightInPixels(int format, size_t plane, size_t height) {
    const Rule* r = find(format);
    return (r && plane < r->planes) ? height / r->hDiv[plane] : 0;
}

// Rounds up to whole bytes and adds no other alignment: BAYER10 at width 101 gives 1010 bits, so
// 127 bytes.
size_t queryPlaneStrideInBytes(int format, size_t plane, size_t width) {
    size_t bits = queryPlaneBitsPerPixel(format, plane) * queryPlaneWidthInPixels(format, plane, width);
    return (bits + 7) / 8;
}

const char* queryImageFormatName(int format) {
    const Rule* r = find(format);
    return r ? r->name : "UNKNOWN";
}

}  // namespace Format
}  // namespace Utils
}  // namespace NSCam
