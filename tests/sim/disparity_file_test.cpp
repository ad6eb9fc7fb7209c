// Ground-truth disparity archives (.npz). Catches rows and columns swapped
// (the shape is height first), values read at the wrong offset after the
// header, and a foreign or damaged archive taken for a map.
#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "DisparityFile.h"

namespace {

std::string tempPath(const std::string& name) { return ::testing::TempDir() + "disparity_test_" + name; }

// A .npy of a version-1 header padded to 16 bytes as NumPy writes it.
std::string npy(const std::string& dict, const std::vector<float>& values) {
    // The 10 counted bytes are the magic, the version and the length field, and the 1 is the
    // newline. The 59 characters of the (2, 3) dictionary give 70, so ten spaces are added and the
    // values start at byte 80.
    std::string header = dict;
    while ((10 + header.size() + 1) % 16) header += ' ';
    header += '\n';
    // The length is given because the literal holds a zero byte, at which a plain conversion to a
    // string would stop.
    std::string b = std::string("\x93NUMPY\x01\x00", 8);
    // The header length is stored low byte first and counts the padding and the newline, 70 in the
    // example above.
    b += static_cast<char>(header.size() & 0xff);
    b += static_cast<char>(header.size() >> 8);
    b += header;
    b.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
    return b;
}

bool writeZip(const std::string& path, const std::string& entry, const std::string& bytes) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) return false;
    // libzip reads the source when the archive is closed: the bytes outlive it here.
    zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    // The archive takes over the source only when the add succeeds, so this path still has to free
    // it.
    if (!src || zip_file_add(z, entry.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(src);
        zip_discard(z);
        return false;
    }
    // The file is written during the close, so a full disk or a bad path shows up only in this
    // result.
    return zip_close(z) == 0;
}

TEST(DisparityFile, ReadsTheArrayRowsFirstWithItsMissingValues) {
    // Every finite value is different, so a wrong offset or a swapped axis changes what the checks
    // below see. Index 2 is the end of the first row of three.
    std::vector<float> v = {1.5f, 2.5f, 3.5f, std::numeric_limits<float>::infinity(), 5.5f, 6.5f};
    const std::string bytes = npy("{'descr': '<f4', 'fortran_order': False, 'shape': (2, 3), }", v);
    ASSERT_TRUE(writeZip(tempPath("ok.npz"), "arr_0.npy", bytes));
    camsim::DisparityMap m;
    std::string err;
    ASSERT_TRUE(camsim::readDisparityNpz(tempPath("ok.npz"), m, &err)) << err;
    EXPECT_EQ(m.width, 3);
    EXPECT_EQ(m.height, 2);
    ASSERT_EQ(m.values.size(), 6u);
    EXPECT_EQ(m.values[0], 1.5f);
    EXPECT_EQ(m.values[2], 3.5f);
    EXPECT_FALSE(std::isfinite(m.values[3]));
    EXPECT_EQ(m.values[5], 6.5f);
}

TEST(DisparityFile, ForeignOrDamagedArchivesAreRefused) {
    const std::vector<float> v(6, 1.0f);
    struct Case {
        const char* name;
        std::string entry, bytes;
    };
    // The column order and one axis cases carry exactly the six floats their shape asks for, so a
    // size check alone would accept them. The cut case announces 4 x 3 = 12 values and holds six.
    const Case cases[] = {
        {"doubles", "arr_0.npy", npy("{'descr': '<f8', 'fortran_order': False, 'shape': (2, 3), }", v)},
        {"column order", "arr_0.npy", npy("{'descr': '<f4', 'fortran_order': True, 'shape': (2, 3), }", v)},
        {"one axis", "arr_0.npy", npy("{'descr': '<f4', 'fortran_order': False, 'shape': (6,), }", v)},
        {"values cut", "arr_0.npy", npy("{'descr': '<f4', 'fortran_order': False, 'shape': (4, 3), }", v)},
        {"no array", "notes.txt", "just text"},
        {"not npy", "arr_0.npy", "just text, no header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath(std::string(c.name) + ".npz");
        ASSERT_TRUE(writeZip(path, c.entry, c.bytes));
        camsim::DisparityMap m;
        std::string err;
        EXPECT_FALSE(camsim::readDisparityNpz(path, m, &err));
        EXPECT_NE(err.find(path), std::string::npos) << err;
    }
    camsim::DisparityMap m;
    std::string err;
    EXPECT_FALSE(camsim::readDisparityNpz(tempPath("missing.npz"), m, &err));
    EXPECT_NE(err.find("missing.npz"), std::string::npos) << err;
}

}  // namespace
