/*
 * Turns a PNG or JPEG file into tightly packed 8-bit RGB rows. decodeSceneFile() picks the decoder
 * by the leading bytes, and each decoder checks the size in the header before it allocates the
 * picture. Failures return through fail() with one line of text, and `out` is meaningful only
 * after true.
 */
#include "SceneFile.h"

#include <jpeglib.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace camsim {
namespace {

// unique_ptr does not call its deleter on null, so a failed fopen() never reaches fclose().
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Pictures beyond this many pixels are refused before any row is allocated.
constexpr long long kMaxPixels = 200LL * 1000 * 1000;

// Returns false so that a caller can report and leave in one statement; `err` may be null.
bool fail(std::string* err, const std::string& why) {
    if (err) *err = why;
    return false;
}

bool decodePng(FILE* f, const std::string& path, RgbImage& out, std::string* err) {
    png_image img;
    std::memset(&img, 0, sizeof(img));
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&img, f))
        return fail(err, path + ": not a readable PNG (" + img.message + ")");
    // The product is taken in 64 bits, so large sides cannot overflow it. 20000x10000 is exactly
    // the limit and passes.
    if (static_cast<long long>(img.width) * img.height > kMaxPixels) {
        png_image_free(&img);
        return fail(err, path + ": " + std::to_string(img.width) + "x" + std::to_string(img.height) +
                             " is larger than a scene can be");
    }
    // Must be set before PNG_IMAGE_SIZE, which depends on it; libpng converts other pixel formats
    // to it.
    img.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(img.width);
    out.height = static_cast<int>(img.height);
    out.rgb.assign(PNG_IMAGE_SIZE(img), 0);
    // Without a background colour libpng blends transparent pixels over the buffer's contents,
    // here zeros, so they turn black.
    if (!png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr)) {
        std::string why = img.message;
        png_image_free(&img);
        out = RgbImage();
        return fail(err, path + ": PNG decoding failed (" + why + ")");
    }
    return true;
}

// `mgr` has to stay the first member: the handlers cast the library's pointer to it back to
// JpegError.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Warnings (corrupt or cut data, which the library would fill with grey)
// are kept instead of printed; a picture with any is refused.
void onJpegMessage(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegError*>(c->err);
    (*c->err->format_message)(c, e->message);
}

// libjpeg requires that error_exit does not return, so this jumps back into decodeJpeg().
void onJpegError(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegError*>(c->err);
    (*c->err->format_message)(c, e->message);
    std::longjmp(e->jump, 1);
}

// No C++ object with a destructor lives across the setjmp: the rows go into
// `out`, which outlives the call.
bool decodeJpeg(FILE* f, const std::string& path, RgbImage& out, std::string* err) {
    jpeg_decompress_struct c;
    JpegError e;
    c.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = onJpegError;
    e.mgr.output_message = onJpegMessage;
    e.message[0] = 0;
    // Zero on the first pass; a library error comes back here with 1. It is set before the first
    // decoder call so that the jump has a target.
    if (setjmp(e.jump)) {
        jpeg_destroy_decompress(&c);
        out = RgbImage();
        return fail(err, path + ": JPEG decoding failed (" + e.message + ")");
    }
    jpeg_create_decompress(&c);
    jpeg_stdio_src(&c, f);
    jpeg_read_header(&c, TRUE);
    if (static_cast<long long>(c.image_width) * c.image_height > kMaxPixels) {
        std::snprintf(e.message, sizeof(e.message), "%ux%u is larger than a scene can be", c.image_width,
                      c.image_height);
        jpeg_destroy_decompress(&c);
        return fail(err, path + ": " + e.message);
    }
    // jpeg_read_header() chooses a default colour space, so this has to follow it and precede the
    // start.
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    out.width = static_cast<int>(c.output_width);
    out.height = static_cast<int>(c.output_height);
    out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = &out.rgb[static_cast<size_t>(c.output_scanline) * out.width * 3];
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    // Checked after the last row, since a cut file can decode to the end with mere warnings.
    const long warnings = c.err->num_warnings;
    jpeg_destroy_decompress(&c);
    if (warnings > 0) {
        out = RgbImage();
        return fail(err, path + ": damaged JPEG data (" + e.message + ")");
    }
    return true;
}

}  // namespace

bool decodeSceneFile(const std::string& path, RgbImage& out, std::string* err) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return fail(err, "cannot read " + path + " (" + std::strerror(errno) + ")");
    unsigned char magic[8] = {0};
    size_t n = std::fread(magic, 1, sizeof(magic), f.get());
    // The decoders expect the signature too, so reading starts over.
    std::rewind(f.get());
    if (n == sizeof(magic) && png_sig_cmp(magic, 0, sizeof(magic)) == 0) return decodePng(f.get(), path, out, err);
    if (n >= 3 && magic[0] == 0xff && magic[1] == 0xd8 && magic[2] == 0xff) return decodeJpeg(f.get(), path, out, err);
    return fail(err, path + ": neither a PNG nor a JPEG file");
}

}  // namespace camsim
