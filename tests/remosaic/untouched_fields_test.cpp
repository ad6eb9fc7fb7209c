// What a remosaic capture writes into its block and what it leaves as the
// library's block had it, seen through a library block pre-filled with a
// pattern that changes between captures.
#include <cstddef>
#include <cstring>

#include "remosaic_fixture.h"

namespace remosaictest {
namespace {

struct Span {
    size_t offset, size;
};
#define FIELD(f) Span{offsetof(CameraAlgoParams, f), sizeof(CameraAlgoParams::f)}
constexpr size_t kCalibrationBytes = 4;
const Span kWritten[] = {
    FIELD(awbRGainNorm), FIELD(awbBGainNorm), FIELD(awbGGainNorm), FIELD(ispGain), FIELD(sensorGain),
    FIELD(adrcGain), FIELD(exposureTime), FIELD(luxIndex), FIELD(expIndex), FIELD(sensorGainShot),
    FIELD(ispGainShot), FIELD(adrcGainShot), FIELD(exposureTimeMs), FIELD(cameraFacingShot), FIELD(cameraTypeShot),
    FIELD(jpegOrientation), FIELD(remosaicShot), Span{offsetof(CameraAlgoParams, remosaicEeprom), kCalibrationBytes},
    FIELD(shotMode), FIELD(enRemosaic), FIELD(bayerFilter), FIELD(dumpTimestamp),
};
#undef FIELD

bool written(size_t i) {
    for (const Span& s : kWritten)
        if (i >= s.offset && i < s.offset + s.size) return true;
    return false;
}

struct Shot {
    unsigned char pattern;  // the library block's bytes before this capture
    MINT32 orientation;     // -1: no app metadata
    MINT32 expectOrientation;
    MUINT64 expectTimestamp;
};

// Catches a refresh skipped or done from a stale block (bytes the capture
// does not own keep an earlier pattern), orientation or shot mode left
// unwritten (the pattern shows) or carried over from the previous capture
// (90 after an app without orientation), and any write outside the
// capture's own fields.
TEST_F(RemosaicTest, OnlyItsOwnFieldsChangeAndEachCaptureStartsFromTheLibrarysBlock) {
    camhal::setSensorCalibration(kBack, calibration(kCalibrationBytes, ramp(kCalibrationBytes, 0x61)));
    const Shot shots[] = {
        {0xA5, 90, 90, 4711},
        {0x3C, -1, 270, 0},
        {0xC3, 0, 0, 4711},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(static_cast<int>(s.pattern));
        std::memset(static_cast<void*>(block(0)), s.pattern, sizeof(CameraAlgoParams));
        camhal::MetaBuilder appB = enabled();
        if (s.orientation >= 0)
            appB.i32(ANDROID_JPEG_ORIENTATION, s.orientation).add<MINT32>(KELO_CONTROL_LOCALTIME, {'4', '7', '1', '1'});
        IMetadata app = appB.build();
        Raw::Selection sel = selection(kBack, &appB);
        ASSERT_EQ(negotiate(sel), 0);
        Capture c = capture(kBack, nullptr, s.orientation >= 0 ? &app : nullptr, nullptr);
        ASSERT_EQ(driver->process(c.req), 0);
        auto p = lastShotBlock();
        ASSERT_NE(p, nullptr);
        const auto* bytes = reinterpret_cast<const unsigned char*>(p.get());
        size_t changed = 0, first = 0;
        for (size_t i = 0; i < sizeof(CameraAlgoParams); ++i) {
            if (written(i) || bytes[i] == s.pattern) continue;
            if (changed++ == 0) first = i;
        }
        EXPECT_EQ(changed, 0u) << "bytes outside the capture's fields differ from the library's, first at " << first;
        EXPECT_EQ(p->jpegOrientation, s.expectOrientation);
        EXPECT_EQ(p->shotMode, 0);
        EXPECT_EQ(p->dumpTimestamp, s.expectTimestamp);
        EXPECT_EQ(p->remosaicShot, 1);
        EXPECT_EQ(p->cameraFacingShot, 1);
        EXPECT_EQ(std::memcmp(p->cameraTypeShot, "Wide\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
        EXPECT_EQ(p->remosaicEeprom[0], 0x61);
        EXPECT_EQ(p->remosaicEeprom[kCalibrationBytes], s.pattern) << "past the calibration: the library's";
    }
}

}  // namespace
}  // namespace remosaictest
