// The MDP helper on the host: a nearest-neighbour scaling copy, plane by
// plane, recorded for tests, with a result that can be scripted.
#include <NSCam/ImageFormat.h>
#include <vsdof/util/vsdof_util.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "../testing/include/camhal_testing/MultiCam.h"

namespace camhal {
namespace {

struct MdpState {
    std::mutex lock;
    std::vector<MdpCall> calls;
    int failTimes = 0;  // < 0: every call fails
};

MdpState& state() {
    static MdpState* s = new MdpState;
    return *s;
}

// Decides whether this call fails as scripted; the caller holds the state lock. A count of 2 fails
// two calls and then stops, while a negative count is never used up.
bool takeFailure() {
    MdpState& s = state();
    if (s.failTimes < 0) return true;
    if (s.failTimes > 0) {
        --s.failTimes;
        return true;
    }
    return false;
}

// Bytes of one sample of a plane: the interleaved chroma of NV21/NV12 moves
// in pairs.
size_t sampleBytes(const NSCam::IImageBuffer* img, size_t plane) {
    int f = img->getImgFormat();
    return (plane == 1 && (f == NSCam::eImgFmt_NV21 || f == NSCam::eImgFmt_NV12)) ? 2 : 1;
}

// Scales one plane by picking, for each target sample, the source sample at the proportional
// position. Returns false without writing if the geometry can't be worked out or doesn't fit.
bool scalePlane(const NSCam::IImageBuffer* src, NSCam::IImageBuffer* dst, size_t p) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src->getBufVA(p));
    uint8_t* d = reinterpret_cast<uint8_t*>(dst->getBufVA(p));
    size_t ss = src->getBufStridesInBytes(p), ds = dst->getBufStridesInBytes(p);
    size_t s0 = src->getBufStridesInBytes(0), d0 = dst->getBufStridesInBytes(0);
    size_t sh0 = src->getBufScanlines(0), dh0 = dst->getBufScanlines(0);
    if (!s || !d || ss == 0 || ds == 0 || s0 == 0 || d0 == 0 || sh0 == 0 || dh0 == 0) return false;
    // Plane geometry relative to plane 0: row bytes by the stride ratio, rows by
    // the scanline ratio.
    size_t sw = static_cast<size_t>(src->getImgSize().w) * ss / s0;
    // For example, a 640 wide image with strides of 704 and 352 has 640 * 352 / 704 = 320 bytes
    // per row in the second plane, which leaves the padding out.
    size_t dw = static_cast<size_t>(dst->getImgSize().w) * ds / d0;
    size_t sh = static_cast<size_t>(src->getImgSize().h) * src->getBufScanlines(p) / sh0;
    size_t dh = static_cast<size_t>(dst->getImgSize().h) * dst->getBufScanlines(p) / dh0;
    size_t se = sampleBytes(src, p), de = sampleBytes(dst, p);
    // Samples are copied whole, so both sides need the same sample size and at least one sample
    // per row.
    if (se != de || sw < se || dw < de || sh == 0 || dh == 0) return false;
    // Compares the row count with the rows that the buffer holds, so the loops stay inside both
    // planes.
    if (sh > src->getBufSizeInBytes(p) / ss || dh > dst->getBufSizeInBytes(p) / ds) return false;
    // Counting in samples instead of bytes keeps a chroma pair together.
    size_t sn = sw / se, dn = dw / de;
    for (size_t y = 0; y < dh; ++y) {
        // Rounds down and stays below sh: going from 4 rows to 2 reads rows 0 and 2.
        const uint8_t* srow = s + (y * sh / dh) * ss;
        uint8_t* drow = d + y * ds;
        for (size_t x = 0; x < dn; ++x) std::memcpy(drow + x * de, srow + (x * sn / dn) * se, de);
    }
    return true;
}

}  // namespace

std::vector<MdpCall> mdpCalls() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().calls;
}
// Also cancels any scripted failure that is still pending.
void clearMdpCalls() {
    std::lock_guard<std::mutex> g(state().lock);
    state().calls.clear();
    state().failTimes = 0;
}
void scriptMdpFailure(int times) {
    std::lock_guard<std::mutex> g(state().lock);
    state().failTimes = times;
}

}  // namespace camhal

namespace VSDOF {
namespace util {

// Uses up a scripted failure before looking at the arguments, so a call with null buffers consumes
// one too. The scaling runs without the lock, and the call is recorded at the end whether it
// worked or not; concurrent calls are therefore listed in the order they finish.
bool excuteDpIspStream(DpIspStream* stream, NSCam::IImageBuffer* src, NSCam::IImageBuffer* dst, int rotation,
                       int flip) {
    camhal::MdpCall c;
    c.streamType = stream ? static_cast<int>(stream->type()) : -1;
    c.rotation = rotation;
    c.flip = flip;
    if (src) c.src = src->getImgSize(), c.srcFormat = src->getImgFormat();
    if (dst) c.dst = dst->getImgSize(), c.dstFormat = dst->getImgFormat();
    bool ok = false;
    {
        std::lock_guard<std::mutex> g(camhal::state().lock);
        ok = !camhal::takeFailure();
    }
    if (ok) ok = stream && src && dst && src->getPlaneCount() > 0 && src->getPlaneCount() == dst->getPlaneCount();
    // Stops at the first plane that fails, by which time earlier planes of dst have been written.
    if (ok)
        for (size_t p = 0; p < src->getPlaneCount() && ok; ++p) ok = camhal::scalePlane(src, dst, p);
    c.result = ok;
    std::lock_guard<std::mutex> g(camhal::state().lock);
    camhal::state().calls.push_back(c);
    return ok;
}

}  // namespace util
}  // namespace VSDOF
