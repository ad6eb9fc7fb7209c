#pragma once
// The night-shot provider behind the HAL's wrapper on a host with a back
// sensor (id 0) and a front sensor (id 1), a scripted 3A and ISP, and the
// HAL-order burst driver. Every test runs under the ledger.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <memory>
#include <vector>

#include "super_night_shot/SnsShadeTables.h"
#include "super_night_shot/SuperNightShotImp.h"
#include "support/Ledger.h"

namespace snstest {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using kelostandin::Op;

constexpr MINT32 kBack = 0;
constexpr MINT32 kFront = 1;
constexpr MINT32 kNightMode = 0x80000;

typedef Interceptor<MultiFrame, KeloSNSProviderImpl> Wrapper;

// The range counts steps, so with the default step of 1/3 the limits of -12 and 12 stand for EV -4
// to 4.
inline IMetadata staticFor(MUINT8 facing, const char* type, MRational step = MRational(1, 3)) {
    return camhal::MetaBuilder()
        .u8(MTK_SENSOR_INFO_FACING, facing)
        .u8(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, 1)
        .rational(MTK_CONTROL_AE_COMPENSATION_STEP, step)
        .add<MINT32>(MTK_CONTROL_AE_COMPENSATION_RANGE, {-12, 12})
        .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, type)
        .text(KELO_CAMERA_COMPOSITION, "composition_of_the_sensor")
        .build();
}

// The 3A's shading table: channel-0 gain of cell (r, c) = 3 + r + c / 100.
inline std::vector<float> table3A() {
    // Positions that hold no channel-0 gain keep 0.5, well below the smallest gain of 3, so a read
    // from a wrong place shows. Cell (2, 5) is at 68 * 2 + 10 = 146 and holds 5.05.
    std::vector<float> t(kelo::mf::kShadingFloats, 0.5f);
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 17; ++c) t[static_cast<size_t>(68 * r + 2 * c)] = 3.f + static_cast<float>(r) + c / 100.f;
    return t;
}

// The night EV list the host 3A offers by default.
inline std::vector<float> nightEVs() { return {0, 0, 0, 0, -2, -0.5f, -3, 1, 0.3f, 0, 0, 0, 0, 0, 0, 0}; }

class SnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        camhal::clearProperties();
        camhal::clearStaticMetadata();
        camhal::resetHal3A();
        camhal::clearFaces();
        kelostandin::reset();
        kelostandin::resetBlocks();
        // Block recording is off during these tests and switched on again in TearDown, since the
        // setting outlives the fixture.
        kelostandin::setRecordBlocks(false);
        camhal::registerStaticMetadata(kBack, staticFor(1, "Wideophoto"));
        camhal::registerStaticMetadata(kFront, staticFor(0, "Front"));
        camhal::setSensorDriverName(kBack, "SENSOR_DRVNAME_S5KJN1SQ03_MIPI_RAW");
        camhal::setSensorDriverName(kFront, "SENSOR_DRVNAME_IMX355_MIPI_RAW");
        scriptPlan(10);
        NS3Av3::CaptureParam_T exp{};
        exp.u4Eposuretime = 50000;
        exp.u4AfeGain = 4096;
        exp.u4RealISO = 800;
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetExposureParam, camhal::reply::exposure(exp));
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetShadingGainTbl, camhal::reply::shadingTable(table3A()));
        camhal::scriptIspCtrl(NS3Av3::EISPCtrl_GetOBOffset, camhal::reply::obOffset(64, 65, 66, 67));
        makeProvider();
    }
    void TearDown() override {
        // The provider has to go before the counts below, or objects it still owned would be
        // reported as leaked.
        provider.reset();
        EXPECT_EQ(camhal::liveHal3AObjects(), 0) << "every 3A object destroyed";
        EXPECT_EQ(camhal::liveHalISPObjects(), 0) << "every ISP object destroyed";
        EXPECT_EQ(camhal::misnamedDestroys(), 0) << "each object destroyed with its creation name";
        kelostandin::setRecordBlocks(true);
        camhal::resetHal3A();
        camhal::clearStaticMetadata();
        camhal::clearProperties();
        camhal::clearFaces();
    }

    // The announced count is separate from the list's length, so a test can announce 20 frames
    // with 16 EVs behind them.
    void scriptPlan(MINT32 count, std::vector<float> evs = nightEVs()) {
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, camhal::reply::customEV(count, evs, &evMode));
    }
    // Rebuilt so that the switches are read again.
    void makeProvider() { provider = std::make_shared<Wrapper>("KeloSNSProviderImpl"); }
    // The reference belongs to the current provider; after makeProvider() it has to be fetched
    // again.
    KeloSNSProviderImpl& sns() { return static_cast<Wrapper&>(*provider).impl(); }

    // The control metadata holds nothing but the mode. Assigning a new appControl drops that mode,
    // while += keeps it.
    camhal::BurstDriver driver(MINT32 sensor = kBack, MINT32 mode = kNightMode) {
        camhal::BurstDriver d(provider);
        d.sensorId = sensor;
        d.appControl = camhal::MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, mode).build();
        return d;
    }
    // Frames of each shot call, by their position in the burst (the driver
    // tags input i with its first sample).
    static std::vector<std::vector<int>> batches() {
        std::vector<std::vector<int>> out;
        for (const auto& c : kelostandin::calls(Op::ShotStreamProcessV2)) {
            std::vector<int> frames;
            for (const auto& r : c.in2) frames.push_back(r.fd[0]);
            out.push_back(frames);
        }
        return out;
    }
    // The same as frame indexes of `d`.
    static std::vector<std::vector<int>> batchFrames(camhal::BurstDriver& d) {
        std::vector<std::vector<int>> out;
        for (auto& fds : batches()) {
            std::vector<int> frames;
            // Each recorded descriptor is compared with those of the frames' inputs. A frame
            // without an input is skipped, and a descriptor that matches no frame adds nothing, so
            // the batch comes out shorter.
            for (int fd : fds)
                for (int i = 0; i < d.count(); ++i)
                    if (d.frame(i).input && d.frame(i).input->image()->getFD(0) == fd) frames.push_back(i);
            out.push_back(frames);
        }
        return out;
    }

    std::shared_ptr<Wrapper> provider;
    // Stays at -1 until the scripted plan reply, which is given its address, writes to it.
    MINT32 evMode = -1;
    camhal::LogCapture log;
};

// An additional metadata entry of frame i, or null.
inline std::shared_ptr<IMetadata> halAdded(camhal::BurstDriver& d, int i) {
    return d.frame(i).sel.mIMetadataHal.getAddtional();
}
inline std::shared_ptr<IMetadata> appAdded(camhal::BurstDriver& d, int i) {
    return d.frame(i).sel.mIMetadataApp.getAddtional();
}
// Reads the first item of a tag. On null metadata or an entry without items it returns false and
// leaves out untouched, so callers can preset a value that no correct result has.
template <class T>
inline bool item(const std::shared_ptr<IMetadata>& m, MUINT32 tag, T& out) {
    if (!m) return false;
    IMetadata::IEntry e = m->entryFor(tag);
    if (e.count() < 1) return false;
    out = e.itemAt(0, Type2Type<T>());
    return true;
}

}  // namespace snstest
