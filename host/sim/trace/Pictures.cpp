/*
 * Makes a reduced RGB copy of an image and draws regions from a decoded block on it. makeThumbnail
 * runs first and keeps the source size next to the small pixels, because writeOutlined places
 * everything in source image pixels and scales it down only when drawing. writeOutlined collects
 * the outlines first, skipping absent or malformed fields, then draws them, saves the PNG and
 * returns the list of what it drew.
 */
#include "trace/Pictures.h"

#include <algorithm>

#include "PlotCanvas.h"
#include "PngWriter.h"

namespace camsim {
namespace trace {

using nlohmann::json;

namespace {

// An upper limit: the step is a whole number, so thumbnails usually come out narrower.
constexpr int kThumbWidth = 360;

struct Box {
    double x, y, w, h;  // image pixels
};

// Guards the indexing that follows: a missing element or a text in its place makes the caller skip
// the field. Any JSON number passes, whole or not.
bool ints(const json& v, size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (const json& e : v)
        if (!e.is_number()) return false;
    return true;
}

// Active-array pixels to image pixels, when the block says the array's size.
bool activeToImage(const json& block, const Thumbnail& t, Box& b) {
    auto a = block.find("activeArraySize");
    if (a == block.end() || !ints(*a, 2) || (*a)[0].get<double>() <= 0 || (*a)[1].get<double>() <= 0) return false;
    // Each axis has its own factor: an image 4000 wide on an array 8000 wide gives sx 0.5, so x
    // 1000 becomes 500. b is changed only when the function returns true.
    double sx = t.srcW / (*a)[0].get<double>(), sy = t.srcH / (*a)[1].get<double>();
    b = Box{b.x * sx, b.y * sy, b.w * sx, b.h * sy};
    return true;
}

// One pixel of slack at the right and bottom still accepts a rectangle whose edge is given as the
// width itself, which corners() turns into width + 1.
bool fits(const Box& b, const Thumbnail& t) { return b.x >= 0 && b.y >= 0 && b.x + b.w <= t.srcW + 1 && b.y + b.h <= t.srcH + 1; }

// Inclusive left, top, right, bottom.
Box corners(const json& v) {
    // Both edges belong to the rectangle, so left 0 and right 99 give a width of 100.
    return Box{v[0].get<double>(), v[1].get<double>(), v[2].get<double>() - v[0].get<double>() + 1,
               v[3].get<double>() - v[1].get<double>() + 1};
}

}  // namespace

bool makeThumbnail(const NSCam::IImageBuffer& image, const std::string& buffer, int sensorId, Thumbnail& out) {
    const int w = image.getImgSize().w;
    // Rounds up so that the limit holds: a width of 4000 gives step 12 and about 333 pixels, and a
    // width up to 360 gives step 1.
    const int step = std::max(1, (w + kThumbWidth - 1) / kThumbWidth);
    out.buffer = buffer;
    out.sensorId = sensorId;
    out.srcW = w;
    out.srcH = image.getImgSize().h;
    return yuvToRgb(image, step, out.rgb, &out.w, &out.h, nullptr);
}

json writeOutlined(const Thumbnail& t, const json& block, bool streaming, const std::string& path, std::string* error) {
    struct Outline {
        std::string what;
        Box box;
        Rgb colour;
    };
    std::vector<Outline> outlines;
    const Rgb green{40, 220, 60}, yellow{250, 220, 0}, blue{40, 120, 255}, magenta{230, 40, 200}, orange{255, 140, 0};
    if (block.is_object()) {
        for (const char* f : {streaming ? "faceInfoPreview.rects" : "faceInfo.rects"}) {
            auto it = block.find(f);
            if (it == block.end() || !it->is_array()) continue;
            for (const json& r : *it) {
                if (!ints(r, 4)) continue;
                Box b = corners(r);
                // The order matters: a box that fits is kept as it is, and only one that does not
                // is rescaled in place by activeToImage. If that fails too, the box is dropped.
                if (fits(b, t) || activeToImage(block, t, b)) outlines.push_back({"face", b, green});
            }
        }
        for (const char* f : {"cropRegion", "p1YuvCrop", "p1ScalerCrop"}) {
            if (!streaming) break;
            auto it = block.find(f);
            if (it == block.end() || !ints(*it, 4)) continue;  // width, height, x, y
            Box b{(*it)[2].get<double>(), (*it)[3].get<double>(), (*it)[0].get<double>(), (*it)[1].get<double>()};
            // These crops are always rescaled, with no fits() test, because one lying inside a
            // smaller image would look like image pixels.
            if (b.w > 0 && b.h > 0 && activeToImage(block, t, b)) outlines.push_back({f, b, yellow});
        }
        auto woi = block.find("zoomWoiRect");
        if (!streaming && woi != block.end() && ints(*woi, 4)) {
            Box b = corners(*woi);
            // An all-zero rectangle comes out of corners() as 1 by 1, so sizes must exceed 1 to
            // count as set.
            if (b.w > 1 && b.h > 1 && (fits(b, t) || activeToImage(block, t, b))) outlines.push_back({"zoomWoiRect", b, yellow});
        }
        for (const auto& roi : {std::make_pair("afRoi", blue), std::make_pair(streaming ? "aeRoi[0]" : "aeRoi[1]", magenta)}) {
            auto it = block.find(roi.first);
            if (it == block.end() || !ints(*it, 4)) continue;
            Box b = corners(*it);
            if (b.w <= 1 || b.h <= 1) continue;
            if (fits(b, t) || activeToImage(block, t, b)) outlines.push_back({roi.first, b, roi.second});
        }
        // The zoom crop of the role this camera plays.
        for (int k = 0; k < 4 && t.sensorId >= 0; ++k) {
            std::string role = "satCamParams[" + std::to_string(k) + "].";
            auto id = block.find(role + "cameraID");
            auto aw = block.find(role + "activeWidth");
            auto ah = block.find(role + "activeHeight");
            auto rect = block.find("previewZoomRects[" + std::to_string(k) + "]");
            // All three fields are needed: the role's active size for the scale and its zoom
            // rectangle for the box. Only the camera id has a default to fall back on.
            if (aw == block.end() || ah == block.end() || rect == block.end() || !ints(*rect, 4)) continue;
            // A camera id left at the block's default (0) is not among the written fields.
            const int camera = id == block.end() ? 0 : id->get<int>();
            if (camera != t.sensorId || aw->get<double>() <= 0 || ah->get<double>() <= 0) continue;
            Box b = corners(*rect);
            double sx = t.srcW / aw->get<double>(), sy = t.srcH / ah->get<double>();
            outlines.push_back({"zoom crop of role " + std::to_string(k), Box{b.x * sx, b.y * sy, b.w * sx, b.h * sy},
                                orange});
        }
    }
    PlotCanvas c(t.w, t.h, t.rgb);
    const double s = t.srcW > 0 ? double(t.w) / t.srcW : 1.0;
    json drawn = json::array();
    for (const Outline& o : outlines) {
        // Positions are cut to whole thumbnail pixels, and a tiny region still gets a width and
        // height of at least 2.
        int x = int(o.box.x * s), y = int(o.box.y * s), w = std::max(2, int(o.box.w * s)), h = std::max(2, int(o.box.h * s));
        c.frame(x, y, w, h, o.colour);
        // A second frame one pixel further in makes the outline two pixels thick.
        c.frame(x + 1, y + 1, w - 2, h - 2, o.colour);
        drawn.push_back({{"what", o.what}, {"rect", {int(o.box.x), int(o.box.y), int(o.box.w), int(o.box.h)}}});
    }
    // Null is kept for a failed save; a picture with no outlines returns an empty array.
    if (!c.savePng(path, error)) return nullptr;
    return drawn;
}

}  // namespace trace
}  // namespace camsim
