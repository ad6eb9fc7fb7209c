// The built libkelocam_customer.so as the HAL meets it: loaded with dlopen into
// a process that links none of the product's objects, reached only through the
// platform headers and the names it exports. Catches registration that no
// longer crosses the library boundary (static initialisers that do not reach
// the HAL's registries, or reach them out of order), a hook, factory or mutex
// the HAL looks up by name that is not found, an internal name that leaks out,
// and a sensor-control object the HAL cannot drive through its interface.
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <NSCam/pipeline/policy/SensorControl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/Ledger.h"

using namespace NSCam::NSPipelinePlugin;
namespace sc = NSCam::v3::pipeline::policy::sensorcontrol;

namespace {

template <class Kind>
std::vector<std::string> registeredNames() {
    std::vector<std::string> names;
    for (auto create : PluginRegistry<Kind>::getProviders()) {
        auto p = create();
        names.push_back(p && p->property().mName ? p->property().mName : "(none)");
    }
    return names;
}

// One load for the whole binary, as the HAL loads the library once; the
// registries are read before it to show the providers come from the load.
class LoadedLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sJoinBefore = PluginRegistry<Join>::getProviders().size();
        sMultiFrameBefore = PluginRegistry<MultiFrame>::getProviders().size();
        sHandle = dlopen(KELOCAM_PRODUCT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!sHandle) sError = dlerror();
    }
    void SetUp() override { ASSERT_NE(sHandle, nullptr) << KELOCAM_PRODUCT_LIBRARY << ": " << sError; }

    static void* symbol(const char* name) { return dlsym(sHandle, name); }

    static void* sHandle;
    static std::string sError;
    static size_t sJoinBefore;
    static size_t sMultiFrameBefore;
};
void* LoadedLibrary::sHandle = nullptr;
std::string LoadedLibrary::sError;
size_t LoadedLibrary::sJoinBefore = 0;
size_t LoadedLibrary::sMultiFrameBefore = 0;

TEST_F(LoadedLibrary, RegistersEveryProviderInTheUnitsOrder) {
    EXPECT_EQ(sJoinBefore, 0u);
    EXPECT_EQ(sMultiFrameBefore, 0u);
    const std::vector<std::string> join = {"THIRD_PARTY_PREVIEW", "KeloDualS_Plugin", "KELO_SAT_PREVIEW"};
    const std::vector<std::string> multiFrame = {"THIRD_PARTY_HDR", "TP_SRZOOM", "THIRD_PARTY_SUPER_NIGHT_SHOT",
                                                 "THIRD_PARTY_LLHDR", "THIRD_PARTY_RAWNR"};
    EXPECT_EQ(registeredNames<Join>(), join);
    EXPECT_EQ(registeredNames<MultiFrame>(), multiFrame);
    EXPECT_EQ(registeredNames<Yuv>(), std::vector<std::string>{"THIRD_PARTY_FB"});
    EXPECT_EQ(registeredNames<Raw>(), std::vector<std::string>{"KELO_Remosaic"});
    EXPECT_EQ(registeredNames<Bokeh>(), std::vector<std::string>{"TP_BOKEH"});
    EXPECT_EQ(registeredNames<Depth>(), std::vector<std::string>{"TP_DEPTH"});
}

// Names the HAL finds with dlsym, one per family, and internal ones it must not.
TEST_F(LoadedLibrary, LooksUpTheExportedNamesOnly) {
    const char* exported[] = {
        "_Z39_CreatePluginProvider_Algorithm_Previewv",
        "_Z41_CreatePluginProvider_KeloSNSProviderImplv",
        "_ZN5NSCam2v38pipeline6policy11scenariomgr18gIsLowMemoryDeviceE",
        "_ZN5NSCam2v38pipeline6policy11scenariomgr39customer_get_features_table_by_scenarioEiRNS3_16ScenarioFeaturesERKNS3_12ScenarioHintE",
        "_ZN5NSCam2v38pipeline6policy13sensorcontrol21CustomerSensorControl14createInstanceEm",
        "g_shot_process_Lock", "gAlgoNodeLogLevel", "mfblock", "snsprocesslock", "zoomprocesslock",
        "sns_shadetable_list", "qm3504_s5kgm1st_sns_shadetable",
    };
    for (const char* n : exported) EXPECT_NE(symbol(n), nullptr) << n;
    const char* internal[] = {
        "_ZN15ChiKeloAlgoNode14ProcessRequestEPvS0_",  // ChiKeloAlgoNode::ProcessRequest(void*, void*)
        "_ZN12S_SAT_Plugin3setEii",                     // S_SAT_Plugin::set(int, int)
        "gDualDepthFd",
    };
    for (const char* n : internal) EXPECT_EQ(symbol(n), nullptr) << n;
}

// The HAL holds the policy by its interface: created by name, driven through
// the virtual table, here on the bokeh path (first two sensors stream, the
// first is master).
TEST_F(LoadedLibrary, SensorControlIsDrivenThroughItsInterface) {
    auto create = reinterpret_cast<sc::CustomerSensorControlFactory>(
        symbol("_ZN5NSCam2v38pipeline6policy13sensorcontrol21CustomerSensorControl14createInstanceEm"));
    ASSERT_NE(create, nullptr);
    std::shared_ptr<sc::ISensorControl> policy = sc::asSensorControl(create(7));
    ASSERT_NE(policy, nullptr);
    sc::SensorControlParamIn in;
    in.featureMode = 2;
    in.sensorIds = {4, 5, 6};
    in.defaultCropRegion = NSCam::MRect(0, 0, 4000, 3000);
    sc::SensorControlParamOut out;
    out.zoomRatio = 3.0f;
    ASSERT_TRUE(policy->doDecision(out, in));
    EXPECT_EQ(out.zoomRatio, 1.0f);
    ASSERT_EQ(out.resultMap.size(), 3u);
    EXPECT_EQ(out.resultMap.at(4)->status, sc::E_SENSOR_STATUS_STREAMING);
    EXPECT_TRUE(out.resultMap.at(4)->isMaster);
    EXPECT_EQ(out.resultMap.at(5)->status, sc::E_SENSOR_STATUS_STREAMING);
    EXPECT_FALSE(out.resultMap.at(5)->isMaster);
    EXPECT_EQ(out.resultMap.at(6)->status, sc::E_SENSOR_STATUS_STANDBY);
    EXPECT_EQ(out.resultMap.at(6)->previewCrop.s.w, 4000);
}

}  // namespace
