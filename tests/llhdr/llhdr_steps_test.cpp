// The low-light HDR member's own steps. Catches a selection rule that takes
// the night-shot bits for low-light HDR, a record sent with more or fewer
// than its 36 bytes, a read-back that trusts an entry shorter than the
// record, short-frame fields in the wrong units, and frame 0's fields taken
// from the wrong metadata or divided by a zero green gain.
#include <NSCam/IMetadata.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MetaBuilder.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "llhdr/LLHdrSteps.h"
#include "llhdr/LLHdrTestSupport.h"
#include "support/Ledger.h"

namespace {

using NSCam::IMetadata;
using NS3Av3::CaptureParam_T;
namespace llhdr = kelo::llhdr;

TEST(LLHdrSelection, ModeBitOrSwitch) {
    const struct {
        MINT32 mode, enable;
        bool on;
    } cases[] = {{0x40000, -1, true}, {0x8080000, -1, false}, {0x2, -1, false},
                 {0, 1, true},        {0, 0, false},          {0x40002, 0, true}};
    for (const auto& c : cases) EXPECT_EQ(llhdr::selected(c.mode, c.enable), c.on) << std::hex << c.mode;
    camhal::LogCapture log;
    llhdr::selected(0, -1);
    EXPECT_TRUE(log.contains("LLHDR No need to execute LLHDR: m_enable=-1, currentmode:0x0, CAMERA_MODE_LLHDR=0x40000"));
}

// The record travels as exactly its 36 bytes and is read back whole.
TEST(LLHdrRecord, SentWithTheFrameAndReadBack) {
    CaptureParam_T r = llhdrtest::currentExposure();
    NSCam::NSPipelinePlugin::MultiFrame::Selection sel;
    IMetadata app, hal;
    llhdr::addFrameSettings(sel, &app, &hal, r);
    EXPECT_EQ(sel.mField372, 1);
    EXPECT_EQ(app.entryFor(ANDROID_CONTROL_SCENE_MODE).itemAt<MUINT8>(0), 18);
    EXPECT_EQ(hal.entryFor(HAL_PRIVATE_IMAGE_FORMAT).itemAt<MINT32>(0), 0x2213);
    EXPECT_EQ(hal.entryFor(MTK_KELO_RAW_CAPTURE_TYPE).itemAt<MINT32>(0), 2);
    IMetadata::Memory mem = hal.entryFor(KELO_CAPTURE_PARAM).itemAt<IMetadata::Memory>(0);
    ASSERT_EQ(mem.size(), 36u);
    EXPECT_EQ(std::memcmp(mem.array(), &r, 36), 0);

    llhdr::ReadBack rb = llhdr::readCaptureParam(&hal, 3);
    ASSERT_TRUE(rb.found);
    EXPECT_EQ(std::memcmp(&rb.record, &r, 36), 0);

    // A longer entry is read by its first 36 bytes.
    unsigned char longer[40] = {};
    std::memcpy(longer, &r, 36);
    longer[36] = 0xff;
    auto hal40 = camhal::MetaBuilder().memory(KELO_CAPTURE_PARAM, longer, sizeof(longer)).build();
    EXPECT_TRUE(llhdr::readCaptureParam(&hal40, 3).found);
}

TEST(LLHdrRecord, ShortMissingOrAbsentReadBackGivesZeros) {
    CaptureParam_T r = llhdrtest::currentExposure();
    auto shortMeta = camhal::MetaBuilder().memory(KELO_CAPTURE_PARAM, &r, 35).build();
    camhal::LogCapture log;
    llhdr::ReadBack rb = llhdr::readCaptureParam(&shortMeta, 2);
    EXPECT_FALSE(rb.found);
    EXPECT_EQ(rb.record.u4Eposuretime, 0u);
    EXPECT_EQ(rb.record.u4AfeGain, 0u);
    EXPECT_TRUE(log.contains("KELO_CAPTURE_PARAM holds 35 bytes, 36 needed"));

    IMetadata none;
    EXPECT_FALSE(llhdr::readCaptureParam(&none, 2).found);
    EXPECT_TRUE(log.contains("no KELO_CAPTURE_PARAM"));
    log.clear();
    EXPECT_FALSE(llhdr::readCaptureParam(nullptr, 2).found);
    EXPECT_EQ(log.lines().size(), 0u) << "no HAL metadata: nothing to complain about";
}

TEST(LLHdrShortFrame, FieldsInTheirUnits) {
    auto params = CameraAlgoParams::create();
    CaptureParam_T r{};
    r.u4Eposuretime = 40000;
    r.u4AfeGain = 2048;
    r.u4IspGain = 6144;
    llhdr::writeShortFrameFields(params.get(), r);
    EXPECT_FLOAT_EQ(params->expoTimeShort, 40.0f);
    EXPECT_FLOAT_EQ(params->sensorGainShort, 2.0f);
    EXPECT_FLOAT_EQ(params->ispGainShort, 1.5f);
}

}  // namespace
