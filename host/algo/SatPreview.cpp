// Reference merge of the multi-camera zoom preview: the master camera's input,
// cropped by the zoom block's preview rectangle of its role and scaled
// (bilinear) to each output, so a zoom sweep stays continuous across the
// hand-over from one camera to the next.
//
// Master: among the inputs whose camera record (satCameraInputs[i]) is valid
// and whose camera id has an enabled role slot, the one with the largest basic
// zoom ratio not above the record's zoom ratio; the smallest basic ratio when
// none is low enough; input 0 when no input has a slot. The block then gets
// that camera as recommended and current master, shift 0, and the crop used
// (inclusive, in the master image's pixels) as satOutputCropRect.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ImageOps.h"
#include "MappedFd.h"
#include "SatPreview.h"

namespace kelostandin {
namespace detail {
namespace {

std::atomic<bool> pixelWork{true};

struct Img {
    std::unique_ptr<MappedFd> map;
    size_t w = 0, h = 0, stride = 0, size0 = 0, size1 = 0;
};

bool mapImage(const VImageInfo& r, Img* img) {
    if (r.width <= 0 || r.height <= 0 || r.stride < r.width || r.planeSize[0] <= 0 || r.planeSize[1] < 0 ||
        static_cast<size_t>(r.planeSize[0]) < static_cast<size_t>(r.stride) * static_cast<size_t>(r.height))
        return false;
    img->w = static_cast<size_t>(r.width);
    img->h = static_cast<size_t>(r.height);
    img->stride = static_cast<size_t>(r.stride);
    img->size0 = static_cast<size_t>(r.planeSize[0]);
    img->size1 = static_cast<size_t>(r.planeSize[1]);
    img->map.reset(new MappedFd(r.fd[0], img->size0 + img->size1));
    return img->map->valid();
}

// A sample's value rounded as std::lround does (half away from zero), for the
// non-negative values a bilinear blend gives, without the library call.
inline uint8_t roundSample(double v) {
    long r = static_cast<long>(v + 0.5);
    if (v < static_cast<double>(r) - 0.5) --r;  // v + 0.5 itself rounded up (v just under a half)
    return static_cast<uint8_t>(r);
}

// Bilinear scaling of a w x h window at (x0, y0) of a plane whose samples are
// `elem` bytes (2 for interleaved chroma) into a dw x dh plane. The source
// columns and weights of each output column are the same on every row, so
// they are worked out once.
KELOSTANDIN_MAPPED_PIXELS void scale(const uint8_t* src, size_t sstride, double x0, double y0, double w, double h,
                                     size_t sw, size_t sh, uint8_t* dst, size_t dstride, size_t dw, size_t dh,
                                     size_t elem) {
    struct Column {
        size_t ix, ix1;
        double ax;
    };
    std::vector<Column> cols(dw);
    for (size_t x = 0; x < dw; ++x) {
        double fx = x0 + (static_cast<double>(x) + 0.5) * w / static_cast<double>(dw) - 0.5;
        fx = std::min(std::max(fx, 0.0), static_cast<double>(sw - 1));
        size_t ix = static_cast<size_t>(fx);
        cols[x] = {ix * elem, std::min(ix + 1, sw - 1) * elem, fx - static_cast<double>(ix)};
    }
    for (size_t y = 0; y < dh; ++y) {
        double fy = y0 + (static_cast<double>(y) + 0.5) * h / static_cast<double>(dh) - 0.5;
        fy = std::min(std::max(fy, 0.0), static_cast<double>(sh - 1));
        size_t iy = static_cast<size_t>(fy);
        size_t iy1 = std::min(iy + 1, sh - 1);
        double ay = fy - static_cast<double>(iy);
        const uint8_t* r0 = src + iy * sstride;
        const uint8_t* r1 = src + iy1 * sstride;
        uint8_t* out = dst + y * dstride;
        for (size_t x = 0; x < dw; ++x) {
            const Column& k = cols[x];
            for (size_t c = 0; c < elem; ++c) {
                double a = r0[k.ix + c], b = r0[k.ix1 + c];
                double d = r1[k.ix + c], e = r1[k.ix1 + c];
                double v = (a * (1 - k.ax) + b * k.ax) * (1 - ay) + (d * (1 - k.ax) + e * k.ax) * ay;
                out[x * elem + c] = roundSample(v);
            }
        }
    }
}

int slotOf(const CameraAlgoParams& b, MINT32 cameraId) {
    for (int k = 0; k < 4; ++k)
        if (b.satCamParams[k].enable && b.satCamParams[k].cameraID == cameraId) return k;
    return -1;
}

float basicOf(const SatCamParams& p) {
    return (std::isfinite(p.basicZoomRatio) && p.basicZoomRatio > 0.0f) ? p.basicZoomRatio : 1.0f;
}

}  // namespace

void setPixelWork(bool on) { pixelWork = on; }
bool pixelWorkOn() { return pixelWork; }

int satPreview(const VImageInfoList& in, const VImageInfoList& out, CameraAlgoParams* b) {
    if (in.empty() || out.empty() || !b) return 1;
    size_t master = 0;
    int masterSlot = -1;
    float best = 0.0f, smallest = 0.0f;
    int smallestIdx = -1;
    bool found = false;
    size_t cameras = std::min<size_t>(in.size(), 4);
    for (size_t i = 0; i < cameras; ++i) {
        const SatCameraInput& r = b->satCameraInputs[i];
        int k = r.isValid ? slotOf(*b, r.cameraId) : -1;
        if (k < 0) continue;
        float basic = basicOf(b->satCamParams[k]);
        if (smallestIdx < 0 || basic < smallest) smallest = basic, smallestIdx = static_cast<int>(i);
        if (basic <= r.zoomRatio && (!found || basic > best)) {
            best = basic;
            master = i;
            masterSlot = k;
            found = true;
        }
    }
    if (!found && smallestIdx >= 0) {
        master = static_cast<size_t>(smallestIdx);
        masterSlot = slotOf(*b, b->satCameraInputs[master].cameraId);
    }

    const VImageInfo& src = in[master];
    if (src.width <= 0 || src.height <= 0) return 1;
    // The role's preview rectangle is in active-array pixels; the input image
    // shows the whole array.
    double cx = 0, cy = 0, cw = src.width, ch = src.height;
    if (masterSlot >= 0) {
        const SatCamParams& p = b->satCamParams[masterSlot];
        const __tagKeloRect& z = b->previewZoomRects[masterSlot];
        if (p.activeWidth > 0 && p.activeHeight > 0 && z.right >= z.left && z.bottom >= z.top) {
            double sx = static_cast<double>(src.width) / p.activeWidth;
            double sy = static_cast<double>(src.height) / p.activeHeight;
            cx = z.left * sx;
            cy = z.top * sy;
            cw = (static_cast<double>(z.right) - z.left + 1) * sx;
            ch = (static_cast<double>(z.bottom) - z.top + 1) * sy;
            cx = std::min(std::max(cx, 0.0), static_cast<double>(src.width - 1));
            cy = std::min(std::max(cy, 0.0), static_cast<double>(src.height - 1));
            cw = std::min(std::max(cw, 1.0), src.width - cx);
            ch = std::min(std::max(ch, 1.0), src.height - cy);
        }
    }
    MINT32 id = (masterSlot >= 0) ? b->satCameraInputs[master].cameraId : b->satCameraInputs[0].cameraId;
    b->satRecommendMasterCamera = id;
    b->satCurrentMasterCameraId = id;
    b->satShiftX = 0;
    b->satShiftY = 0;
    b->satOutputCropRect[0] = static_cast<MINT32>(cx);
    b->satOutputCropRect[1] = static_cast<MINT32>(cy);
    b->satOutputCropRect[2] = static_cast<MINT32>(cx + cw) - 1;
    b->satOutputCropRect[3] = static_cast<MINT32>(cy + ch) - 1;
    if (!pixelWork) return 0;

    Img s;
    if (!mapImage(src, &s)) return 1;
    int st = 0;
    for (const VImageInfo& o : out) {
        Img d;
        if (!mapImage(o, &d) || o.fd[0] == src.fd[0]) {
            st = 1;
            continue;
        }
        uint8_t* sb = s.map->data();
        uint8_t* db = d.map->data();
        scale(sb, s.stride, cx, cy, cw, ch, s.w, s.h, db, d.stride, d.w, d.h, 1);
        // Interleaved chroma: half the rows, pairs of bytes.
        size_t sh1 = std::min(s.h / 2, s.size1 / s.stride), dh1 = std::min(d.h / 2, d.size1 / d.stride);
        if (sh1 > 0 && dh1 > 0 && s.w >= 2 && d.w >= 2)
            scale(sb + s.size0, s.stride, cx / 2, cy / 2, cw / 2, ch / 2, s.w / 2, sh1, db + d.size0, d.stride,
                  d.w / 2, dh1, 2);
    }
    return st;
}

}  // namespace detail
}  // namespace kelostandin

namespace kelostandin {
void setPixelWork(bool on) { detail::setPixelWork(on); }
}  // namespace kelostandin
