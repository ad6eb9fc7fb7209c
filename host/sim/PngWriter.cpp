/*
 * Converts camera images to packed RGB and writes packed RGB as PNG files through libpng. Saving a
 * YUV picture runs both stages in turn, the writer being reached only if the conversion succeeded.
 * Failures come back as false plus an optional message. The libpng calls sit in one function that
 * works on plain pointers, while the file handle and strings belong to its caller.
 */
#include "PngWriter.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace camsim {

namespace {
// Lets unique_ptr close the file on every return path of the writer.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

uint8_t clamp8(int v) { return static_cast<uint8_t>(std::min(255, std::max(0, v))); }

bool fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}
}  // namespace

namespace {
// libpng reports errors by longjmp: this function keeps only plain locals so
// that nothing with a destructor lives across the jump.
const char* writeRows(FILE* f, int width, int height, const uint8_t* rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return "libpng: out of memory";
    }
    // Returns 0 when first called; an error in a later libpng call jumps back here with a nonzero
    // value. It must therefore precede those calls.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "libpng: write failed";
    }
    png_init_io(png, f);
    png_set_compression_level(png, 3);  // the report favours speed over size
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return nullptr;
}
}  // namespace

bool writeRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                 std::string* error) {
    // Rows are read without padding, so the buffer needs width * height * 3 bytes; 640x480 takes
    // 921600. The cast makes the product size_t before it can overflow int.
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * height * 3)
        return fail(error, "bad picture geometry for " + path);
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) return fail(error, "cannot write " + path);
    const char* failure = writeRows(f.get(), width, height, rgb.data());
    // Small writes may still sit in the stdio buffer, so an error such as a full disk can first
    // show here. The closer does not report the result of fclose.
    if (failure == nullptr && std::fflush(f.get()) != 0) failure = "cannot write";
    if (failure) return fail(error, std::string(failure) + ": " + path);
    return true;
}

bool yuvToRgb(const NSCam::IImageBuffer& image, int step, std::vector<uint8_t>& rgb, int* width, int* height,
              std::string* error) {
    const int fmt = image.getImgFormat();
    const bool nv21 = fmt == NSCam::eImgFmt_NV21, grey = fmt == NSCam::eImgFmt_Y8;
    if (step < 1) step = 1;
    // Division drops the remainder: 1000 pixels at step 3 give 333 columns, the last read from
    // column 996.
    const int w = image.getImgSize().w / step, h = image.getImgSize().h / step;
    if (!grey && !nv21 && fmt != NSCam::eImgFmt_NV12) return fail(error, "only NV21, NV12 and Y8 pictures are written");
    const uint8_t* y = reinterpret_cast<const uint8_t*>(image.getBufVA(0));
    const uint8_t* uv = grey ? nullptr : reinterpret_cast<const uint8_t*>(image.getBufVA(1));
    // All refusals come before rgb, width and height are written, so a failed call leaves them
    // unchanged.
    if (!y || (!grey && !uv) || w <= 0 || h <= 0) return fail(error, "image without planes");
    const size_t ys = image.getBufStridesInBytes(0), uvs = grey ? 0 : image.getBufStridesInBytes(1);
    rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    for (int r = 0; r < h; ++r) {
        const int sr = r * step;
        const uint8_t* yrow = y + sr * ys;
        uint8_t* out = rgb.data() + static_cast<size_t>(r) * w * 3;
        for (int c = 0; c < w; ++c) {
            const int sc = c * step;
            int Y = yrow[sc];
            if (grey) {  // a grey picture (depth maps)
                std::fill_n(out + 3 * c, 3, static_cast<uint8_t>(Y));
                continue;
            }
            const uint8_t* uvrow = uv + (sr / 2) * uvs;
            // Two columns share one chroma pair, and clearing the low bit finds its start: columns
            // 4 and 5 both read bytes 4 and 5. Rows are halved likewise.
            int a = uvrow[(sc & ~1)], b = uvrow[(sc & ~1) + 1];
            int V = (nv21 ? a : b) - 128, U = (nv21 ? b : a) - 128;
            // The factors are scaled by 256, so 359 stands for about 1.402. Y = 100 and V = 50
            // give 100 + (17950 >> 8) = 170. Sums can leave 0 to 255, hence the clamp.
            out[3 * c + 0] = clamp8(Y + ((359 * V) >> 8));
            out[3 * c + 1] = clamp8(Y - ((88 * U + 183 * V) >> 8));
            out[3 * c + 2] = clamp8(Y + ((454 * U) >> 8));
        }
    }
    *width = w;
    *height = h;
    return true;
}

bool writeYuvPng(const std::string& path, const NSCam::IImageBuffer& image, std::string* error) {
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    return yuvToRgb(image, 1, rgb, &w, &h, error) && writeRgbPng(path, w, h, rgb, error);
}

}  // namespace camsim
