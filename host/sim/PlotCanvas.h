#pragma once
// A small RGB canvas for the simulator's charts: lines, points and rectangles
// on a white background, saved as PNG.
#include <cstdint>
#include <string>
#include <vector>

namespace camsim {

struct Rgb {
    uint8_t r, g, b;
};

class PlotCanvas {
public:
    PlotCanvas(int width, int height);
    // Draws over a picture: `rgb` holds width * height * 3 bytes (else white).
    PlotCanvas(int width, int height, std::vector<uint8_t> rgb);

    int width() const { return mWidth; }
    int height() const { return mHeight; }

    void pixel(int x, int y, Rgb c);
    void line(int x0, int y0, int x1, int y1, Rgb c, int thickness = 1);
    void point(int x, int y, Rgb c, int radius = 2);
    void fillRect(int x, int y, int w, int h, Rgb c);
    void frame(int x, int y, int w, int h, Rgb c);
    // Axis labels, titles and legends in a 3x5 pixel font scaled by `scale`:
    // digits, letters (as capitals; 'x' is a small times sign), space and
    // . % - : ( ) / , =; other characters are skipped. Returns the width drawn.
    int text(int x, int y, const std::string& s, Rgb c, int scale = 2);
    static int textWidth(const std::string& s, int scale = 2) { return static_cast<int>(s.size()) * 4 * scale; }

    // false with a message when the file cannot be written.
    bool savePng(const std::string& path, std::string* error) const;

private:
    int mWidth;
    int mHeight;
    std::vector<uint8_t> mRgb;
};

}  // namespace camsim
