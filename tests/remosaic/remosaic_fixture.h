#pragma once
// A remosaic provider on a host with a 4-cell back sensor (id 0) and a front
// sensor (id 1), the 3A, sensor list and algorithm stand-in reset, and
// builders for its selections and requests. Every test runs under the ledger.
#include <NSCam/HwInfoHelper.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/HwInfo.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <memory>
#include <string>
#include <vector>

#include "remosaic/RemosaicImpl.h"
#include "support/Ledger.h"

namespace remosaictest {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

constexpr MINT32 kBack = 0;
constexpr MINT32 kFront = 1;
constexpr const char* kJN1 = "SENSOR_DRVNAME_S5KJN1SQ03QM3505_MIPI_RAW";
const MSize kCapture(4000, 3000);
const MSize kCustom3(8000, 6000);
constexpr const char* k3AUser = "Remosaic provider";

// Returns the library's own block, not a copy, so a value written here before a capture turns up
// in the provider's block after its refresh. kelostandin::reset keeps such values; SetUp calls
// resetBlocks for them.
inline CameraAlgoParams* block(int index) { return keloalgointerfacefuncs::getInstance()->ops->get_algo_params(index); }

// A negative colorFilter leaves the entry out, because 0 is itself a valid arrangement and can't
// stand for absence.
inline IMetadata staticFor(MUINT8 facing, const char* type, int colorFilter = 0) {
    camhal::MetaBuilder b;
    // With false the entry holds just the characters: a 19-letter type is logged with count=19,
    // with no terminator to stop a reader.
    b.u8(MTK_SENSOR_INFO_FACING, facing).text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, type, false);
    if (colorFilter >= 0) b.u8(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, static_cast<MUINT8>(colorFilter));
    return b.build();
}

inline void setHw(MINT32 sensor, MSize capture, MSize custom3, MINT32 pattern, bool ok = true) {
    camhal::SensorHwInfo info;
    info.updateOk = ok;
    info.sizes[NSCamHW::SENSOR_SCENARIO_ID_NORMAL_CAPTURE] = capture;
    info.sizes[NSCamHW::SENSOR_SCENARIO_ID_CUSTOM3] = custom3;
    info.fourCellPattern = pattern;
    camhal::setSensorHwInfo(sensor, info);
}

// A calibration reply: a little-endian count, then `data`; the size reported
// is `replySize` (default: what was written).
inline camhal::SensorCalibration calibration(int count, const std::vector<unsigned char>& data, long replySize = -1) {
    camhal::SensorCalibration c;
    // calibration(6, ramp(6)) gives the bytes 6, 0, 1, 2, 3, 4, 5, 6 and a reply size of 8. The
    // count is not checked against data, so a test can make the two disagree.
    c.bytes.push_back(static_cast<unsigned char>(count & 0xff));
    c.bytes.push_back(static_cast<unsigned char>((count >> 8) & 0xff));
    c.bytes.insert(c.bytes.end(), data.begin(), data.end());
    // Negative selects the default so that 0 stays usable as an explicit empty reply.
    c.replySize = replySize < 0 ? c.bytes.size() : static_cast<size_t>(replySize);
    return c;
}

inline std::vector<unsigned char> ramp(size_t n, unsigned char start = 1) {
    std::vector<unsigned char> v(n);
    // Values wrap at 256: ramp(3, 254) gives 254, 255, 0.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(start + i);
    return v;
}

// A raw capture: input and output planes and the request's metadata.
struct Capture {
    std::shared_ptr<camhal::HostImageBuffer> in, out;
    std::shared_ptr<camhal::TestBufferHandle> inHandle, outHandle;
    // dyn, app and hal stay null when capture gets no metadata for them, while outApp and outHal
    // are set for each capture.
    std::shared_ptr<camhal::TestMetadataHandle> dyn, app, hal, outApp, outHal;
    std::shared_ptr<Raw::Request> req;
};

class RemosaicTest : public ::testing::Test {
protected:
    typedef Interceptor<Raw, RemosaicProviderImpl> Wrapper;

    void SetUp() override {
        camhal::clearProperties();
        camhal::clearStaticMetadata();
        camhal::clearSensorHwInfo();
        camhal::resetHal3A();
        kelostandin::reset();
        kelostandin::resetBlocks();
        camhal::registerStaticMetadata(kBack, staticFor(1, "Wide", 0));
        camhal::registerStaticMetadata(kFront, staticFor(0, "Front", 3));
        setHw(kBack, kCapture, kCustom3, NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC);
        // Equal sizes here, against a custom3 of twice the width and height on the back sensor,
        // tell the two apart although both have the same pattern value.
        setHw(kFront, MSize(3264, 2448), MSize(3264, 2448), NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC);
        camhal::setSensorDriverName(kBack, kJN1);
        camhal::setSensorCalibration(kBack, calibration(6, ramp(6)));
        driver = std::make_unique<camhal::ProviderDriver<Raw>>(
            std::make_shared<Wrapper>("RemosaicProviderImpl"));
    }
    void TearDown() override {
        // The provider goes first, while the registrations it may still consult exist.
        driver.reset();
        camhal::clearProperties();
        camhal::clearStaticMetadata();
        camhal::clearSensorHwInfo();
        camhal::resetHal3A();
        kelostandin::reset();
    }

    // The unchecked cast holds because SetUp puts a Wrapper in driver; a test that installs
    // another provider type must not call this.
    RemosaicProviderImpl& impl() { return static_cast<Wrapper&>(*driver->provider()).impl(); }

    // A selection of sensor `sensor` whose app control carries `control`
    // (none when null).
    static Raw::Selection selection(MINT32 sensor, const camhal::MetaBuilder* control) {
        Raw::Selection sel;
        sel.mSensorId = sensor;
        if (control) sel.mIMetadataApp.setControl(control->shared());
        return sel;
    }
    static camhal::MetaBuilder enabled() { return camhal::MetaBuilder().i32(MTK_CONTROL_CAPTURE_REMOSAIC_EN, 1); }

    MERROR negotiate(Raw::Selection& sel) { return driver->negotiate(sel); }

    // A capture of the sensor with the given metadata (null: no handle).
    static Capture capture(MINT32 sensor, const IMetadata* dyn, const IMetadata* app, const IMetadata* hal,
                           MSize size = MSize(16, 8)) {
        Capture c;
        c.in = camhal::allocImage(eImgFmt_BAYER12_UNPAK, size);
        c.out = camhal::allocImage(eImgFmt_BAYER12_UNPAK, size);
        c.inHandle = camhal::bufferHandle(c.in);
        c.outHandle = camhal::bufferHandle(c.out);
        c.req = std::make_shared<Raw::Request>();
        c.req->mSensorId = sensor;
        c.req->mIBufferFull = c.inHandle;
        c.req->mOBufferFull = c.outHandle;
        if (dyn) c.req->mIMetadataDynamic = c.dyn = camhal::metadataHandle(*dyn);
        if (app) c.req->mIMetadataApp = c.app = camhal::metadataHandle(*app);
        if (hal) c.req->mIMetadataHal = c.hal = camhal::metadataHandle(*hal);
        c.req->mOMetadataApp = c.outApp = camhal::metadataHandle();
        c.req->mOMetadataHal = c.outHal = camhal::metadataHandle();
        return c;
    }

    // The block handed to the remosaic call of the last processed capture.
    static std::shared_ptr<const CameraAlgoParams> lastShotBlock() {
        // Null means the algorithm was not called, so callers assert on the result before reading
        // fields.
        auto calls = kelostandin::calls(kelostandin::Op::ShotStreamProcessV2);
        return calls.empty() ? nullptr : calls.back().params;
    }

    camhal::LogCapture log{6, 0xffffffffu, 0x1};
    std::unique_ptr<camhal::ProviderDriver<Raw>> driver;
};

}  // namespace remosaictest
