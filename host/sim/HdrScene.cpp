/*
 * Paints a synthetic high-contrast picture and scores the detail that survives in one. A radiance
 * function of position and size alone feeds both the luma and the chroma pass of the renderer, and
 * the measurement reads patches that lie inside the same shelf and window rectangles. Rectangles
 * and patches are separate percentages of the picture, so they have to move together. Nothing is
 * kept between calls: equal size, EV and seed give equal pixels.
 */
#include "HdrScene.h"

#include <algorithm>
#include <cmath>

namespace camsim {
namespace {

struct Rect {
    int x0, y0, x1, y1;
    bool in(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

Rect windowRect(int w, int h) { return {w * 55 / 100, h * 15 / 100, w * 92 / 100, h * 70 / 100}; }
Rect shelfRect(int w, int h) { return {w * 5 / 100, h * 20 / 100, w * 35 / 100, h * 85 / 100}; }
// Patches where detail is measured: the middle of the shelf, the clouds.
Rect shelfPatch(int w, int h) { return {w * 10 / 100, h * 40 / 100, w * 30 / 100, h * 60 / 100}; }
// Has to stay clear of the window bars and the leaves, whose edges would count as cloud detail. At
// 1000x500 it ends at x 700, y 175, while the bars are centred on x 735 and y 212.
Rect cloudPatch(int w, int h) { return {w * 60 / 100, h * 20 / 100, w * 70 / 100, h * 35 / 100}; }

// A state of 0 would stay 0 for good, which is why the renderer turns seed 0 into 1.
uint32_t xorshift(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

}  // namespace

float hdrRadiance(int x, int y, int w, int h) {
    Rect win = windowRect(w, h), shelf = shelfRect(w, h);
    float fx = float(x) / float(w), fy = float(y) / float(h);
    if (win.in(x, y)) {
        int bw = std::max(2, w / 160);
        int midX = (win.x0 + win.x1) / 2, midY = (win.y0 + win.y1) / 2;
        // The strict comparison makes a bar 2 * bw - 1 pixels wide: 19 at w = 1600, where bw is
        // 10.
        if (std::abs(x - midX) < bw || std::abs(y - midY) < bw) return 0.01f;  // window bars
        float u = float(x - win.x0) / float(win.x1 - win.x0), v = float(y - win.y0) / float(win.y1 - win.y0);
        if (v > 0.75f) {  // leaves: a fine irregular texture
            float leaf = 0.5f + 0.5f * std::sin(u * 260.f + std::sin(v * 90.f) * 3.f) * std::sin(v * 210.f);
            return 0.35f + 0.5f * leaf;
        }
        float cloud = std::sin(u * 40.f + std::sin(v * 23.f) * 2.f) * std::sin(v * 33.f + u * 7.f);
        return 1.0f + 0.12f * (1.f - v) + 0.45f * std::max(0.f, cloud);  // sky 1.0 .. 1.57
    }
    if (shelf.in(x, y)) {
        // Books are w / 100 pixels wide, at least 4. The factor 7 modulo 5 orders the tones 0, 2,
        // 4, 1, 3, so neighbouring spines differ in brightness.
        int book = (x - shelf.x0) / std::max(4, w / 100);
        float tone = 0.004f + 0.006f * float((book * 7) % 5) / 4.f;    // dark spines
        float grain = 0.0025f * float(((y / std::max(2, h / 300)) + book) % 2);  // fine lines
        return tone + grain;
    }
    // Walls and floor: dim, lighter near the window.
    float nearWindow = std::exp(-std::pow((fx - 0.75f) * 3.f, 2.f) - std::pow((fy - 0.45f) * 3.f, 2.f));
    return fy > 0.85f ? 0.02f + 0.03f * nearWindow : 0.03f + 0.12f * nearWindow;
}

void renderHdrScene(camhal::HostImageBuffer& img, float ev, uint32_t seed) {
    const int w = img.getImgSize().w, h = img.getImgSize().h;
    // Each EV step doubles the exposure: 2 at EV 0, 8 at EV +2, 0.5 at EV -2. The darkest sky,
    // radiance 1.0, clips at EV 0 but becomes 0.5 at EV -2, about luma 186.
    const float exposure = kHdrExposureEv0 * std::pow(2.f, ev);
    uint8_t* yPlane = img.plane(0);
    uint8_t* uv = img.plane(1);
    const size_t ys = img.getBufStridesInBytes(0), uvs = img.getBufStridesInBytes(1);
    uint32_t s = seed ? seed : 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float v = exposure * hdrRadiance(x, y, w, h);
            // Drawn for clipped pixels too, so the noise at a position depends on the seed and the
            // size but not on ev.
            int noise = int(xorshift(s) % 3) - 1;
            // A clipped pixel is white whatever the noise.
            int luma = v >= 1.f ? 255 : int(std::lround(255.f * std::pow(v, 1.f / 2.2f))) + noise;
            yPlane[y * ys + x] = static_cast<uint8_t>(std::clamp(luma, 0, 255));
        }
    }
    const Rect win = windowRect(w, h);
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            int px = 2 * x, py = 2 * y;
            bool sky = win.in(px, py) && hdrRadiance(px, py, w, h) > 0.05f;  // not the bars
            int vC = sky ? 116 : 138, uC = sky ? 146 : 114;  // blue sky, warm room
            if (sky && float(py - win.y0) / float(win.y1 - win.y0) > 0.75f) vC = 108, uC = 104;  // leaves
            // Colour drops out just below the luma's clipping point of 1, so no tint is left on
            // white areas.
            float sat = std::min(1.f, exposure * hdrRadiance(px, py, w, h)) >= 0.97f ? 0.f : 1.f;
            uv[y * uvs + 2 * x] = static_cast<uint8_t>(128 + int(float(vC - 128) * sat));
            uv[y * uvs + 2 * x + 1] = static_cast<uint8_t>(128 + int(float(uC - 128) * sat));
        }
    }
}

HdrDetail measureHdrDetail(const NSCam::IImageBuffer& img) {
    const int w = img.getImgSize().w, h = img.getImgSize().h;
    const uint8_t* yPlane = reinterpret_cast<const uint8_t*>(img.getBufVA(0));
    const size_t ys = img.getBufStridesInBytes(0);
    // Adds the right and lower differences of a sample and averages over the patch. The loops stop
    // one short of the far edges so that both neighbours lie inside it.
    auto measure = [&](const Rect& r, double* mean) {
        double diff = 0, sum = 0;
        long n = 0;
        for (int y = r.y0; y + 1 < r.y1; ++y)
            for (int x = r.x0; x + 1 < r.x1; ++x) {
                int c = yPlane[y * ys + x];
                diff += std::abs(int(yPlane[y * ys + x + 1]) - c) + std::abs(int(yPlane[(y + 1) * ys + x]) - c);
                sum += yPlane[y * ys + x];
                ++n;
            }
        *mean = n ? sum / double(n) : 0;
        return n ? diff / double(n) : 0;
    };
    HdrDetail d;
    if (!yPlane || w < 10 || h < 10) return d;
    d.shadow = measure(shelfPatch(w, h), &d.shadowMean);
    d.window = measure(cloudPatch(w, h), &d.windowMean);
    return d;
}

}  // namespace camsim
