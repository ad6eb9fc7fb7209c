/*
 * Draws charts into one interleaved RGB byte buffer, rows from the top down. Lines, discs,
 * rectangles, frames and text all end in pixel(), which does the clipping, so a shape may run off
 * the picture. Later drawing replaces what lies under it, so call order decides what stays
 * visible. savePng() hands the buffer to writeRgbPng() as it stands.
 */
#include "PlotCanvas.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "PngWriter.h"

namespace camsim {

// Sizes below 1 become 1, so the buffer is never empty. The buffer length uses the corrected
// members, which are declared before it and so are set first.
PlotCanvas::PlotCanvas(int width, int height)
    : mWidth(width > 0 ? width : 1), mHeight(height > 0 ? height : 1),
      mRgb(static_cast<size_t>(mWidth) * mHeight * 3, 0xff) {}

PlotCanvas::PlotCanvas(int width, int height, std::vector<uint8_t> rgb) : PlotCanvas(width, height) {
    // A buffer of the wrong length is dropped and the canvas stays white; a 4x2 canvas takes
    // exactly 24 bytes.
    if (rgb.size() == mRgb.size()) mRgb = std::move(rgb);
}

void PlotCanvas::pixel(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    // On a canvas 10 wide, (2, 1) starts at byte (1 * 10 + 2) * 3 = 36.
    uint8_t* p = &mRgb[(static_cast<size_t>(y) * mWidth + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

void PlotCanvas::line(int x0, int y0, int x1, int y1, Rgb c, int thickness) {
    // Bresenham; thickness drawn as a square brush.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    // With dy kept negative one error term serves all directions. From (0, 0) to (4, 2) err starts
    // at 4 - 2 = 2 and the line visits (1, 1), (2, 1) and (3, 2) on its way.
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    const int half = thickness > 1 ? thickness / 2 : 0;
    int err = dx + dy;
    for (;;) {
        for (int oy = -half; oy <= half; ++oy)
            for (int ox = -half; ox <= half; ++ox) pixel(x0 + ox, y0 + oy, c);
        // Tested after drawing, so a line of one point still paints its brush.
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void PlotCanvas::point(int x, int y, Rgb c, int radius) {
    // Radius 2 keeps offset (2, 0), as 4 <= 4, and drops (2, 1), as 5 > 4; radius 0 is one pixel.
    for (int oy = -radius; oy <= radius; ++oy)
        for (int ox = -radius; ox <= radius; ++ox)
            if (ox * ox + oy * oy <= radius * radius) pixel(x + ox, y + oy, c);
}

void PlotCanvas::fillRect(int x, int y, int w, int h, Rgb c) {
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) pixel(xx, yy, c);
}

void PlotCanvas::frame(int x, int y, int w, int h, Rgb c) {
    // line() includes both ends, hence the - 1 on the far sides.
    line(x, y, x + w - 1, y, c);
    line(x, y + h - 1, x + w - 1, y + h - 1, c);
    line(x, y, x, y + h - 1, c);
    line(x + w - 1, y, x + w - 1, y + h - 1, c);
}

namespace {
// Rows top to bottom, three bits each (bit 2 is the left column).
struct Glyph {
    char ch;
    uint8_t rows[5];
};
constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {'x', {0, 5, 2, 5, 0}},
    {'%', {5, 1, 2, 4, 5}}, {' ', {0, 0, 0, 0, 0}}, {'-', {0, 0, 7, 0, 0}}, {':', {0, 2, 0, 2, 0}},
    {'(', {1, 2, 2, 2, 1}}, {')', {4, 2, 2, 2, 4}}, {'/', {1, 1, 2, 4, 4}}, {',', {0, 0, 0, 2, 4}},
    {'=', {0, 7, 0, 7, 0}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}},
    {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}},
    {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}},
    {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}},
    {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}},
    {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 5, 7, 5}},
    {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
};
// Letters are drawn as capitals; 'x' stays the small times sign of "2x".
char glyphOf(char ch) { return ch >= 'a' && ch <= 'z' && ch != 'x' ? static_cast<char>(ch - 'a' + 'A') : ch; }
}  // namespace

int PlotCanvas::text(int x, int y, const std::string& s, Rgb c, int scale) {
    int cx = x;
    for (char ch : s) {
        for (const Glyph& g : kGlyphs) {
            if (g.ch != glyphOf(ch)) continue;
            // Column 0 tests bit 2: a row of 6 (binary 110) fills the left and middle cells.
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (g.rows[row] & (4 >> col)) fillRect(cx + col * scale, y + row * scale, scale, scale, c);
            // Three columns plus a blank one. A character without a glyph does not advance, so the
            // result can be smaller than textWidth().
            cx += 4 * scale;
            break;
        }
    }
    return cx - x;
}

bool PlotCanvas::savePng(const std::string& path, std::string* error) const {
    return writeRgbPng(path, mWidth, mHeight, mRgb, error);
}

}  // namespace camsim
