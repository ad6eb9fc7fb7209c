// The scenario manager's customer hooks: capture and streaming scenario
// decisions, their buffer and stabilisation configuration, and the feature
// lookup in the logical and physical tables.
#define KELO_LOG_TAG "mtkcam-customer_scenario_mgr"
#include "customer_scenario_mgr_common.h"
// Defined ahead of KeloLog.h, like the tag above, so that the logging header finds this unit's
// settings.
#define KELO_LOG_MODULE KELO_SCENARIO_LOG_MODULE
#include "keloalgo/KeloLog.h"

#include <NSCam/metadata/Tags.h>
#include <cutils/properties.h>

#include <cstring>

namespace NSCam {
namespace v3 {
namespace pipeline {
namespace policy {
namespace scenariomgr {

// Read once at load, before the HAL can call any hook.
KELO_EXPORT bool gIsLowMemoryDevice = property_get_bool("ro.config.low_ram", 0) != 0;

namespace {

// These numbers are the keys of the feature tables, so a value changed here without its table
// entry makes the lookup fail. 100 is only the placeholder written before a rule has matched.
enum CaptureScenario : int {
    CUS_CAP_NORMAL = 1,
    CUS_CAP_DUALCAM_VSDOF = 2,
    CUS_CAP_MULTICAM = 3,
    CUS_CAP_ZOOM = 4,
    CUS_CAP_CSHOT = 5,
    CUS_CAP_DNG_OPAQUE_RAW = 6,
    CUS_CAP_YUV_REPROCESS = 7,
    CUS_CAP_RAW_REPROCESS = 8,
    CUS_CAP_YUV_FOR_ISP_HIDL = 9,
    CUS_CAP_RAW_FOR_ISP_HIDL = 10,
    CUS_CAP_UNDECIDED = 100,
    CUS_CAP_SUPER_NIGHT = 103,
    CUS_CAP_SUPER_NIGHT_RAW_REPROCESS = 104,
    CUS_CAP_SUPER_ZOOM = 105,
    CUS_CAP_LLHDR = 106,
    CUS_CAP_FACE_UI = 107,
};

// Capture and streaming scenarios are looked up through the same function and the same tables, so
// their numbers must stay apart. They share only 100, the placeholder of both, which no rule below
// chooses.
enum StreamingScenario : int {
    CUS_STREAMING_NORMAL = 51,
    CUS_STREAMING_VIDEO = 52,
    CUS_STREAMING_DUAL_1 = 53,
    CUS_STREAMING_DUAL_2 = 54,
    CUS_STREAMING_DUAL_3 = 55,
    CUS_STREAMING_UNDECIDED = 100,
};

// `None` covers every model outside the groups and leads to the general defaults, not to an error.
enum class ModelGroup { None, QM3503, QM3502, QM3505 };

// The phone model decides the stabilisation defaults; only a whole-value match counts.
ModelGroup modelGroup() {
    // An unset property yields "unknown", which equals none of the names below and so ends in
    // `None`. The property is read again on each call.
    char model[PROPERTY_VALUE_MAX] = {};
    property_get("ro.product.model.qzt", model, "unknown");
    if (std::strcmp(model, "QM3503R_ZN") == 0 || std::strcmp(model, "QM3504R_ZN") == 0) return ModelGroup::QM3503;
    if (std::strcmp(model, "QM3502R_ZN") == 0) return ModelGroup::QM3502;
    if (std::strcmp(model, "QM3505R_ZN") == 0 || std::strcmp(model, "QM3506R_ZN") == 0) return ModelGroup::QM3505;
    return ModelGroup::None;
}

}  // namespace

KELO_EXPORT bool customer_get_capture_scenario(int& scenario, ScenarioHint const& hint, IMetadata const* pAppMetadata) try {
    if (!pAppMetadata) {
        MY_LOGE("pAppMetadata is invalid nullptr!");
        return false;
    }
    scenario = CUS_CAP_UNDECIDED;
    MY_LOGI("scenarioHint(isCShot:%d, isDualCam:%d, dualDevicePath:%d, multiCamFeatureMode:%d, isLogical:%d "
            "captureScenarioIndex:%d,isSuperZoomprocess:%d,isSuperNightMode:%d, isRawReprocess %d,isLLHDRMode:%d)",
            hint.isCShot, hint.isDualCam, hint.dualDevicePath, hint.multiCamFeatureMode, hint.isLogical,
            hint.captureScenarioIndex, hint.isSuperZoomprocess, hint.isSuperNightMode, hint.isRawReprocess,
            hint.isLLHDRMode);
    // The first rule that matches decides. The rules stay in this function so
    // that their lines carry its name.
    int decided;
    if (hint.captureScenarioIndex >= 1) {
        decided = hint.captureScenarioIndex;
        MY_LOGI("forced captureScenarioIndex:%d", hint.captureScenarioIndex);
    } else if (hint.isCShot) {
        decided = CUS_CAP_CSHOT;
        MY_LOGD("CShot scenario!");
    } else if (hint.isRawRequestForIspHidl) {
        decided = CUS_CAP_RAW_FOR_ISP_HIDL;
        MY_LOGD("request one raw frame for isp hidl reprocessing, ispTuningHint:%d", hint.ispTuningHint);
    } else if (hint.isYuvRequestForIspHidl) {
        decided = CUS_CAP_YUV_FOR_ISP_HIDL;
        MY_LOGD("request one yuv frame for isp hidl reprocessing, ispTuningHint:%d", hint.ispTuningHint);
    } else if (hint.isDngOrOpaqueRaw) {
        decided = CUS_CAP_DNG_OPAQUE_RAW;
        MY_LOGD("request dng or opaque raw");
    } else if (hint.isSuperNightMode) {
        decided = hint.isRawReprocess ? CUS_CAP_SUPER_NIGHT_RAW_REPROCESS : CUS_CAP_SUPER_NIGHT;
    } else if (hint.isRawReprocess) {
        decided = CUS_CAP_RAW_REPROCESS;
        MY_LOGD("Raw reprocessing scenario!");
    } else if (hint.isYuvReprocess) {
        decided = CUS_CAP_YUV_REPROCESS;
        MY_LOGD("Yuv reprocessing scenario!");
    } else if (hint.isSuperZoomprocess) {
        decided = CUS_CAP_SUPER_ZOOM;
    } else if (hint.isLLHDRMode) {
        decided = CUS_CAP_LLHDR;
    } else if (!hint.isDualCam && hint.isLogical) {
        if (hint.isFaceUI) {
            decided = CUS_CAP_FACE_UI;
            MY_LOGD("FaceUI scenario");
        } else {
            decided = CUS_CAP_NORMAL;
            MY_LOGD("no dedicated scenario, normal scenario");
        }
    } else if (hint.dualDevicePath == 1) {
        if (hint.multiCamFeatureMode == 1) {
            decided = CUS_CAP_DUALCAM_VSDOF;
            MY_LOGD("DualCam VSDoF scenario!");
        } else if (hint.multiCamFeatureMode == 0) {
            decided = CUS_CAP_ZOOM;
            MY_LOGD("Zoom scenario!");
        } else {
            decided = CUS_CAP_MULTICAM;
            MY_LOGD("Default Multicam scenario!");
        }
    } else {
        decided = CUS_CAP_NORMAL;
        MY_LOGD("using single cam flow in multicam device.");
    }
    scenario = decided;
    MY_LOGD("scenario:%d", scenario);
    return true;
} catch (...) {
    MY_LOGE("exception: %s", detail::exceptionText());
    return false;
}

KELO_EXPORT bool customer_get_capture_config_by_scenario(int scenario, ScenarioHint const& hint,
                                             CaptureScenarioConfig& config) try {
    switch (scenario) {
        case CUS_CAP_RAW_REPROCESS:
            config.isSuperNightRawReprocess = false;
            config.maxAppRaw16OutputBufferNum = 3;
            config.maxJpegNum = 8;
            break;
        case CUS_CAP_SUPER_NIGHT:
        case CUS_CAP_SUPER_NIGHT_RAW_REPROCESS:
            config.isSuperNightRawReprocess = scenario == CUS_CAP_SUPER_NIGHT_RAW_REPROCESS;
            config.maxAppRaw16OutputBufferNum = 17;
            config.maxJpegNum = 8;
            break;
        default: {
            int32_t defaultJpegNum = 6;
            if (gIsLowMemoryDevice) {
                MY_LOGI("it is low_ram project");
                defaultJpegNum = 5;
            }
            config.isSuperNightRawReprocess = false;
            config.maxAppRaw16OutputBufferNum = 2;
            config.maxJpegNum = property_get_int32("vendor.debug.default.jpegnum", defaultJpegNum);
            break;
        }
    }
    if (hint.isIspHidlFlow) {
        config.maxAppRaw16OutputBufferNum = 8;
        MY_LOGD("set maxAppRaw16OutputBufferNum=%d for ISP HIDL flow", config.maxAppRaw16OutputBufferNum);
    }
    return true;
} catch (...) {
    MY_LOGE("exception: %s", detail::exceptionText());
    return false;
}

KELO_EXPORT bool customer_get_capture_scenario(int& scenario, ScenarioFeatures& features, CaptureScenarioConfig& config,
                                   ScenarioHint const& hint, IMetadata const* pAppMetadata) {
    if (!customer_get_capture_scenario(scenario, hint, pAppMetadata)) return false;
    (void)customer_get_capture_config_by_scenario(scenario, hint, config);
    return customer_get_features_table_by_scenario(scenario, features, hint);
}

KELO_EXPORT bool customer_update_capture_feature_combination(ScenarioFeatures& features, IMetadata const* pAppMetadata) try {
    if (!pAppMetadata) {
        MY_LOGW("pAppMetadata is invalid nullptr!");
        return false;
    }
    MINT32 nr = -1;
    if (::kelo::tryGetMetadata<MINT32>(pAppMetadata, MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, nr))
        MY_LOGI("App set MTK_CONTROL_CAPTURE_SINGLE_YUV_NR(%d)", nr);
    MINT32 hq = -1;
    if (::kelo::tryGetMetadata<MINT32>(pAppMetadata, MTK_CONTROL_CAPTURE_HIGH_QUALITY_YUV, hq))
        MY_LOGI("App set MTK_CONTROL_CAPTURE_HIGH_QUALITY_YUV(%d)", hq);
    // A control of 1 sets the feature's bits in every set, 0 clears them, any
    // other value (or none) leaves them.
    for (FeatureSet& set : features.featureSets) {
        uint64_t& combination = set.featureCombination;
        const char* name = set.featureName.c_str();
        const unsigned long beforeNr = combination;
        if (nr == 1) {
            combination |= MTK_FEATURE_NR;
            MY_LOGD("key feature(%s): App enable MTK_FEATURE_NR(%x), featureCombination(%#lx --> %#lx)", name,
                    static_cast<unsigned>(MTK_FEATURE_NR), beforeNr, static_cast<unsigned long>(combination));
        } else if (nr == 0) {
            combination &= ~MTK_FEATURE_NR;
            MY_LOGD("key feature(%s): App disable MTK_FEATURE_NR(%x), featureCombination(%#lx --> %#lx)", name,
                    static_cast<unsigned>(MTK_FEATURE_NR), beforeNr, static_cast<unsigned long>(combination));
        }
        const unsigned long beforeHq = combination;
        if (hq == 1) {
            combination |= MTK_FEATURE_HIGH_QUALITY_YUV;
            MY_LOGD("key feature(%s): APP enable MTK_FEATURE_HIGH_QUALITY_YUV(%x), featureCombination(%#lx --> %#lx)",
                    name, static_cast<unsigned>(MTK_FEATURE_HIGH_QUALITY_YUV), beforeHq,
                    static_cast<unsigned long>(combination));
        } else if (hq == 0) {
            combination &= ~MTK_FEATURE_HIGH_QUALITY_YUV;
            MY_LOGD("key feature(%s): App disable MTK_FEATURE_HIGH_QUALITY_YUV(%x), featureCombination(%#lx --> %#lx)",
                    name, static_cast<unsigned>(MTK_FEATURE_HIGH_QUALITY_YUV), beforeHq,
                    static_cast<unsigned long>(combination));
        }
    }
    return true;
} catch (...) {
    MY_LOGE("exception: %s", detail::exceptionText());
    return false;
}

KELO_EXPORT bool customer_get_streaming_scenario(int& scenario, ScenarioHint const& hint, IMetadata const* pAppMetadata) try {
    if (!pAppMetadata) {
        MY_LOGE("pAppMetadata is invalid nullptr!");
        return false;
    }
    scenario = CUS_STREAMING_UNDECIDED;
    MY_LOGD("scenarioHint(isDualCam:%d(0x%x), streamingScenarioIndex:%d), isVideo(%d)", hint.isDualCam,
            static_cast<unsigned>(hint.dualFeatureMode), hint.streamingScenarioIndex, hint.isVideo);
    int decided;
    if (hint.streamingScenarioIndex >= 1) {
        decided = hint.streamingScenarioIndex;
        MY_LOGI("forced streamingScenarioIndex:%d", hint.streamingScenarioIndex);
    } else if (hint.isDualCam) {
        MY_LOGI("DualCam scenario!");
        switch (hint.dualFeatureMode) {
            case 1: decided = CUS_STREAMING_DUAL_1; break;
            case 2: decided = CUS_STREAMING_DUAL_2; break;
            case 3: decided = CUS_STREAMING_DUAL_3; break;
            default: decided = CUS_STREAMING_NORMAL; break;
        }
    } else {
        MY_LOGI("no dedicated scenario, normal scenario");
        decided = hint.isVideo ? CUS_STREAMING_VIDEO : CUS_STREAMING_NORMAL;
    }
    scenario = decided;
    MY_LOGI("scenario:%d", scenario);
    return true;
} catch (...) {
    MY_LOGE("exception: %s", detail::exceptionText());
    return false;
}

KELO_EXPORT bool customer_get_streaming_config(int /*scenario*/, ScenarioFeatures const& /*features*/,
                                   StreamingScenarioConfig& config, ScenarioHint const& hint,
                                   IMetadata const* pAppMetadata, bool isQM3502Excluded) try {
    const ModelGroup group = modelGroup();
    const int32_t marginMode = detail::appInt32(pAppMetadata, KELO_CONTROL_MARGIN_MODE, 0);
    const int32_t marginSwitch = detail::appInt32(pAppMetadata, KELO_CONTROL_MARGIN_SWITCH, 0);
    const int32_t platformMode = detail::appInt32(pAppMetadata, MTK_STREAMING_FEATURE_HFPS_MODE, -1);

    const bool modeWithMargin = marginMode == 1 || marginMode == 2 || marginMode == 4 || marginMode == 7;
    if (marginSwitch != 0 && modeWithMargin && !(group == ModelGroup::QM3502 && isQM3502Excluded)) {
        int32_t defaultMargin;
        if (marginMode == 2)
            defaultMargin = group == ModelGroup::QM3502 ? 0 : 43;
        else
            defaultMargin = (platformMode == 1 && group == ModelGroup::QM3502) ? 0 : 25;
        const int32_t margin = property_get_int32("vendor.debug.scenario.s.eisMargin", defaultMargin);
        const int32_t defaultQCount = (group == ModelGroup::QM3503 || group == ModelGroup::QM3505) ? 4 : 30;
        const int32_t qCount = property_get_int32("vendor.debug.scenario.s.eisQCount", defaultQCount);
        // Both read before `config` changes: a failed append leaves it whole.
        if (margin != 0) config.fixMarginList.push_back(margin);
        if (hint.isVideo) config.qCount = qCount;
    }
    MY_LOGI("streaming scenario config, fixMarginList(%zu), qCount(%d)", config.fixMarginList.size(), config.qCount);
    for (int32_t m : config.fixMarginList) MY_LOGI("fix margin add (%d)", m);
    return true;
} catch (...) {
    MY_LOGE("exception: %s", detail::exceptionText());
    return false;
}

KELO_EXPORT bool customer_get_streaming_scenario(int& scenario, ScenarioFeatures& features, StreamingScenarioConfig& config,
                                     ScenarioHint const& hint, IMetadata const* pAppMetadata, bool isQM3502Excluded) {
    if (!customer_get_streaming_scenario(scenario, hint, pAppMetadata)) return false;
    if (!customer_get_features_table_by_scenario(scenario, features, hint)) return false;
    (void)customer_get_streaming_config(scenario, features, config, hint, pAppMetadata, isQM3502Excluded);
    return true;
}

KELO_EXPORT bool customer_get_features_table_by_scenario(int scenario, ScenarioFeatures& features, ScenarioHint const& hint) try {
    const ScenarioFeaturesTable& logical = gCustomerScenarioFeaturesMaps;
    const ScenarioFeaturesTable* table = &logical;
    const char* tableName = "logical map";
    if (!hint.isLogical) {
        if (hint.isMaster) {
            table = &gCustomerScenarioFeaturesMapsPhyMaster;
            tableName = "physical master map";
        } else {
            table = &gCustomerScenarioFeaturesMapsPhySlave;
            tableName = "physical slave map";
        }
    }
    MY_LOGD("scenario:%d, table size:%zu, isLogical:%d, isMaster:%d", scenario, table->size(), hint.isLogical,
            hint.isMaster);
    if (const ScenarioFeatures* found = detail::findScenarioFeatures(*table, scenario)) {
        detail::copyScenarioFeatures(*found, features);
        MY_LOGI("find features for scenario(%d : %s) in %s", scenario, found->scenarioName.c_str(), tableName);
        return true;
    }
    if (hint.isLogical) {
        MY_LOGE("cannot find features for scenario(%d) in logical map", scenario);
        return false;
    }
    if (const ScenarioFeatures* found = detail::findScenarioFeatures(logical, scenario)) {
        detail::copyScenarioFeatures(*found, features);
        MY_LOGW("cannot find features in %s, find features for scenario(%d : %s) in logical map", tableName, scenario,
                found->scenarioName.c_str());
        return true;
    }
    MY_LOGE("cannot find features for scenario(%d) in %s and logical map", scenario, tableName);
    return false;
} catch (...) {
    MY_LOGE("exception: %s", detail::exceptionText());
    return false;
}

}  // namespace scenariomgr
}  // namespace policy
}  // namespace pipeline
}  // namespace v3
}  // namespace NSCam
