/*
 * Unpacks a float grid from a zip by walking the entries in index order and letting the first
 * readable name ending in .npy decide the result: if that entry is malformed the read fails, even
 * when a later one would do. The checks run from the entry's size through its header to the length
 * of its values. The output map is written only after the last of them, so a failed read leaves it
 * as it was.
 */
#include "DisparityFile.h"

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace camsim {
namespace {

bool fail(std::string* err, const std::string& why) {
    if (err) *err = why;
    return false;
}

// Discards instead of closing, since the archive is only read and there is nothing to write back.
struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

bool readDisparityNpz(const std::string& path, DisparityMap& out, std::string* err) {
    int code = 0;
    std::unique_ptr<zip_t, ArchiveCloser> z(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!z) return fail(err, "cannot open " + path + " as a zip archive (libzip error " + std::to_string(code) + ")");
    zip_int64_t n = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) continue;
        std::string name = st.name ? st.name : "";
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".npy") != 0) continue;
        if (st.size > (1ull << 31)) return fail(err, path + ": " + name + " is too large");
        // Declared after the archive handle, so that it is closed first on every way out.
        std::unique_ptr<zip_file_t, EntryCloser> f(zip_fopen_index(z.get(), static_cast<zip_uint64_t>(i), 0));
        if (!f) return fail(err, path + ": cannot read " + name);
        std::vector<unsigned char> bytes(st.size);
        if (zip_fread(f.get(), bytes.data(), st.size) != static_cast<zip_int64_t>(st.size))
            return fail(err, path + ": " + name + " is cut short");
        // .npy: magic, version, header length, a text dict with the type, order and shape.
        if (bytes.size() < 10 || std::memcmp(bytes.data(), "\x93NUMPY", 6) != 0)
            return fail(err, path + ": " + name + " is not a .npy array");
        // A start of 0 marks a header too short for its 4-byte length field. Version 1 has a
        // 2-byte length: bytes 0x76 0x00 give 118, so the values begin at 10 + 118 = 128.
        size_t headerLen = 0, start = 0;
        if (bytes[6] == 1) {
            headerLen = bytes[8] | (size_t(bytes[9]) << 8);
            start = 10;
        } else if (bytes.size() >= 12) {
            headerLen = bytes[8] | (size_t(bytes[9]) << 8) | (size_t(bytes[10]) << 16) | (size_t(bytes[11]) << 24);
            start = 12;
        }
        if (start == 0 || start + headerLen > bytes.size()) return fail(err, path + ": " + name + " has a broken header");
        std::string header(reinterpret_cast<const char*>(&bytes[start]), headerLen);
        const size_t shape = header.find("'shape': (");
        long h = 0, w = 0;
        char close = 0;
        // The third conversion pins the array to two dimensions: (480, 640) leaves ')' in close,
        // (2, 3, 4) leaves a comma, and (5,) stops before w is read.
        if (header.find("'<f4'") == std::string::npos || header.find("'fortran_order': False") == std::string::npos ||
            shape == std::string::npos ||
            std::sscanf(header.c_str() + shape + 10, "%ld, %ld%c", &h, &w, &close) != 3 || close != ')')
            return fail(err, path + ": " + name + " is not a 2-D little-endian float32 array in row order");
        size_t data = start + headerLen;
        // The cap on both sides keeps the product far inside 64 bits. Bytes beyond the last value
        // are ignored.
        if (h <= 0 || w <= 0 || h > 100000 || w > 100000 || bytes.size() - data < size_t(h) * size_t(w) * 4)
            return fail(err, path + ": " + name + " holds fewer values than its shape");
        out.width = static_cast<int>(w);
        out.height = static_cast<int>(h);
        out.values.resize(size_t(w) * size_t(h));
        std::memcpy(out.values.data(), &bytes[data], out.values.size() * 4);
        return true;
    }
    return fail(err, path + ": no .npy array in the archive");
}

}  // namespace camsim
