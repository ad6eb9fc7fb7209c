/*
 * Defines the fixed-width integer names, status codes and small geometry structs that the other
 * headers build on. The structs are plain values that own nothing and start out zeroed, apart from
 * a rational's denominator. IMetadata copies the integer structs byte for byte into 16-byte slots,
 * so their size matters beyond this header.
 */
#pragma once
// Basic value types shared by the HAL, its plug-ins and the algorithm library.
#include <cstddef>
#include <cstdint>

typedef uint8_t MUINT8;
typedef int8_t MINT8;
typedef uint16_t MUINT16;
typedef int16_t MINT16;
typedef uint32_t MUINT32;
typedef int32_t MINT32;
typedef uint64_t MUINT64;
typedef int64_t MINT64;
typedef float MFLOAT;
typedef double MDOUBLE;
typedef bool MBOOL;
typedef int MINT;
typedef unsigned int MUINT;
typedef uintptr_t MUINTPTR;
typedef intptr_t MINTPTR;
typedef int32_t MERROR;

namespace android {
// Zero is success and the failures are negative. The fixed int32_t base lets INT32_MIN fit and
// makes a code convert to MERROR unchanged.
enum : int32_t {
    OK = 0,
    NO_ERROR = 0,
    NAME_NOT_FOUND = -2,
    NO_MEMORY = -12,
    BAD_VALUE = -22,
    INVALID_OPERATION = -38,
    UNKNOWN_ERROR = INT32_MIN,
};
}  // namespace android

namespace NSCam {

struct MPoint {
    MINT32 x = 0;
    MINT32 y = 0;
    constexpr MPoint() = default;
    constexpr MPoint(MINT32 px, MINT32 py) : x(px), y(py) {}
    bool operator==(const MPoint& o) const { return x == o.x && y == o.y; }
};

struct MSize {
    MINT32 w = 0;
    MINT32 h = 0;
    constexpr MSize() = default;
    constexpr MSize(MINT32 width, MINT32 height) : w(width), h(height) {}
    // The product is formed in MINT32, so it must not exceed 2147483647: 46340 x 46340 fits, 46341
    // x 46341 does not.
    MINT32 size() const { return w * h; }
    bool operator==(const MSize& o) const { return w == o.w && h == o.h; }
    bool operator!=(const MSize& o) const { return !(*this == o); }
};

// x, y of the top-left corner, then width and height.
struct MRect {
    // Four MINT32 make 16 bytes, exactly one metadata scalar slot; a further field would fail the
    // static_assert in IMetadata's toScalar.
    MPoint p;
    MSize s;
    constexpr MRect() = default;
    constexpr MRect(MINT32 x, MINT32 y, MINT32 w, MINT32 h) : p(x, y), s(w, h) {}
    constexpr MRect(const MPoint& pt, const MSize& sz) : p(pt), s(sz) {}
    MINT32 leftTop_x() const { return p.x; }
    MINT32 width() const { return s.w; }
    MINT32 height() const { return s.h; }
    bool operator==(const MRect& o) const { return p == o.p && s == o.s; }
};

struct MPointF {
    MFLOAT x = 0.f;
    MFLOAT y = 0.f;
};
struct MSizeF {
    MFLOAT w = 0.f;
    MFLOAT h = 0.f;
};
struct MRectF {
    MPointF p;
    MSizeF s;
    constexpr MRectF() = default;
    MRectF(MFLOAT x, MFLOAT y, MFLOAT w, MFLOAT h) {
        p.x = x;
        p.y = y;
        s.w = w;
        s.h = h;
    }
};

struct MRational {
    MINT32 numerator = 0;
    MINT32 denominator = 1;
    constexpr MRational() = default;
    constexpr MRational(MINT32 n, MINT32 d) : numerator(n), denominator(d) {}
    // Compares the fields, not the value: 1/2 and 2/4 are unequal.
    bool operator==(const MRational& o) const {
        return numerator == o.numerator && denominator == o.denominator;
    }
};

}  // namespace NSCam
