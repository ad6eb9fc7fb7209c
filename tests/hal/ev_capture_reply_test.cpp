// The host 3A's EV-capture reply. Catches a reply that reads the EV from the
// wrong argument, puts the exposure at the wrong offsets, or writes past the
// documented 32-byte record (which a provider's zeroed record would not hold).
#include <NS3Av3/IHal3A.h>
#include <camhal_testing/Hal3A.h>
#include <gtest/gtest.h>

#include <cstring>

#include "keloalgo/HalObjects.h"

namespace {

TEST(EvCaptureReply, ExposureForTheEvLandsAtItsOffsetsAndNowhereElse) {
    camhal::resetHal3A();
    camhal::script3ACtrl(NS3Av3::E3ACtrl_GetEvCapture, camhal::reply::evCapture([](MINT64 ev1000) {
        camhal::reply::EvExposure e;
        e.exposureTime = static_cast<MUINT32>(40000 + ev1000);
        e.afeGain = 1024;
        e.ispGain = 4096;
        return e;
    }));
    auto a = kelo::createHal3A(0, "test");
    ASSERT_TRUE(a);
    unsigned char buf[sizeof(NS3Av3::EvCaptureReply_T) + 8];
    std::memset(buf, 0xAB, sizeof(buf));
    std::memset(buf, 0, sizeof(NS3Av3::EvCaptureReply_T));
    a->send3ACtrl(NS3Av3::E3ACtrl_GetEvCapture, static_cast<MINTPTR>(-1500), reinterpret_cast<MINTPTR>(buf));
    MUINT32 v[5];
    std::memcpy(v, buf, sizeof(v));
    EXPECT_EQ(v[0], 0u);
    EXPECT_EQ(v[1], 0u);
    EXPECT_EQ(v[2], 38500u);
    EXPECT_EQ(v[3], 1024u);
    EXPECT_EQ(v[4], 4096u);
    for (size_t i = 20; i < sizeof(NS3Av3::EvCaptureReply_T); ++i) EXPECT_EQ(buf[i], 0) << i;
    for (size_t i = sizeof(NS3Av3::EvCaptureReply_T); i < sizeof(buf); ++i) EXPECT_EQ(buf[i], 0xAB) << i;
    // No reply record: nothing is written and the call still answers.
    EXPECT_EQ(a->send3ACtrl(NS3Av3::E3ACtrl_GetEvCapture, 0, 0), 0);
    camhal::resetHal3A();
}

}  // namespace
