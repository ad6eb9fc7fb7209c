#pragma once
// Shared pieces of the scenario policy tests: a hint builder, a guard that
// restores the properties and the load-time flag, and a guard that swaps the
// four imported feature tables for a test's own content.
#include <NSCam/metadata/Tags.h>
#include <NSCam/pipeline/policy/ScenarioMgr.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MetaBuilder.h>

#include <string>
#include <utility>
#include <vector>

namespace scenario_test {

namespace sm = NSCam::v3::pipeline::policy::scenariomgr;

// A logical single camera with no flag set: the HAL's plainest capture.
inline sm::ScenarioHint logicalHint() {
    sm::ScenarioHint h;
    h.isLogical = true;
    return h;
}

// Properties cleared before and after, gIsLowMemoryDevice restored after.
class PolicyEnv {
public:
    PolicyEnv() : mLowRam(sm::gIsLowMemoryDevice) { camhal::clearProperties(); }
    ~PolicyEnv() {
        camhal::clearProperties();
        sm::gIsLowMemoryDevice = mLowRam;
    }
    PolicyEnv(const PolicyEnv&) = delete;
    PolicyEnv& operator=(const PolicyEnv&) = delete;

private:
    bool mLowRam;
};

inline sm::ScenarioFeatures features(const std::string& name, std::vector<uint64_t> combinations) {
    sm::ScenarioFeatures f;
    f.scenarioName = name;
    int i = 0;
    for (uint64_t c : combinations) {
        std::string n = name + "_SET" + std::to_string(i++);
        f.featureSets.push_back({n, n + "_COMB", 0x1, c});
    }
    return f;
}

// A table of one map, as the device's tables are.
inline sm::ScenarioFeaturesTable table(sm::ScenarioFeaturesMap map) {
    sm::ScenarioFeaturesTable t;
    t.push_back(std::move(map));
    return t;
}

// Replaces the four tables while it lives; the shipped content comes back after.
class TableSwap {
public:
    TableSwap(sm::ScenarioFeaturesTable logical, sm::ScenarioFeaturesTable master, sm::ScenarioFeaturesTable slave,
              sm::ScenarioFeaturesTable isp)
        : mLogical(std::move(sm::gCustomerScenarioFeaturesMaps)),
          mMaster(std::move(sm::gCustomerScenarioFeaturesMapsPhyMaster)),
          mSlave(std::move(sm::gCustomerScenarioFeaturesMapsPhySlave)),
          mIsp(std::move(sm::gCustomerIspHidlScenarioFeaturesMaps)) {
        sm::gCustomerScenarioFeaturesMaps = std::move(logical);
        sm::gCustomerScenarioFeaturesMapsPhyMaster = std::move(master);
        sm::gCustomerScenarioFeaturesMapsPhySlave = std::move(slave);
        sm::gCustomerIspHidlScenarioFeaturesMaps = std::move(isp);
    }
    ~TableSwap() {
        sm::gCustomerScenarioFeaturesMaps = std::move(mLogical);
        sm::gCustomerScenarioFeaturesMapsPhyMaster = std::move(mMaster);
        sm::gCustomerScenarioFeaturesMapsPhySlave = std::move(mSlave);
        sm::gCustomerIspHidlScenarioFeaturesMaps = std::move(mIsp);
    }
    TableSwap(const TableSwap&) = delete;
    TableSwap& operator=(const TableSwap&) = delete;

private:
    sm::ScenarioFeaturesTable mLogical, mMaster, mSlave, mIsp;
};

inline bool sameFeatures(const sm::ScenarioFeatures& a, const sm::ScenarioFeatures& b) {
    if (a.scenarioName != b.scenarioName || a.featureSets.size() != b.featureSets.size()) return false;
    for (size_t i = 0; i < a.featureSets.size(); ++i) {
        const auto& x = a.featureSets[i];
        const auto& y = b.featureSets[i];
        if (x.featureName != y.featureName || x.combinationName != y.combinationName || x.feature != y.feature ||
            x.featureCombination != y.featureCombination)
            return false;
    }
    return true;
}

}  // namespace scenario_test
