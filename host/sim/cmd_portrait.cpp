// camsim portrait: a dual-camera portrait capture on the dual-camera device,
// through the depth provider and then the bokeh provider, as the HAL drives
// them: a synthetic scene (a near subject with a face before a textured far
// background) seen by the main camera and, shifted by disparity, by the
// second one; the depth map, the bokeh output, the block fields each wrote,
// and the statuses of a few invalid requests.
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <kelo_standin/AlgoRecorder.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Device.h"
#include "DisparityFile.h"
#include "PngWriter.h"
#include "SceneInput.h"
#include "SimCommand.h"
#include "kelo3rd/CameraAlgoParams.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using nlohmann::json;
using kelostandin::Op;

struct Options {
    int width = 1600;
    int height = 1200;
    int disparity = 48;  // of the subject between the views, in image pixels
    unsigned seed = 1;
    std::string truth;  // ground-truth disparity of a photographed pair (.npz)
};
// The option parser writes into this one global and runPortrait reads it back. The range checks
// are made in runPortrait, so nothing may rely on these values before that.
Options gOpt;

// Active array of the dual device's main sensor, which the face tags of a
// photograph are given in (the image is scaled onto it).
MSize mainActiveArray() {
    // The first id of the dual device is taken as the main camera. With no sensor known, 4000x3000
    // is returned, so the divisions and scalings that use this size still have a non-zero array to
    // work with.
    const std::vector<int> ids = camsim::logicalDualSensors();
    const camsim::SimSensor* s = ids.empty() ? nullptr : camsim::sensor(ids.front());
    return s ? s->activeArray : MSize(4000, 3000);
}

// The scene in the main camera's image coordinates.
struct Scene {
    // Filled by position in runPortrait, so the order of the fields matters. For 1600x1200 and
    // disparity 48 the face is centred at (800, 432) with radius 150, the shoulders at (800, 1140)
    // with radius 320, and the shifts are 48 for the subject and 4 for the background.
    int w, h;
    int headX, headY, headR;   // the face
    int bodyX, bodyY, bodyR;   // shoulders, cut by the bottom edge
    int dSubject, dBackground;

    bool head(int x, int y) const { return (x - headX) * (x - headX) + (y - headY) * (y - headY) < headR * headR; }
    bool body(int x, int y) const {
        int dx = x - bodyX, dy = y - bodyY;
        // The doubled vertical term makes an ellipse, wider than it is high. With bodyR 320 it
        // reaches 320 pixels sideways but about 226 up and down, so at height 1200 it starts near
        // row 914 and runs past the bottom edge.
        return dx * dx + 2 * dy * dy < bodyR * bodyR;
    }
    // Joins the face to the shoulders. In the default scene the face ends at row 582 and the
    // shoulders start near 914, and without this strip background would show between them.
    bool neck(int x, int y) const { return std::abs(x - headX) < headR / 2 && y > headY && y < bodyY; }
    bool subject(int x, int y) const { return head(x, y) || neck(x, y) || body(x, y); }
    // The MSize half carries the right and bottom edges, not a width and height. activeFaceBox
    // scales it as a corner and the metadata builders pass it on as one. The default scene gives
    // (650, 282) to (950, 582).
    MRect faceBox() const { return MRect(MPoint(headX - headR, headY - headR), MSize(headX + headR, headY + headR)); }
};

// A fixed mix of position and salt, so the same coordinates give the same value on every run. The
// arithmetic is unsigned and may wrap. Callers pass different salts to keep the subject texture,
// the background blocks, the background grain and the noise unrelated.
uint32_t hash(uint32_t x, uint32_t y, uint32_t salt) {
    uint32_t v = x * 73856093u ^ y * 19349663u ^ salt * 83492791u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return v ^ (v >> 15);
}

struct Pixel {
    int y, v, u;
};

// World texture: the subject's skin and shirt, the far background's blocks;
// both carry fine texture so that the views can be matched.
Pixel subjectAt(const Scene& s, int x, int y) {
    // One value for each 3x3 cell, from -20 to 19. It depends on scene coordinates, so the texture
    // moves with the subject when the second view shifts it, and that is what a matcher can lock
    // onto.
    int t = static_cast<int>(hash(static_cast<uint32_t>(x / 3), static_cast<uint32_t>(y / 3), 7) % 40) - 20;
    if (s.head(x, y) || s.neck(x, y)) return {175 + t, 150, 110};
    // Diagonal stripes 24 pixels wide, 20 brighter or darker in turn. Together with the grain,
    // shirt luma runs from 55 to 134, below the 155 to 194 of the skin.
    int stripe = ((x + y) / 24) % 2 ? 20 : -20;
    return {95 + stripe + t, 170, 110};
}

Pixel backgroundAt(int x, int y) {
    // An 80-pixel block adds 0 to 119 and the 3-pixel grain -30 to 29, so background luma runs
    // from 40 to 218. The block value also tints the chroma slightly.
    int block = static_cast<int>(hash(static_cast<uint32_t>(x / 80), static_cast<uint32_t>(y / 80), 3) % 120);
    int t = static_cast<int>(hash(static_cast<uint32_t>(x / 3), static_cast<uint32_t>(y / 3), 11) % 60) - 30;
    return {70 + block + t, 118 + block / 8, 140 - block / 10};
}

// The main view (second = false) or the second view, whose camera sits to the
// main one's right: near things appear further left in it.
void drawView(const Scene& s, bool second, camhal::HostImageBuffer& img, uint32_t noiseSeed) {
    uint8_t* py = img.plane(0);
    uint8_t* puv = img.plane(1);
    const size_t ys = img.getBufStridesInBytes(0), uvs = img.getBufStridesInBytes(1);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            // A pixel of the second view shows the scene point that lies the disparity further
            // right. With a shift of 48, the face centre at scene column 800 lands on column 752
            // of the second view.
            int xs = second ? x + s.dSubject : x;
            // The subject is tested first with its own shift, so it covers the background in both
            // views. Where it is absent the background is sampled with the smaller shift, which
            // also fills the strip that the subject hides in the main view. The texture is
            // computed, so samples past the right edge need no clamping.
            Pixel p = s.subject(xs, y) ? subjectAt(s, xs, y) : backgroundAt(second ? x + s.dBackground : x, y);
            // Noise from -4 to 4, keyed on the view's own pixel position and seed. It therefore
            // stays fixed to the sensor and does not follow the scene shift, unlike the texture.
            int noise = static_cast<int>(hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), noiseSeed) % 9) - 4;
            py[y * ys + x] = static_cast<uint8_t>(std::min(255, std::max(0, p.y + noise)));
            // NV21 keeps one chroma pair for each 2x2 block, V before U. The top-left pixel
            // supplies it. The write at x + 1 stays inside the row because runPortrait admits even
            // widths alone.
            if ((x % 2) == 0 && (y % 2) == 0) {
                puv[(y / 2) * uvs + x] = static_cast<uint8_t>(p.v);
                puv[(y / 2) * uvs + x + 1] = static_cast<uint8_t>(p.u);
            }
        }
}

// Mean absolute horizontal luma step over a region: how sharp it is.
double sharpness(const IImageBuffer& img, const Scene& s, const std::function<bool(int, int)>& in) {
    const uint8_t* y = reinterpret_cast<const uint8_t*>(img.getBufVA(0));
    const size_t st = img.getBufStridesInBytes(0);
    double sum = 0;
    long n = 0;
    // Samples every second row and every second pixel pair. Both pixels of a pair must lie in the
    // region, so the strong edge along the subject's outline does not count as sharpness of either
    // side.
    for (int r = 0; r < s.h; r += 2)
        for (int c = 1; c < s.w; c += 2)
            if (in(c, r) && in(c - 1, r)) {
                sum += std::abs(int(y[r * st + c]) - int(y[r * st + c - 1]));
                ++n;
            }
    // An empty region gives 0, the same figure as a perfectly flat one.
    return n ? sum / double(n) : 0.0;
}

// Averages the map over a region given in image coordinates. The map may be smaller than the
// image, so each map pixel is scaled up before the test: in a 480-wide map of a 1600-wide image,
// column 240 is tested at image column 800. It reads one byte per pixel, and returns 0 if no map
// pixel falls in the region.
double meanDepth(const IImageBuffer& map, const Scene& s, const std::function<bool(int, int)>& in) {
    const uint8_t* y = reinterpret_cast<const uint8_t*>(map.getBufVA(0));
    const int mw = map.getImgSize().w, mh = map.getImgSize().h;
    double sum = 0;
    long n = 0;
    for (int r = 0; r < mh; ++r)
        for (int c = 0; c < mw; ++c)
            if (in(c * s.w / mw, r * s.h / mh)) {
                sum += y[r * map.getBufStridesInBytes(0) + c];
                ++n;
            }
    return n ? sum / double(n) : 0.0;
}

// The face's corners in the active array's coordinates of the dual device's
// main sensor (its whole array over the image).
MRect activeFaceBox(const Scene& s) {
    if (const camsim::Scene* photo = camsim::activeScene()) {
        // The largest detected face; without one, a centred box stands for the subject.
        const MSize a = mainActiveArray();
        std::vector<MRect> faces = camsim::faceTagRects(*photo, photo->cover(s.w, s.h), a.w, a.h);
        if (!faces.empty()) return faces[0];
        // Corners again, not a size: a 4000x3000 array gives (1600, 1200) to (2400, 1800).
        return MRect(MPoint(a.w * 2 / 5, a.h * 2 / 5), MSize(a.w * 3 / 5, a.h * 3 / 5));
    }
    const MSize aa = mainActiveArray();
    // Scales one edge, multiplying in 64 bits before the division so that precision is kept and
    // large arrays cannot overflow. On a 4000x3000 array the default face becomes (1625, 705) to
    // (2375, 1455).
    auto toActive = [&](int v, int img, int active) { return static_cast<int>(int64_t(v) * active / img); };
    MRect f = s.faceBox();
    return MRect(MPoint(toActive(f.p.x, s.w, aa.w), toActive(f.p.y, s.h, aa.h)),
                 MSize(toActive(f.s.w, s.w, aa.w), toActive(f.s.h, s.h, aa.h)));
}

// The face tag: the scene's face, or every face detected in the photograph (none without any).
IMetadata::IEntry faceEntry(const Scene& s) {
    // Stays empty for a photograph in which no face was detected. portraitApp relies on that to
    // leave the tag out.
    IMetadata::IEntry e(MTK_STATISTICS_FACE_RECTANGLES);
    if (const camsim::Scene* photo = camsim::activeScene()) {
        const MSize a = mainActiveArray();
        for (const MRect& r : camsim::faceTagRects(*photo, photo->cover(s.w, s.h), a.w, a.h)) e.push_back(r);
    } else {
        e.push_back(activeFaceBox(s));
    }
    return e;
}

// Application metadata for both negotiations and both captures. An engineerMode other than 0 is
// passed by the bypass request near the end of runPortrait.
IMetadata portraitApp(const Scene& s, MINT32 engineerMode = 0) {
    MRect face = activeFaceBox(s);
    IMetadata m = camhal::MetaBuilder()
        .i32(KELO_CONTROL_CURRENTMODE, 0x20)
        .i32(KELO_CONTROL_ENGINEER_MODE, engineerMode)
        .i32(KELO_CONTROL_PORTRAIT_STYLE, 1)
        .i32(KELO_CONTROL_PORTRAIT_STATE, 1)
        .i32(KELO_CONTROL_BEAUTY_STATE, 1)
        .i32(KELO_CONTROL_BOKEH_FACULA, 2)
        .i32(ANDROID_JPEG_ORIENTATION, 90)
        .add<MINT32>(ANDROID_CONTROL_AE_REGIONS, {face.p.x, face.p.y, face.s.w, face.s.h, 1})
        .build();
    IMetadata::IEntry faces = faceEntry(s);
    // The tag is left out altogether when there are no faces, not sent empty. The metering region
    // above is still set in that case, from the centred box of activeFaceBox.
    if (faces.count() > 0) m.update(MTK_STATISTICS_FACE_RECTANGLES, faces);
    return m;
}

// Fixed capture results, so the block fields derived from them can be compared between runs. The
// exposure time is in nanoseconds, here 20 ms. The focus region carries the same face corners as
// the metering region.
IMetadata portraitDynamic(const Scene& s) {
    MRect f = activeFaceBox(s);
    return camhal::MetaBuilder()
        .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 2048)
        .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 5120)
        .i64(ANDROID_SENSOR_EXPOSURE_TIME, 20000000)
        .i32(MTK_3A_FEATURE_AWB_CCT, 5000)
        .i32(MTK_STEREO_FEATURE_DOF_LEVEL, 8)
        .u8(MTK_CONTROL_AF_MODE, 4)
        .u8(MTK_CONTROL_AF_STATE, 2)
        .add<MINT32>(MTK_3A_FEATURE_AF_ROI, {0, 1, f.p.x, f.p.y, f.s.w, f.s.h, 1})
        .build();
}

json rectJson(const __tagKeloRect& r) { return {r.left, r.top, r.right, r.bottom}; }

json depthBlockJson(const CameraAlgoParams& b) {
    json faces = json::array();
    // The count comes from the block, so it is capped at the array's length before it is used as
    // an index, and a negative count lists nothing. The raw faceNum is still reported below, so a
    // count above the cap shows up in the trace.
    for (int i = 0; i < std::min<int>(b.faceInfo.faceNum, KELO_MAX_FACES); ++i) faces.push_back(rectJson(b.faceInfo.rect[i]));
    char mode[32];
    std::snprintf(mode, sizeof(mode), "0x%llx", static_cast<unsigned long long>(b.shotMode));
    // The two char arrays are read with strnlen because a value that fills its array has no
    // terminator. The shot mode is written as hexadecimal text, since JSON numbers have no
    // hexadecimal form.
    return {{"pipelineCameraIdShot", b.pipelineCameraIdShot},
            {"cameraFacingShot", b.cameraFacingShot},
            {"cameraTypeShot", std::string(b.cameraTypeShot, strnlen(b.cameraTypeShot, sizeof(b.cameraTypeShot)))},
            {"cameraCompositionShot",
             std::string(b.cameraCompositionShot, strnlen(b.cameraCompositionShot, sizeof(b.cameraCompositionShot)))},
            {"jpegOrientation", b.jpegOrientation},
            {"faceInfo", {{"faceNum", b.faceInfo.faceNum}, {"rects", faces}}},
            {"afRoi", rectJson(b.afRoi)},
            {"captureAeRoi", rectJson(b.aeRoi[1])},
            {"afStatus", b.afStatus},
            {"awbShotCct", b.awbShotCct},
            {"shotTotalGain", b.shotTotalGain},
            {"shotExposureMs", b.shotExposureMs},
            {"prvBokehLevel", b.prvBokehLevel},
            {"shotRefocusLevel", b.shotRefocusLevel},
            {"portraitStyleShot", b.portraitStyleShot},
            {"portraitShotState", b.portraitShotState},
            {"beautyShotState", b.beautyShotState},
            {"bokeh_facula", b.bokeh_facula},
            {"distortionFlag", b.distortionFlag},
            {"shotMode", mode}};
}

json bokehBlockJson(const CameraAlgoParams& b) {
    char mode[32];
    std::snprintf(mode, sizeof(mode), "0x%llx", static_cast<unsigned long long>(b.shotMode));
    return {{"pipelineCameraIdShot", b.pipelineCameraIdShot},
            {"jpegOrientation", b.jpegOrientation},
            {"isMirror", b.isMirror},
            {"shotMode", mode}};
}

// Shared by the requests of one capture: the depth request writes map, and the bokeh request then
// reads that same buffer.
struct Images {
    std::shared_ptr<camhal::HostImageBuffer> main, second, map, out;
};

// Builds a complete, valid request each time, so a caller can drop or replace one handle to make
// an invalid case without touching the others. Both cameras get the same dynamic metadata, and the
// HAL and output metadata start empty.
std::shared_ptr<Depth::Request> depthRequest(const Images& im, const IMetadata& app, const IMetadata& dyn) {
    auto r = std::make_shared<Depth::Request>();
    r->mIBufferFull = camhal::bufferHandle(im.main, "main");
    r->mIBufferFull2 = camhal::bufferHandle(im.second, "second");
    r->mOBufferDepth = camhal::bufferHandle(im.map, "depth map");
    r->mIMetadataApp = camhal::metadataHandle(app, "app");
    r->mIMetadataDynamic = camhal::metadataHandle(dyn, "dynamic");
    r->mIMetadataDynamic2 = camhal::metadataHandle(dyn, "dynamic2");
    r->mIMetadataHal = camhal::metadataHandle(IMetadata(), "hal");
    r->mIMetadataHal2 = camhal::metadataHandle(IMetadata(), "hal2");
    r->mOMetadataApp = camhal::metadataHandle(IMetadata(), "outApp");
    r->mOMetadataHal = camhal::metadataHandle(IMetadata(), "outHal");
    return r;
}

// Takes im.map as an input, so for a meaningful result a depth request on the same Images must
// have completed first.
std::shared_ptr<Bokeh::Request> bokehRequest(const Images& im, const IMetadata& app, const IMetadata& dyn) {
    auto r = std::make_shared<Bokeh::Request>();
    r->mIBufferFull = camhal::bufferHandle(im.main, "main");
    r->mIBufferDepth = camhal::bufferHandle(im.map, "depth map");
    r->mOBufferFull = camhal::bufferHandle(im.out, "out");
    r->mIMetadataApp = camhal::metadataHandle(app, "app");
    r->mIMetadataDynamic = camhal::metadataHandle(dyn, "dynamic");
    r->mIMetadataHal = camhal::metadataHandle(IMetadata(), "hal");
    r->mOMetadataApp = camhal::metadataHandle(IMetadata(), "outApp");
    r->mOMetadataHal = camhal::metadataHandle(IMetadata(), "outHal");
    return r;
}

template <class Kind>
MERROR completedStatus(camhal::ProviderDriver<Kind>& drv, typename camhal::ProviderDriver<Kind>::RequestPtr req) {
    size_t before = drv.callback()->completed().size();
    drv.process(req);
    auto done = drv.callback()->completed();
    return done.size() > before ? done.back().second : 1;
}

// The depth map against a ground-truth disparity of the photographed pair:
// each map pixel's disparity (its value x max / 255, map pixels) against the
// truth under its centre scaled to map pixels, over the pixels with a truth.
struct TruthMeasure {
    // Every figure stays 0 when no map pixel has a usable truth, so pixels must be looked at
    // before the others are believed.
    long pixels = 0;
    double correlation = 0;      // Pearson, map value against truth
    double badRate = 0;          // share off by more than 1 map pixel
    double beyondRange = 0;      // share whose truth exceeds the map's range
    int maxDisparity = 0;
    // The same two over the pixels whose truth lies within the map's range.
    double correlationInRange = 0, badRateInRange = 0;
};

// Pearson correlation and count of sums over pairs (got, want).
struct Correlation {
    // Running sums are enough for the correlation, so the pairs need not be stored. The sums are
    // of raw values, and value() takes the means out afterwards.
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    long n = 0, bad = 0;
    void add(double got, double want) {
        sx += got;
        sy += want;
        sxx += got * got;
        syy += want * want;
        sxy += got * want;
        ++n;
        // An error of exactly one map pixel still counts as good.
        if (std::fabs(got - want) > 1.0) ++bad;
    }
    double value() const {
        if (n == 0) return 0;
        // For the pairs (1, 2) and (3, 4) the covariance is 14/2 - 2*3 = 1 and both variances are
        // 1, so the correlation is 1 although each value is off by one. A constant offset does not
        // show here, which is why badRate is kept beside it.
        const double m = double(n), cov = sxy / m - (sx / m) * (sy / m);
        const double vx = sxx / m - (sx / m) * (sx / m), vy = syy / m - (sy / m) * (sy / m);
        // A constant map or a constant truth has no variance. The result is then 0 instead of a
        // division by zero.
        return vx > 0 && vy > 0 ? cov / std::sqrt(vx * vy) : 0;
    }
    double badRate() const { return n ? double(bad) / n : 0; }
};

TruthMeasure compareWithTruth(const IImageBuffer& map, const camsim::DisparityMap& truth,
                              const camsim::PictureRegion& region) {
    TruthMeasure t;
    const int mw = map.getImgSize().w, mh = map.getImgSize().h;
    // The disparity that map value 255 stands for. A 480-wide map gives 24, and maps narrower than
    // 100 pixels use the floor of 4. It must agree with the scale the map was made with, or the
    // bad-pixel rates mean nothing.
    t.maxDisparity = std::max(4, mw / 20);
    // The truth is in picture pixels and the map in its own. With 4000 picture pixels across a
    // 480-wide map the factor is 0.12, so a truth of 100 becomes 12 map pixels.
    const double toMap = mw / region.w;
    const auto* y = reinterpret_cast<const uint8_t*>(map.getBufVA(0));
    Correlation all, inRange;
    for (int r = 0; r < mh; ++r)
        for (int c = 0; c < mw; ++c) {
            // Adding 0.5 samples the middle of the map pixel. With the same sizes and a region
            // starting at 0, map column 0 reads picture column 4 and not 0.
            int px = static_cast<int>(region.x + (c + 0.5) * region.w / mw);
            int py = static_cast<int>(region.y + (r + 0.5) * region.h / mh);
            if (px < 0 || py < 0 || px >= truth.width || py >= truth.height) continue;
            float d = truth.values[static_cast<size_t>(py) * truth.width + px];
            // Pixels without a finite truth are left out of the counts altogether, so gaps in the
            // truth count neither as errors nor as matches.
            if (!std::isfinite(d)) continue;
            // A map value of 128 with a range of 24 reads as about 12.05 map pixels.
            double want = d * toMap, got = y[r * map.getBufStridesInBytes(0) + c] * double(t.maxDisparity) / 255.0;
            all.add(got, want);
            // A truth past the range cannot be expressed by the map, so a second tally without
            // those pixels separates matching errors from saturation. The difference between the
            // two counts gives beyondRange.
            if (want <= t.maxDisparity) inRange.add(got, want);
        }
    t.pixels = all.n;
    t.correlation = all.value();
    t.badRate = all.badRate();
    t.beyondRange = all.n ? double(all.n - inRange.n) / all.n : 0;
    t.correlationInRange = inRange.value();
    t.badRateInRange = inRange.badRate();
    return t;
}

// The caption is escaped because it is used both as an attribute and as text. The source is
// inserted as it stands, so pass a plain relative path.
std::string figure(const std::string& src, const std::string& caption) {
    return "<figure style=\"display:inline-block\"><img width=\"400\" src=\"" + src + "\" alt=\"" +
           camsim::htmlEscape(caption) + "\"><figcaption>" + camsim::htmlEscape(caption) + "</figcaption></figure>";
}

// Returns 2 when the options or the chosen device do not fit, 1 when the run fails, and 0 when
// both captures complete with status 0. The option checks come before the recorder and the
// provider statics are touched.
int runPortrait(camsim::SimContext& ctx) {
    // NV21 halves the chroma in both directions, so odd sizes have no whole chroma plane.
    if (gOpt.width < 64 || gOpt.height < 48 || gOpt.width % 2 || gOpt.height % 2 || gOpt.width > 8000 ||
        gOpt.height > 6000) {
        std::fprintf(stderr, "camsim portrait: --width and --height are even, 64x48 to 8000x6000\n");
        return 2;
    }
    if (gOpt.disparity < 0 || gOpt.disparity > gOpt.width / 4) {
        std::fprintf(stderr, "camsim portrait: --disparity is 0 to a quarter of the width\n");
        return 2;
    }
    const camsim::LogicalDevice* dual = camsim::needLogical("portrait", camsim::LogicalUse::Dual);
    if (!dual) return 2;
    const camsim::Scene* photo = camsim::activeScene();
    const camsim::Scene* photoSecond = camsim::activeSecond();
    camsim::DisparityMap truth;
    // The demo's photographed pair brings its own truth file.
    const std::string truthPath = gOpt.truth.empty() ? camsim::activeTruth() : gOpt.truth;
    if (!truthPath.empty()) {
        std::string terr;
        if (!photoSecond) {
            std::fprintf(stderr, "camsim portrait: --truth needs a photographed pair (--scene and --second)\n");
            return 2;
        }
        if (!camsim::readDisparityNpz(truthPath, truth, &terr)) {
            std::fprintf(stderr, "camsim portrait: %s\n", terr.c_str());
            return 2;
        }
        // The truth is indexed by picture pixel, so a file of another size would be compared at
        // the wrong places.
        if (truth.width != photo->picture.width || truth.height != photo->picture.height) {
            std::fprintf(stderr, "camsim portrait: %s is %dx%d, the pair %dx%d\n", truthPath.c_str(), truth.width,
                         truth.height, photo->picture.width, photo->picture.height);
            return 2;
        }
    }
    camsim::registerStaticMetadata();
    // Clears earlier calls, so that the ones read below belong to this run. Recording of blocks
    // must be on before the captures, since the traces are built from the params stored with each
    // call.
    kelostandin::reset();
    kelostandin::setRecordBlocks(true);
    // Process-wide state, set before the providers are created and negotiated, and the device id
    // is put back to -1 at the end of the run.
    StereoSettingProvider::__logicalDeviceID = dual->id;
    StereoSettingProvider::__imageRatio = StereoHAL::eRatio_4_3;

    const int W = gOpt.width, H = gOpt.height;
    // The background keeps a shift of at least 1: a disparity of 5 divided by 12 gives 0 and is
    // raised to 1.
    Scene s{W, H, W / 2, H * 36 / 100, H / 8, W / 2, H * 95 / 100, W / 5, gOpt.disparity, std::max(1, gOpt.disparity / 12)};
    auto depth = camhal::ProviderDriver<Depth>::fromRegistry("TP_DEPTH");
    auto bokeh = camhal::ProviderDriver<Bokeh>::fromRegistry("TP_BOKEH");
    if (!depth || !bokeh) {
        std::fprintf(stderr, "camsim portrait: TP_DEPTH and TP_BOKEH must be registered\n");
        return 1;
    }
    json trace;
    IMetadata app = portraitApp(s), dyn = portraitDynamic(s);

    // Depth: negotiate, then the capture with the map the selection asked for.
    Depth::Selection dsel;
    // The selection gets its own copy of the metadata, so whatever is done to it during
    // negotiation cannot alter the set used for the captures.
    dsel.mIMetadataApp.setControl(std::make_shared<IMetadata>(app));
    MERROR dneg = depth.negotiate(dsel);
    // The map is allocated as the provider asked. The 480x360 and Y8 fallbacks let the run go on
    // when it named no size or format, and the status recorded below tells whether negotiation
    // succeeded.
    MSize mapSize = dsel.mOBufferDepth.hasSpecifiedSize() ? dsel.mOBufferDepth.getSpecifiedSize() : MSize(480, 360);
    int mapFormat = dsel.mOBufferDepth.getFormats().empty() ? eImgFmt_Y8 : dsel.mOBufferDepth.getFormats()[0];
    trace["depthSelection"] = {{"status", dneg},
                               {"inputFormats", dsel.mIBufferFull.getFormats()},
                               {"mapFormat", mapFormat},
                               {"mapSize", {mapSize.w, mapSize.h}}};
    Images im;
    im.main = camhal::allocImage(eImgFmt_NV21, MSize(W, H));
    im.second = camhal::allocImage(eImgFmt_NV21, MSize(W, H));
    im.map = camhal::allocImage(mapFormat, mapSize);
    im.out = camhal::allocImage(eImgFmt_NV21, MSize(W, H));
    if (!im.main || !im.second || !im.map || !im.out) {
        std::fprintf(stderr, "camsim portrait: cannot allocate the images\n");
        return 1;
    }
    if (photo) {
        // The pair as photographed; one photograph alone is seen by the second
        // camera as a flat picture, shifted by the disparity.
        camsim::Noise n1(gOpt.seed * 2 + 1), n2(gOpt.seed * 2 + 2);
        // One region, fitted to the main photograph, is used for both pictures. Cropping each on
        // its own could add an offset between them and falsify the disparity.
        const camsim::PictureRegion region = photo->cover(W, H);
        camsim::fillNv21(photo->picture, region, *im.main, camsim::noiseOf(n1));
        if (photoSecond)
            camsim::fillNv21(photoSecond->picture, region, *im.second, camsim::noiseOf(n2));
        else
            camsim::fillNv21(photo->picture, region, *im.second, camsim::noiseOf(n2), gOpt.disparity, 0);
    } else {
        // The two views get different seeds, 3 and 4 for seed 1 and 5 and 6 for seed 2, so
        // neighbouring seeds do not share a noise pattern and the views cannot be matched by their
        // noise.
        drawView(s, false, *im.main, gOpt.seed * 2 + 1);
        drawView(s, true, *im.second, gOpt.seed * 2 + 2);
    }
    // A depth request that fails without writing leaves a black map, so the measures and the
    // picture do not depend on what the allocation held.
    std::memset(im.map->plane(0), 0, im.map->getBufSizeInBytes(0));

    depth.init();
    MERROR dst = completedStatus(depth, depthRequest(im, app, dyn));
    auto dcalls = kelostandin::calls(Op::ShotStreamProcessV2);
    // A request refused before the algorithm is called records nothing. The trace then has no
    // depthBlock, and the later readers check for that.
    if (!dcalls.empty() && dcalls.back().params) {
        trace["depthBlock"] = depthBlockJson(*dcalls.back().params);
        trace["depthAlgorithm"] = {{"type", dcalls.back().value}, {"index", dcalls.back().index},
                                   {"status", dcalls.back().status}};
    }
    trace["depthStatus"] = dst;
    if (photo && !dcalls.empty() && dcalls.back().params) {
        const _tagKeloFaceInfo& fi = dcalls.back().params->faceInfo;
        const std::vector<camsim::Box> boxes = camsim::blockFaceBoxes(fi);
        camsim::noteBlockFaces("TP_DEPTH", boxes, photo->cover(W, H), mainActiveArray().w, mainActiveArray().h);
    }

    // Bokeh on the main image and that map.
    Bokeh::Selection bsel;
    bsel.mIMetadataApp.setControl(std::make_shared<IMetadata>(app));
    trace["bokehSelection"] = {{"status", bokeh.negotiate(bsel)},
                               {"depthFormats", bsel.mIBufferDepth.getFormats()},
                               {"thumbnailRequired", bool(bsel.mOBufferThumbnail.getRequired())}};
    bokeh.init();
    MERROR bst = completedStatus(bokeh, bokehRequest(im, app, dyn));
    auto bcalls = kelostandin::calls(Op::ShotStreamProcessV2);
    // The recorder holds the calls of both providers under one operation. Without the size check,
    // a bokeh request that never reached the algorithm would show the depth call as its own.
    if (bcalls.size() > dcalls.size() && bcalls.back().params) {
        trace["bokehBlock"] = bokehBlockJson(*bcalls.back().params);
        trace["bokehAlgorithm"] = {{"type", bcalls.back().value}, {"index", bcalls.back().index},
                                   {"status", bcalls.back().status}};
    }
    trace["bokehStatus"] = bst;

    auto inFace = [&](int x, int y) { return s.head(x, y); };
    // Leaves out the subject, the strip beside it that the subject hides in the second view, where
    // there is nothing to match, and a twentieth of the width at either side. At width 1600 that
    // keeps columns 81 to 1519.
    auto inBackground = [&](int x, int y) {
        return !s.subject(x, y) && !s.subject(x + s.dSubject, y) && x > W / 20 && x < W - W / 20;
    };
    json measures = {{"depthSubject", meanDepth(*im.map, s, [&](int x, int y) { return s.head(x, y); })},
                     {"depthBackground", meanDepth(*im.map, s, inBackground)},
                     {"sharpnessFaceIn", sharpness(*im.main, s, inFace)},
                     {"sharpnessFaceOut", sharpness(*im.out, s, inFace)},
                     {"sharpnessBackgroundIn", sharpness(*im.main, s, inBackground)},
                     {"sharpnessBackgroundOut", sharpness(*im.out, s, inBackground)}};
    if (photo) {
        // The synthetic subject's masks say nothing of a photograph.
        measures = json::object();
        // Without a truth the object stays empty. The report and the console line look for
        // truthCorrelation to decide what to print.
        if (!truth.values.empty()) {
            TruthMeasure t = compareWithTruth(*im.map, truth, photo->cover(W, H));
            measures = {{"truthPixels", t.pixels}, {"truthCorrelation", t.correlation}, {"truthBadRate", t.badRate},
                        {"truthBeyondRange", t.beyondRange}, {"mapMaxDisparity", t.maxDisparity},
                        {"truthCorrelationInRange", t.correlationInRange}, {"truthBadRateInRange", t.badRateInRange}};
        }
    }
    trace["measures"] = measures;

    std::string err;
    std::vector<std::pair<std::string, std::string>> pics = {{"portrait/main.png", "main camera"},
                                                             {"portrait/second.png", "second camera"},
                                                             {"portrait/depth.png", "depth map (near bright)"},
                                                             {"portrait/bokeh.png", "bokeh output"}};
    // Paired with pics by index, so both lists must keep the same order and length.
    const camhal::HostImageBuffer* imgs[] = {im.main.get(), im.second.get(), im.map.get(), im.out.get()};
    std::string html =
        "<p>" + std::to_string(W) + "x" + std::to_string(H) +
        " NV21 views of the dual-camera device (back wide + ultra-wide); " +
        (photo ? "the photograph " + camsim::htmlEscape(photo->path) +
                     (photoSecond ? " and its second view " + camsim::htmlEscape(photoSecond->path)
                                  : std::string(" and itself shifted by ") + std::to_string(gOpt.disparity) + " px")
               : "the subject is " + std::to_string(s.dSubject) + " px nearer in disparity than the background (" +
                     std::to_string(s.dBackground) + " px)") +
        ". Trace: portrait/portrait.json.</p>\n<div>";
    // Written before the extra requests below run, so these pictures show the main capture.
    for (size_t i = 0; i < pics.size(); ++i) {
        if (!camsim::writeYuvPng(ctx.outPath(pics[i].first), *imgs[i], &err)) {
            std::fprintf(stderr, "camsim portrait: %s\n", err.c_str());
            return 1;
        }
        html += figure(pics[i].first, pics[i].second);
    }
    html += "</div>\n";

    // A few requests the providers must refuse, and the engineer-mode bypass.
    struct Case {
        const char* name;
        std::function<MERROR()> run;
    };
    // The inputs are shared, but the map and output are new buffers, so the extra requests do not
    // write over the captured map and bokeh image. The bokeh cases therefore read a map that no
    // successful depth capture has filled.
    Images spare{im.main, im.second, camhal::allocImage(mapFormat, mapSize), camhal::allocImage(eImgFmt_NV21, MSize(W, H))};
    // The lambdas hold references to locals of this function, so they must run before it returns.
    // Both providers have to stay initialised until the loop below is done.
    std::vector<Case> cases = {
        {"depth without the second HAL metadata", [&] {
             auto r = depthRequest(spare, app, dyn);
             r->mIMetadataHal2.reset();
             return completedStatus(depth, r);
         }},
        {"depth without the depth map", [&] {
             auto r = depthRequest(spare, app, dyn);
             r->mOBufferDepth.reset();
             return completedStatus(depth, r);
         }},
        {"bokeh without dynamic metadata", [&] {
             auto r = bokehRequest(spare, app, dyn);
             r->mIMetadataDynamic.reset();
             return completedStatus(bokeh, r);
         }},
        {"bokeh whose output cannot be acquired", [&] {
             auto r = bokehRequest(spare, app, dyn);
             auto h = camhal::bufferHandle(spare.out, "out");
             // The handle itself is present and valid, so this reaches the failure of acquiring a
             // buffer, unlike the cases above, where a handle is missing.
             h->setFailAcquire(true);
             r->mOBufferFull = h;
             return completedStatus(bokeh, r);
         }},
        {"bokeh in engineer calibration (bypass: output = main)", [&] {
             IMetadata eng = portraitApp(s, 0x01);
             MERROR st = completedStatus(bokeh, bokehRequest(spare, eng, dyn));
             // Compares the whole luma plane with the main image and leaves the chroma out. A
             // request that completed with 0 but changed the luma is turned into status 1 below,
             // so a broken bypass does not pass as a success.
             bool same = std::memcmp(spare.out->plane(0), im.main->plane(0), im.main->getBufSizeInBytes(0)) == 0;
             return st == 0 && !same ? MERROR(1) : st;
         }},
    };
    std::vector<std::vector<std::string>> rows;
    json invalid = json::array();
    for (const Case& c : cases) {
        // Counting the calls around each case shows whether the algorithm was entered, which the
        // status alone does not tell. The results go into the report and do not affect the exit
        // code.
        size_t before = kelostandin::callCount(Op::ShotStreamProcessV2);
        MERROR st = c.run();
        bool ran = kelostandin::callCount(Op::ShotStreamProcessV2) > before;
        rows.push_back({c.name, std::to_string(st), ran ? "yes" : "no"});
        invalid.push_back({{"case", c.name}, {"status", st}, {"algorithmRan", ran}});
    }
    trace["otherRequests"] = invalid;
    depth.uninit();
    bokeh.uninit();

    std::vector<std::vector<std::string>> blockRows;
    // A block is missing when its algorithm was not reached, and its rows are then left out of the
    // table.
    for (const char* key : {"depthBlock", "bokehBlock"})
        if (trace.contains(key))
            for (auto it = trace[key].begin(); it != trace[key].end(); ++it)
                blockRows.push_back({key, it.key(), it.value().dump()});
    html += "<p>depth: status " + std::to_string(dst) + ", map " + std::to_string(mapSize.w) + "x" +
            std::to_string(mapSize.h) + "; bokeh: status " + std::to_string(bst) + ".</p>\n";
    if (!photo) {
        html += camsim::htmlTable({"measure", "value"},
                                  {{"depth map, face (mean)", measures["depthSubject"].dump()},
                                   {"depth map, background (mean)", measures["depthBackground"].dump()},
                                   {"face sharpness in / out", measures["sharpnessFaceIn"].dump() + " / " +
                                                                   measures["sharpnessFaceOut"].dump()},
                                   {"background sharpness in / out", measures["sharpnessBackgroundIn"].dump() + " / " +
                                                                         measures["sharpnessBackgroundOut"].dump()}});
    } else if (measures.contains("truthCorrelation")) {
        // The rates are shares from 0 to 1 and are multiplied by 100 for the text. snprintf cuts
        // the paragraph at the buffer's size, so a very long path shortens it.
        char line[768];
        std::snprintf(line, sizeof(line),
                      "<p>Depth map against the ground-truth disparity (%s), over %ld map pixels with a truth: "
                      "correlation %.3f; %.1f%% off by more than one map pixel; %.1f%% have a truth beyond the "
                      "map's range of 0..%d map pixels (they saturate); over the others, correlation %.3f and "
                      "%.1f%% off by more than one map pixel.</p>\n",
                      camsim::htmlEscape(truthPath).c_str(), measures["truthPixels"].get<long>(),
                      measures["truthCorrelation"].get<double>(), 100 * measures["truthBadRate"].get<double>(),
                      100 * measures["truthBeyondRange"].get<double>(), measures["mapMaxDisparity"].get<int>(),
                      measures["truthCorrelationInRange"].get<double>(),
                      100 * measures["truthBadRateInRange"].get<double>());
        html += line;
    }
    html += camsim::htmlTable({"block", "field", "value"}, blockRows);
    html += camsim::htmlTable({"request", "completed with", "algorithm ran"}, rows);
    ctx.addSection("Portrait (depth and bokeh)", html);
    camsim::writeTextFile(ctx.outPath("portrait/portrait.json"), trace.dump(2) + "\n");
    if (!photo)
        std::printf(
            "camsim portrait: depth %d, bokeh %d; depth face %.0f vs background %.0f; background sharpness %.1f -> %.1f\n",
            dst, bst, measures["depthSubject"].get<double>(), measures["depthBackground"].get<double>(),
            measures["sharpnessBackgroundIn"].get<double>(), measures["sharpnessBackgroundOut"].get<double>());
    else if (measures.contains("truthCorrelation"))
        std::printf("camsim portrait: depth %d, bokeh %d; depth against the truth: correlation %.3f, bad pixels %.1f%% "
                    "(within the map's range: %.3f, %.1f%%)\n",
                    dst, bst, measures["truthCorrelation"].get<double>(), 100 * measures["truthBadRate"].get<double>(),
                    measures["truthCorrelationInRange"].get<double>(),
                    100 * measures["truthBadRateInRange"].get<double>());
    else
        std::printf("camsim portrait: depth %d, bokeh %d\n", dst, bst);
    // Undoes the recording switch and the device id set at the start, so a command run later in
    // the same process does not inherit them.
    kelostandin::setRecordBlocks(false);
    StereoSettingProvider::__logicalDeviceID = -1;
    // The two main captures decide the exit code. Poor measures or an unexpected status among the
    // extra requests must be read from the report.
    return dst == 0 && bst == 0 ? 0 : 1;
}

// The defaults shown in the help are taken from gOpt as it stands here, so they follow the
// initialisers in Options.
void setupPortrait(CLI::App& app) {
    app.add_option("--width", gOpt.width, "image width")->capture_default_str();
    app.add_option("--height", gOpt.height, "image height")->capture_default_str();
    app.add_option("--disparity", gOpt.disparity, "subject disparity in pixels")->capture_default_str();
    app.add_option("--seed", gOpt.seed, "seed of the sensor noise")->capture_default_str();
    // No default is shown, because an empty value means the truth file of the active pair, if it
    // has one.
    app.add_option("--truth", gOpt.truth, "ground-truth disparity of the photographed pair (.npz, picture pixels)");
    camsim::addSceneOptions(app, true);
}

}  // namespace

CAMSIM_COMMAND("portrait", "dual-camera portrait capture: depth map, then bokeh", 40, setupPortrait, runPortrait);
