// The scenario manager's customer hooks of the ISP reprocessing flow: the
// scenario by reprocessing type and that flow's own feature table.
#define KELO_LOG_TAG "mtkcam-customer_scenario_mgr_ISP"
#include "customer_scenario_mgr_common.h"
#define KELO_LOG_MODULE KELO_SCENARIO_LOG_MODULE
#include "keloalgo/KeloLog.h"
#include "keloalgo/KeloLogScope.h"

namespace NSCam {
namespace v3 {
namespace pipeline {
namespace policy {
namespace scenariomgr {
namespace {

constexpr int kIspScenarioUndecided = 400;
constexpr int kIspScenarioAll = 301;
// ISP reprocessing type 0..9 -> scenario.
constexpr int kIspScenarioByType[] = {302, 303, 304, 305, 306, 307, 308, 309, 310, 301};

// Function-life scope of the HAL: an enter and an exit line per call.
const ::kelo::LogScopeSpec kFuncLifeScope = {KELO_LOG_TAG, KELO_LOG_MODULE, KELO_LOG_FILTER,
                                             ::kelo::LogScopeSpec::Form::Name, "[%s] +", "[%s] -", nullptr, nullptr};

}  // namespace

KELO_EXPORT bool customer_get_isp_hidl_capture_scenario(int& scenario, ScenarioHint const& hint,
                                            IMetadata const* pAppMetadata) try {
    auto scope = ::kelo::makeUniqueScope(kFuncLifeScope, __FUNCTION__);
    if (!pAppMetadata) {
        MY_LOGE("pAppMetadata is invalid nullptr!");
        return false;
    }
    scenario = kIspScenarioUndecided;
    MY_LOGD("scenarioHint(type:%d, hint:%d)", hint.ispHidlType, hint.ispTuningHint);
    constexpr int kTypes = static_cast<int>(sizeof(kIspScenarioByType) / sizeof(kIspScenarioByType[0]));
    if (hint.ispHidlType >= 0 && hint.ispHidlType < kTypes) {
        scenario = kIspScenarioByType[hint.ispHidlType];
    } else {
        MY_LOGD("no dedicated scenario, choose default all scenario");
        scenario = kIspScenarioAll;
    }
    MY_LOGD("scenario:%d", scenario);
    return true;
} catch (...) {
    MY_LOGE("exception: %s", detail::exceptionText());
    return false;
}

KELO_EXPORT bool customer_get_isp_hidl_features_table_by_scenario(int scenario, ScenarioFeatures& features) try {
    const ScenarioFeaturesTable& table = gCustomerIspHidlScenarioFeaturesMaps;
    MY_LOGD("scenario:%d, table size:%zu", scenario, table.size());
    if (const ScenarioFeatures* found = detail::findScenarioFeatures(table, scenario)) {
        detail::copyScenarioFeatures(*found, features);
        MY_LOGI("find features for scenario(%d : %s)", scenario, found->scenarioName.c_str());
        return true;
    }
    MY_LOGE("cannot find features for scenario(%d) in gScenarioFeaturesMap", scenario);
    return false;
} catch (...) {
    MY_LOGE("exception: %s", detail::exceptionText());
    return false;
}

KELO_EXPORT bool customer_get_isp_hidl_capture_config_by_scenario(int /*scenario*/, CaptureScenarioConfig& /*config*/) {
    // The reprocessing flow keeps the HAL's buffer configuration.
    return true;
}

KELO_EXPORT bool customer_get_isp_hidl_capture_scenario(int& scenario, ScenarioFeatures& features,
                                            CaptureScenarioConfig& /*config*/, ScenarioHint const& hint,
                                            IMetadata const* pAppMetadata) {
    if (!customer_get_isp_hidl_capture_scenario(scenario, hint, pAppMetadata)) return false;
    return customer_get_isp_hidl_features_table_by_scenario(scenario, features);
}

}  // namespace scenariomgr
}  // namespace policy
}  // namespace pipeline
}  // namespace v3
}  // namespace NSCam
