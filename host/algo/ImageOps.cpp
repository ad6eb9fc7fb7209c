/*
 * Supplies the row loops and plane geometry for image work, and on top of them the operations that
 * smooth or copy whole records. Preview records reach both planes through their first descriptor:
 * previewGeom checks the numbers, mapPreview maps the buffers, and only then are rows touched.
 * Shot records carry a descriptor per plane, so copyShot checks, locates and maps each plane on
 * its own. Source and destination may share a buffer, which is why copies use memmove and
 * smoothing works from a saved row.
 */
#include "ImageOps.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "MappedFd.h"

namespace kelostandin {
namespace detail {

// Adds to what acc already holds, so the caller must zero it before the first row of a sum.
KELOSTANDIN_MAPPED_PIXELS void accumulateRow(const uint8_t* row, size_t n, uint32_t* acc) {
    for (size_t x = 0; x < n; ++x) acc[x] += row[x];
}

KELOSTANDIN_MAPPED_PIXELS uint64_t sumRow(const uint8_t* row, size_t n) {
    uint64_t sum = 0;
    for (size_t x = 0; x < n; ++x) sum += row[x];
    return sum;
}

void copyRows(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, size_t rows,
              size_t bytes) {
    if (src == dst && srcStride == dstStride) return;
    // Rows without a gap between them move as one block. Otherwise only `bytes` of each row are
    // written, and the destination's remaining stride bytes keep their content.
    if (srcStride == dstStride && bytes == srcStride) {
        std::memmove(dst, src, rows * srcStride);
        return;
    }
    for (size_t r = 0; r < rows; ++r) std::memmove(dst + r * dstStride, src + r * srcStride, bytes);
}

size_t shotPlaneOffset(const VImageInfo2& r, int p) {
    size_t off = 0;
    // Descriptors 5, 5, 6 with sizes 100, 50, 30 give offsets 0, 100 and 0: only earlier planes in
    // the same descriptor count.
    for (int q = 0; q < p; ++q)
        if (r.fd[q] == r.fd[p] && r.planeSize[q] > 0) off += static_cast<size_t>(r.planeSize[q]);
    return off;
}

bool shotPlaneOk(const VImageInfo2& r, int p) {
    return p >= 0 && p < 4 && r.fd[p] >= 1 && r.stride[p] > 0 && r.scanline[p] > 0 &&
           r.planeSize[p] > 0;
}

namespace {

// Plane 0 and 1 geometry of a preview record, checked for sense.
struct PreviewGeom {
    size_t width, rows, stride, size0, size1;
};

bool previewGeom(const VImageInfo& r, PreviewGeom* g) {
    // A plane 1 size of 0 is accepted and means the record has no plane 1; copyPlane1 then does
    // nothing.
    if (r.width <= 0 || r.height <= 0 || r.stride < r.width || r.scanline < r.height ||
        r.planeSize[0] <= 0 || r.planeSize[1] < 0 || r.fd[0] < 1)
        return false;
    // Later row loops rely on this bound: stride times height bytes of plane 0 lie inside the
    // mapping.
    size_t need = static_cast<size_t>(r.stride) * static_cast<size_t>(r.height);
    if (static_cast<size_t>(r.planeSize[0]) < need) return false;
    *g = PreviewGeom{static_cast<size_t>(r.width), static_cast<size_t>(r.height),
                     static_cast<size_t>(r.stride), static_cast<size_t>(r.planeSize[0]),
                     static_cast<size_t>(r.planeSize[1])};
    return true;
}

// Copies plane 1 (at offset size0 in each mapping) when both records carry it.
void copyPlane1(const PreviewGeom& s, const uint8_t* sb, const PreviewGeom& d, uint8_t* db) {
    if (s.size1 == 0 || d.size1 == 0) return;
    // Only whole rows are copied: 1500 bytes at stride 64 make 23 rows, and the last 28 bytes stay
    // behind.
    size_t rows = std::min(s.size1 / s.stride, d.size1 / d.stride);
    copyRows(sb + s.size0, s.stride, db + d.size0, d.stride, rows, std::min(s.stride, d.stride));
}

struct PreviewMaps {
    std::unique_ptr<MappedFd> src, dst;
    uint8_t* sb = nullptr;
    uint8_t* db = nullptr;
    bool same = false;
};

bool mapPreview(const VImageInfo& src, const PreviewGeom& sg, const VImageInfo& dst,
                const PreviewGeom& dg, PreviewMaps* m) {
    // Sharing is judged by descriptor number. One mapping, sized for the destination, then serves
    // both sides, so the source's planes must fit within that length.
    m->same = src.fd[0] == dst.fd[0];
    m->dst.reset(new MappedFd(dst.fd[0], dg.size0 + dg.size1));
    if (!m->dst->valid()) return false;
    m->db = m->dst->data();
    if (m->same) {
        m->sb = m->db;
        return sg.size0 + sg.size1 <= m->dst->length();
    }
    m->src.reset(new MappedFd(src.fd[0], sg.size0 + sg.size1));
    if (!m->src->valid()) return false;
    m->sb = m->src->data();
    return true;
}

}  // namespace

int smoothPreview(const VImageInfo& src, const VImageInfo& dst) {
    PreviewGeom sg, dg;
    if (!previewGeom(src, &sg) || !previewGeom(dst, &dg)) return 1;
    PreviewMaps m;
    if (!mapPreview(src, sg, dst, dg, &m)) return 1;
    size_t w = std::min(sg.width, dg.width);
    size_t rows = std::min(sg.rows, dg.rows);
    std::vector<uint8_t> line(w);
    for (size_t r = 0; r < rows; ++r) {
        // The saved row keeps the original pixels. When smoothing in place, the left neighbour
        // would otherwise already be overwritten by its smoothed value.
        std::memcpy(line.data(), m.sb + r * sg.stride, w);
        uint8_t* out = m.db + r * dg.stride;
        for (size_t x = 0; x < w; ++x) {
            // At either end the pixel stands in for its missing neighbour. A row of 10, 20, 40
            // gives (10 + 20 + 20 + 2) / 4 = 13 first and (10 + 40 + 40 + 2) / 4 = 23 in the
            // middle.
            unsigned l = line[x > 0 ? x - 1 : 0];
            unsigned c = line[x];
            unsigned rr = line[x + 1 < w ? x + 1 : x];
            out[x] = static_cast<uint8_t>((l + 2 * c + rr + 2) / 4);
        }
    }
    if (!m.same) copyPlane1(sg, m.sb, dg, m.db);
    return 0;
}

int copyPreview(const VImageInfo& src, const VImageInfo& dst) {
    PreviewGeom sg, dg;
    if (!previewGeom(src, &sg) || !previewGeom(dst, &dg)) return 1;
    PreviewMaps m;
    if (!mapPreview(src, sg, dst, dg, &m)) return 1;
    if (m.same) return 0;
    copyRows(m.sb, sg.stride, m.db, dg.stride, std::min(sg.rows, dg.rows),
             std::min(sg.stride, dg.stride));
    copyPlane1(sg, m.sb, dg, m.db);
    return 0;
}

int copyShot(const VImageInfo2& src, const VImageInfo2& dst) {
    bool any = false;
    for (int p = 0; p < 4; ++p) {
        // A plane that either record lacks is skipped; the call fails for this reason only when no
        // plane is left to copy.
        if (!shotPlaneOk(src, p) || !shotPlaneOk(dst, p)) continue;
        size_t so = shotPlaneOffset(src, p), doff = shotPlaneOffset(dst, p);
        size_t ss = static_cast<size_t>(src.stride[p]), ds = static_cast<size_t>(dst.stride[p]);
        size_t sz = static_cast<size_t>(src.planeSize[p]), dz = static_cast<size_t>(dst.planeSize[p]);
        size_t rows = std::min({static_cast<size_t>(src.scanline[p]), sz / ss,
                                static_cast<size_t>(dst.scanline[p]), dz / ds});
        MappedFd dm(dst.fd[p], doff + dz);
        if (!dm.valid()) return 1;
        if (src.fd[p] == dst.fd[p]) {
            // The mapping is sized for the destination plane, so a source plane that ends beyond
            // it cannot be read through it.
            if (so + sz > dm.length()) return 1;
            copyRows(dm.data() + so, ss, dm.data() + doff, ds, rows, std::min(ss, ds));
        } else {
            MappedFd sm(src.fd[p], so + sz);
            if (!sm.valid()) return 1;
            copyRows(sm.data() + so, ss, dm.data() + doff, ds, rows, std::min(ss, ds));
        }
        any = true;
    }
    return any ? 0 : 1;
}

}  // namespace detail
}  // namespace kelostandin
