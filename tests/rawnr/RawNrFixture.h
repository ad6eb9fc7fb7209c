#pragma once
// What the raw NR tests share: a back sensor with a 1/3 AE step, the scripted
// 3A and ISP of a plan (current exposure at ISO 800, a shading table whose
// every value names its position, black offsets), the tuning stand-in reset,
// and a burst driver whose frames carry the app's raw NR request (and a
// wrong count into every later frame's negotiate).
#include <NS3Av3/IHal3A.h>
#include <NS3Av3/IHalISP.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <camhal_testing/TuningLibrary.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>
#include <kelo_standin/RawSamples.h>

#include <memory>
#include <vector>

#include "rawnr/KeloRAWNRImp.h"
#include "support/Ledger.h"

namespace rawnrtest {

using MultiFrame = NSCam::NSPipelinePlugin::MultiFrame;
using ProviderPtr = std::shared_ptr<NSCam::NSPipelinePlugin::PipelinePlugin<MultiFrame>::IProvider>;

// Table value at float k of the 3A's shading table.
inline float shadingValue(int k) { return 1.0f + 0.001f * static_cast<float>(k); }

class RawNrTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelostandin::reset();
        kelostandin::setRecordBlocks(true);
        camhal::resetHal3A();
        camhal::clearProperties();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on tuning left
        // by another.
        ASSERT_TRUE(camhal::resetTuning());
        registerSensor(0, 1, "wide");
        scriptPlan(800);
    }
    void TearDown() override {
        provider.reset();
        camhal::resetHal3A();
        camhal::clearStaticMetadata();
        camhal::clearProperties();
        camhal::resetTuning();
        kelostandin::reset();
    }

    static void registerSensor(MINT32 id, MUINT8 facing, const std::string& type, bool withStep = true) {
        camhal::MetaBuilder b;
        // Facing 1 is the back sensor and 0 the front. A test may register id 0 again to replace
        // the default from SetUp.
        b.u8(MTK_SENSOR_INFO_FACING, facing)
            .u8(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, 3)
            .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, type)
            .text(KELO_CAMERA_COMPOSITION, "back_main");
        if (withStep) b.rational(MTK_CONTROL_AE_COMPENSATION_STEP, NSCam::MRational(1, 3));
        camhal::registerStaticMetadata(id, b.build());
    }

    static void scriptPlan(MUINT32 iso) {
        NS3Av3::CaptureParam_T c{};
        c.u4Eposuretime = 30000;
        c.u4AfeGain = 4096;
        c.u4IspGain = 4096;
        c.u4RealISO = iso;
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetExposureParam, camhal::reply::exposure(c));
        // Four channels for each of 221 cells, interleaved: the burst test expects plane 1 to open
        // with entry 1, which is 1.001.
        std::vector<float> table(884);
        for (int k = 0; k < 884; ++k) table[static_cast<size_t>(k)] = shadingValue(k);
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetShadingGainTbl, camhal::reply::shadingTable(table));
        camhal::scriptIspCtrl(NS3Av3::EISPCtrl_GetOBOffset, camhal::reply::obOffset(60, 61, 62, 63));
    }

    // The low-light reply of the 3A (mode 4): `count` frames with these EVs.
    static void scriptLowLight(MINT32 count, std::vector<float> evs, MINT32* mode = nullptr) {
        // A non-null mode receives the mode the provider asked with, so it must outlive the
        // negotiation.
        camhal::script3ACtrl(NS3Av3::E3ACtrl_GetKELOCustomEVSetting, camhal::reply::customEV(count, evs, mode));
    }

    void makeProvider() {
        provider = camhal::ProviderDriver<MultiFrame>::fromRegistry("THIRD_PARTY_RAWNR").provider();
        // On failure this leaves only the helper, not the calling test.
        ASSERT_TRUE(provider);
    }

    camhal::BurstDriver driver(MINT32 rawnr = 1, MINT32 lls = 0) {
        camhal::BurstDriver d(provider);
        // Frames 1.. come with a count no burst has: each frame must announce
        // the count itself (frame(i).sel.mRequestCount).
        d.laterFramesCount = 0xEE;
        camhal::MetaBuilder b;
        b.i32(KELO_CONTROL_RAWNR_CAPTURE, rawnr).i32(ANDROID_JPEG_ORIENTATION, 90);
        if (lls >= 0) b.i32(KELO_CONTROL_LLS_MODE, lls);
        d.appControl = b.build();
        // Every sample of frame i is 100 + i (the input is packed 10-bit).
        d.fillInput = [](int i, camhal::HostImageBuffer& img) {
            const size_t stride = img.getBufStridesInBytes(0), w = static_cast<size_t>(img.getImgSize().w);
            const auto k = kelostandin::rawPacking(stride, w);
            for (int y = 0; y < img.getImgSize().h; ++y)
                for (size_t x = 0; x < w; ++x)
                    kelostandin::setRawSample(img.plane(0) + static_cast<size_t>(y) * stride, k, x,
                                              static_cast<uint32_t>(100 + i));
        };
        d.halBase = camhal::MetaBuilder()
                        .i32(KELO_AWB_R_GAIN, 2048)
                        .i32(KELO_AWB_G_GAIN, 1024)
                        .i32(KELO_AWB_B_GAIN, 1536)
                        .rect(MTK_FEATURE_FACE_RECTANGLES, NSCam::MRect(10, 20, 110, 120))
                        .build();
        d.dynamicBase = camhal::MetaBuilder()
                            .i32(MTK_3A_FEATURE_AE_SENSOR_GAIN, 4096)
                            .i32(MTK_3A_FEATURE_AE_ISP_GAIN, 8192)
                            .i32(MTK_3A_FEATURE_ADRC_GAIN, 1500)
                            .i32(MTK_3A_FEATURE_AWB_CCT, 5100)
                            .i64(ANDROID_SENSOR_EXPOSURE_TIME, 66666666)
                            .build();
        return d;
    }

    // One frame's selection negotiated alone (the HAL's order within a burst).
    MERROR negotiateFrame(MultiFrame::Selection& sel, int index, const NSCam::IMetadata& control, int count = 0) {
        sel.mSensorId = 0;
        sel.mRequestIndex = static_cast<MUINT8>(index);
        sel.mRequestCount = static_cast<MUINT8>(count);
        // Each selection gets its own copy, so one control can serve many frames.
        sel.mIMetadataApp.setControl(std::make_shared<NSCam::IMetadata>(control));
        return provider->negotiate(sel);
    }

    KeloRAWNRProviderImp& rawnr() {
        using Wrapper = NSCam::NSPipelinePlugin::Interceptor<MultiFrame, KeloRAWNRProviderImp>;
        // An unchecked downcast: it holds only while the registry wraps this provider in exactly
        // this Interceptor type, and provider must not be null.
        return static_cast<Wrapper&>(*provider).impl();
    }

    ProviderPtr provider;
    camhal::LogCapture log;
};

// Returns false for null metadata or an empty entry and leaves *out untouched, so a caller's
// starting value survives. T must match the type stored under the tag.
template <class T>
bool entryOf(const std::shared_ptr<NSCam::IMetadata>& m, MUINT32 tag, T* out) {
    if (!m) return false;
    NSCam::IMetadata::IEntry e = m->entryFor(tag);
    if (e.count() < 1) return false;
    *out = e.itemAt(0, NSCam::Type2Type<T>());
    return true;
}

}  // namespace rawnrtest
