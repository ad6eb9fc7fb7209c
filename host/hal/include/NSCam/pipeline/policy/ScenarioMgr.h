#pragma once
// The HAL scenario manager's records and the customer hooks it calls while it
// configures a pipeline or classifies a capture request.
//
// The device's records carry more fields than the ones declared here (between
// them, in the HAL's own order); only the fields the customer library reads
// or writes are declared, in the device's order.
#include <NSCam/FeatureBits.h>
#include <NSCam/IMetadata.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace NSCam {
namespace v3 {
namespace pipeline {
namespace policy {
namespace scenariomgr {

// The feature bits the capture controls switch (NSCam/FeatureBits.h).
using NSCam::MTK_FEATURE_HIGH_QUALITY_YUV;
using NSCam::MTK_FEATURE_NR;

struct ScenarioHint {
    bool isVideo = false;
    bool isSuperNightMode = false;
    bool isLLHDRMode = false;
    bool isIspHidlFlow = false;
    bool isLogical = false;
    bool isDualCam = false;
    int32_t dualDevicePath = 0;       // 1: the multi-camera scenarios
    int32_t multiCamFeatureMode = -1; // 1 VSDoF, 0 zoom, else a generic multi-camera feature
    int32_t dualFeatureMode = 0;      // dual-camera streaming feature, 1..4
    bool isYuvReprocess = false;
    bool isSuperZoomprocess = false;
    bool isRawReprocess = false;
    bool isYuvRequestForIspHidl = false;
    bool isRawRequestForIspHidl = false;
    bool isDngOrOpaqueRaw = false;
    bool isCShot = false;
    bool isMaster = false;
    int32_t captureScenarioIndex = -1;   // >= 1 forces the capture scenario
    int32_t ispTuningHint = -1;
    int32_t ispHidlType = -1;
    bool isFaceUI = false;
    int32_t streamingScenarioIndex = -1; // >= 1 forces the streaming scenario
};

struct FeatureSet {
    std::string featureName;
    std::string combinationName;
    uint64_t feature = 0;
    uint64_t featureCombination = 0;
};

struct ScenarioFeatures {
    std::string scenarioName;
    std::vector<FeatureSet> featureSets;
};

struct CaptureScenarioConfig {
    bool isSuperNightRawReprocess = false;
    int32_t maxAppRaw16OutputBufferNum = 0;
    int32_t maxJpegNum = 0;
};

struct StreamingScenarioConfig {
    std::vector<int32_t> fixMarginList;
    int32_t qCount = 0;
};

// A scenario feature map: scenario number -> its features. A feature table is
// a list of maps of which the HAL only ever consults the first.
using ScenarioFeaturesMap = std::unordered_map<int32_t, ScenarioFeatures>;
using ScenarioFeaturesTable = std::vector<ScenarioFeaturesMap>;

// Defined by another HAL library, fully built before any hook runs; the
// customer library only reads them. Unmangled names, as that library exports them.
extern "C" {
extern ScenarioFeaturesTable gCustomerScenarioFeaturesMaps;
extern ScenarioFeaturesTable gCustomerScenarioFeaturesMapsPhyMaster;
extern ScenarioFeaturesTable gCustomerScenarioFeaturesMapsPhySlave;
extern ScenarioFeaturesTable gCustomerIspHidlScenarioFeaturesMaps;
}

// ---- hooks of the customer library

// True on a low-memory device; set once when the customer library is loaded.
extern bool gIsLowMemoryDevice;

// Capture scenario decision.
bool customer_get_capture_scenario(int& scenario, ScenarioHint const& hint, IMetadata const* pAppMetadata);
// Decision, buffer configuration and feature lookup in one call.
bool customer_get_capture_scenario(int& scenario, ScenarioFeatures& features, CaptureScenarioConfig& config,
                                   ScenarioHint const& hint, IMetadata const* pAppMetadata);
// Applies the application's NR and high-quality controls to every feature set.
bool customer_update_capture_feature_combination(ScenarioFeatures& features, IMetadata const* pAppMetadata);
bool customer_get_capture_config_by_scenario(int scenario, ScenarioHint const& hint, CaptureScenarioConfig& config);

// Streaming scenario decision.
bool customer_get_streaming_scenario(int& scenario, ScenarioHint const& hint, IMetadata const* pAppMetadata);
// Decision, feature lookup and configuration in one call.
bool customer_get_streaming_scenario(int& scenario, ScenarioFeatures& features, StreamingScenarioConfig& config,
                                     ScenarioHint const& hint, IMetadata const* pAppMetadata, bool);
bool customer_get_streaming_config(int scenario, ScenarioFeatures const& features, StreamingScenarioConfig& config,
                                   ScenarioHint const& hint, IMetadata const* pAppMetadata, bool);

// Feature sets of a decided capture or streaming scenario.
bool customer_get_features_table_by_scenario(int scenario, ScenarioFeatures& features, ScenarioHint const& hint);

// ISP reprocessing flow.
bool customer_get_isp_hidl_capture_scenario(int& scenario, ScenarioHint const& hint, IMetadata const* pAppMetadata);
bool customer_get_isp_hidl_capture_scenario(int& scenario, ScenarioFeatures& features, CaptureScenarioConfig& config,
                                            ScenarioHint const& hint, IMetadata const* pAppMetadata);
bool customer_get_isp_hidl_features_table_by_scenario(int scenario, ScenarioFeatures& features);
bool customer_get_isp_hidl_capture_config_by_scenario(int scenario, CaptureScenarioConfig& config);

}  // namespace scenariomgr
}  // namespace policy
}  // namespace pipeline
}  // namespace v3
}  // namespace NSCam
