#pragma once
// A host with dual-camera logical devices for the bokeh and depth providers:
// a back device (id 5) and a front device (id 6) with their static
// characteristics, the HAL's current logical device and image ratio, the
// algorithm stand-in reset, and image helpers.
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/Ledger.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keloalgo/ChiKeloAlgoNode.h"
#include "kelo3rd/keloalgointerfacefuncs.h"

namespace support {

constexpr MINT32 kDualBack = 5;
constexpr MINT32 kDualFront = 6;

inline CameraAlgoParams* libraryBlock(int index) {
    return keloalgointerfacefuncs::getInstance()->ops->get_algo_params(index);
}

inline NSCam::IMetadata dualStatic(MUINT8 facing, const char* type, const char* composition) {
    return camhal::MetaBuilder()
        .rect(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, NSCam::MRect(0, 0, 4000, 3000))
        .u8(MTK_SENSOR_INFO_FACING, facing)
        .text(COM_KELO_CHI_OVERRIDE_CAMERATYPE, type)
        .text(KELO_CAMERA_COMPOSITION, composition)
        .build();
}

// Fresh host state for one test: both devices registered, the back one current.
inline void resetDualCameraHost() {
    // The providers reach the tests only through the registry; naming a symbol
    // of the product keeps the linker from dropping the library.
    (void)ChiKeloAlgoNode::shotNodeCount();
    camhal::clearProperties();
    camhal::clearStaticMetadata();
    kelostandin::reset();
    kelostandin::setRecording(true);
    kelostandin::resetBlocks();
    StereoSettingProvider::clearDepthmapInfo();
    StereoSettingProvider::__logicalDeviceID = kDualBack;
    StereoSettingProvider::__imageRatio = StereoHAL::eRatio_4_3;
    camhal::registerDeviceStaticMetadata(kDualBack, dualStatic(1, "wide", "back_dual"));
    camhal::registerDeviceStaticMetadata(kDualFront, dualStatic(0, "front", "front_dual"));
}

inline void clearDualCameraHost() {
    camhal::clearStaticMetadata();
    camhal::clearProperties();
    StereoSettingProvider::__logicalDeviceID = -1;
    kelostandin::reset();
}

inline void fillImage(camhal::HostImageBuffer& img, uint8_t v) {
    for (size_t p = 0; p < img.getPlaneCount(); ++p) std::memset(img.plane(p), v, img.getBufSizeInBytes(p));
}

inline bool samePixels(camhal::HostImageBuffer& a, camhal::HostImageBuffer& b) {
    if (a.getPlaneCount() != b.getPlaneCount()) return false;
    for (size_t p = 0; p < a.getPlaneCount(); ++p)
        if (a.getBufSizeInBytes(p) != b.getBufSizeInBytes(p) ||
            std::memcmp(a.plane(p), b.plane(p), a.getBufSizeInBytes(p)) != 0)
            return false;
    return true;
}

// A dual-camera provider of kind `Kind`, built from the registry on first use
// (after the test has set its properties) on the host above.
template <class Kind>
class DualShotTest : public ::testing::Test {
protected:
    typedef camhal::ProviderDriver<Kind> Driver;
    typedef typename NSCam::NSPipelinePlugin::PipelinePlugin<Kind>::Selection Selection;
    typedef typename Driver::RequestPtr RequestPtr;

    explicit DualShotTest(const char* name) : mName(name) {}
    void SetUp() override {
        resetDualCameraHost();
        misuseBefore = camhal::metadataMisuseCount();
    }
    void TearDown() override {
        drv.reset();
        EXPECT_EQ(camhal::metadataMisuseCount(), misuseBefore) << "no metadata read past its items";
        clearDualCameraHost();
    }

    Driver& provider() {
        if (!drv) {
            drv.emplace(Driver::fromRegistry(mName));
            EXPECT_TRUE(*drv) << mName << " is registered";
        }
        return *drv;
    }

    Selection negotiated(const NSCam::IMetadata* ctrl, MERROR expect = 0) {
        Selection sel;
        if (ctrl) sel.mIMetadataApp.setControl(std::make_shared<NSCam::IMetadata>(*ctrl));
        EXPECT_EQ(provider().negotiate(sel), expect);
        return sel;
    }

    // Negotiates with `ctrl` and processes `req`; the status the request was
    // completed with (only the completion counts; 1 when there was none).
    MERROR captureWith(const RequestPtr& req, const NSCam::IMetadata& ctrl) {
        negotiated(&ctrl);
        size_t before = provider().callback()->completed().size();
        EXPECT_EQ(provider().process(req), 0);
        auto done = provider().callback()->completed();
        EXPECT_EQ(done.size(), before + 1);
        return done.size() > before ? done.back().second : 1;
    }

    // Negotiates and processes `req` (named `name` in the ledger) with a
    // callback that counts, inside onCompleted, what `held` finds of the
    // request still acquired: one completion comes, with `status` and nothing
    // held.
    void expectReleasedBeforeCompletion(const RequestPtr& req, const std::function<int()>& held, const char* name,
                                        MERROR status) {
        std::vector<int> heldAtCompletion;
        auto probe = std::make_shared<camhal::RecordingCallback<Kind>>(
            [&](const typename camhal::RecordingCallback<Kind>::RequestPtr&, MERROR, bool aborted) {
                if (!aborted) heldAtCompletion.push_back(held());
            });
        negotiated(nullptr);
        camhal::ledgerExpectOutcome(req, name);
        EXPECT_EQ(provider().provider()->process(req, probe), 0);
        ASSERT_EQ(heldAtCompletion.size(), 1u);
        EXPECT_EQ(heldAtCompletion[0], 0) << "acquired and not released when the completion came";
        ASSERT_EQ(probe->completed().size(), 1u);
        EXPECT_EQ(probe->completed()[0].second, status);
    }

    // The provider's enable switch `property` is read as a signed byte: "256"
    // and "-256" are 0 and switch it off; "255" is -1 and leaves it on.
    void expectEnableSwitchCutToAByte(const char* property) {
        struct Row {
            const char* value;  // null: unset
            bool on;
        } rows[] = {{nullptr, true}, {"-1", true}, {"1", true}, {"0", false},
                    {"256", false}, {"-256", false}, {"255", true}, {"257", true}};
        for (const Row& row : rows) {
            SCOPED_TRACE(row.value ? row.value : "unset");
            drv.reset();
            camhal::clearProperties();
            if (row.value) camhal::setProperty(property, row.value);
            negotiated(nullptr, row.on ? 0 : android::BAD_VALUE);
        }
    }

    std::optional<Driver> drv;
    unsigned long misuseBefore = 0;

private:
    const char* mName;
};

// Runs `body` in a fresh copy of the test binary (a function-static record
// is filled by the first instance of the process); the check passes when
// `body` returns 0 there. Nonzero values name the first failed condition.
// Under user-mode emulation the binary cannot exec itself (the host kernel
// does not run the target's executables), so the arm64 test preset sets
// KELOCAM_FRESH_PROCESS_STYLE=fast: a forked child, as fresh as a new process
// there because ctest runs every test in a process of its own.
#define DUAL_EXPECT_IN_FRESH_PROCESS(body)                                                    \
    do {                                                                                      \
        const char* style_ = std::getenv("KELOCAM_FRESH_PROCESS_STYLE");                      \
        GTEST_FLAG_SET(death_test_style, style_ && *style_ ? style_ : "threadsafe");          \
        EXPECT_EXIT(std::exit((body)()), ::testing::ExitedWithCode(0), "");                  \
    } while (0)

}  // namespace support
