// The scenario hooks with any hint, application controls, properties, low-RAM
// flag and feature tables (empty, or holding an empty map). Rules: a hook
// that combines decision, configuration and feature lookup answers exactly
// what the single hooks answer; a lookup that fails leaves the caller's
// record as it was; the NR and high-quality controls set or clear exactly
// their bits; a second call with the same inputs answers the same.
#include <NSCam/FeatureBits.h>
#include <NSCam/metadata/Tags.h>
#include <NSCam/pipeline/policy/ScenarioMgr.h>

#include <utility>

#include "keloalgo/KeloMetadata.h"
#include "support/FuzzTarget.h"
#include "support/HostGen.h"
#include "support/Ledger.h"
#include "support/MetaGen.h"
#include "support/Stats.h"

using namespace NSCam;
using namespace NSCam::v3::pipeline::policy::scenariomgr;
using kfuzz::FuzzInput;

namespace {

// Order matters here: the same sets in another order count as different. The sizes are compared
// first, so indexing b with a's index stays in range. Names are compared as well as bits, so a
// hook that rewrites only a name is caught.
bool same(const ScenarioFeatures& a, const ScenarioFeatures& b) {
    if (a.scenarioName != b.scenarioName || a.featureSets.size() != b.featureSets.size()) return false;
    for (size_t i = 0; i < a.featureSets.size(); ++i) {
        const FeatureSet &x = a.featureSets[i], &y = b.featureSets[i];
        if (x.featureName != y.featureName || x.combinationName != y.combinationName || x.feature != y.feature ||
            x.featureCombination != y.featureCombination)
            return false;
    }
    return true;
}

// Sees only the three fields listed; a field missing from this list can differ between two hooks
// unnoticed.
bool same(const CaptureScenarioConfig& a, const CaptureScenarioConfig& b) {
    return a.isSuperNightRawReprocess == b.isSuperNightRawReprocess &&
           a.maxAppRaw16OutputBufferNum == b.maxAppRaw16OutputBufferNum && a.maxJpegNum == b.maxJpegNum;
}

bool same(const StreamingScenarioConfig& a, const StreamingScenarioConfig& b) {
    return a.fixMarginList == b.fixMarginList && a.qCount == b.qCount;
}

// The argument of each i32 draw is the usual value, so an index or hint of -1 is the ordinary case
// and other numbers are the exception.
ScenarioHint genHint(FuzzInput& in) {
    ScenarioHint h;
    for (bool* b : {&h.isVideo, &h.isSuperNightMode, &h.isLLHDRMode, &h.isIspHidlFlow, &h.isLogical, &h.isDualCam,
                    &h.isYuvReprocess, &h.isSuperZoomprocess, &h.isRawReprocess, &h.isYuvRequestForIspHidl,
                    &h.isRawRequestForIspHidl, &h.isDngOrOpaqueRaw, &h.isCShot, &h.isMaster, &h.isFaceUI})
        *b = in.flag();
    h.isLogical = !h.isLogical;  // ordinary: the logical device
    h.dualDevicePath = in.i32(0);
    h.multiCamFeatureMode = in.i32(-1);
    h.dualFeatureMode = in.i32(0);
    h.captureScenarioIndex = in.i32(-1);
    h.ispTuningHint = in.i32(-1);
    h.ispHidlType = in.i32(-1);
    h.streamingScenarioIndex = in.i32(-1);
    return h;
}

// Builds the record a caller might already hold, with zero to three sets. The contents are
// deliberately not blank: a hook that clears or overwrites the record before it fails then shows
// up against the saved copy.
ScenarioFeatures genFeatures(FuzzInput& in) {
    ScenarioFeatures f;
    f.scenarioName = "caller's";
    f.featureSets.resize(in.below(4));
    for (FeatureSet& s : f.featureSets) {
        s.featureName = "set";
        s.feature = static_cast<uint64_t>(in.i64(0));
        // The usual value already has the NR bit set, so a control that clears the bit has
        // something to clear.
        s.featureCombination = static_cast<uint64_t>(in.i64(static_cast<int64_t>(MTK_FEATURE_NR)));
    }
    return f;
}

// Swaps a feature table with an empty one, or one holding an empty map, for
// this input; the destructor puts the real one back.
class TableSwap {
public:
    // Of the six draws, 1 gives an empty table, 2 a table with one empty map, and the other four
    // keep the real one. mTable refers to the global itself, so the hooks see the replacement
    // without being told of it.
    TableSwap(FuzzInput& in, ScenarioFeaturesTable& t) : mTable(t) {
        switch (in.below(6)) {
            case 1: mSwapped = true; break;
            case 2: mSwapped = true; mOther.emplace_back(); break;
            default: break;
        }
        if (mSwapped) std::swap(mTable, mOther);
    }
    // A second swap undoes the first, because mOther has held the real table since construction.
    // Without it, later inputs in the same process would run on the emptied table.
    ~TableSwap() {
        if (mSwapped) std::swap(mTable, mOther);
    }

private:
    ScenarioFeaturesTable& mTable;
    ScenarioFeaturesTable mOther;
    bool mSwapped = false;
};

// Built on the first call and shared afterwards, so callers must treat it as read-only.
const kfuzz::MetaProfile& appProfile() {
    static const kfuzz::MetaProfile p = kfuzz::MetaProfile::of(metadata::Container::APP);
    return p;
}

// Runs the decision alone, then the combined hook, then the configuration and feature lookup one
// by one with the decided scenario, and demands that both routes agree.
void checkCapture(const ScenarioHint& hint, const IMetadata* app, FuzzInput& in) {
    // Both copies start from the same drawn number, while s2 below starts at -7. A hook that
    // answers true without writing its scenario is thus exposed: with 5 drawn, s1 stays 5 and s2
    // stays -7.
    int s1 = in.i32(-7), s1b = s1;
    const bool ok1 = customer_get_capture_scenario(s1, hint, app);
    const bool ok1b = customer_get_capture_scenario(s1b, hint, app);
    // The scenario numbers are compared only after a true answer; a refusal promises nothing about
    // the output.
    FUZZ_CHECK(ok1 == ok1b && (!ok1 || s1 == s1b), "capture decision differs on a second call");

    const ScenarioFeatures before = genFeatures(in);
    // One copy goes through the combined hook and one through the separate lookup; before stays
    // unchanged as the reference for both.
    ScenarioFeatures features = before, lookup = before;
    CaptureScenarioConfig config, configLookup;
    int s2 = -7;
    const bool ok2 = customer_get_capture_scenario(s2, features, config, hint, app);
    // Must return here: s1 holds no decided scenario, so the lookups below would have no
    // meaningful key.
    if (!ok1) {
        FUZZ_CHECK(!ok2, "combined capture hook decided what the decision refused");
        FUZZ_CHECK(same(features, before), "a refused capture decision changed the features");
        return;
    }
    kfuzz::count("capture decided");
    FUZZ_CHECK(s2 == s1, "combined capture hook decided %d, the decision %d", s2, s1);
    // Compared before the lookup result is known: the combined hook has to fill the configuration
    // even when no features are found for the scenario.
    customer_get_capture_config_by_scenario(s1, hint, configLookup);
    FUZZ_CHECK(same(config, configLookup), "combined capture configuration differs");
    const bool found = customer_get_features_table_by_scenario(s1, lookup, hint);
    FUZZ_CHECK(ok2 == found, "combined capture hook %d, lookup %d", ok2, found);
    // Holds for success and failure alike. Together with the next check it also proves that a
    // combined hook whose lookup failed left the caller's features alone.
    FUZZ_CHECK(same(features, lookup), "combined capture features differ from the lookup");
    if (!found) FUZZ_CHECK(same(lookup, before), "a failed lookup changed the features");
    else kfuzz::count("capture features found");
}

void checkFeatureCombination(const IMetadata* app, FuzzInput& in) {
    const ScenarioFeatures before = genFeatures(in);
    ScenarioFeatures features = before;
    // Null application metadata is the only accepted reason to refuse; a record with no feature
    // sets must still answer true.
    const bool ok = customer_update_capture_feature_combination(features, app);
    FUZZ_CHECK(ok == (app != nullptr), "feature combination update answered %d", ok);
    if (!ok) {
        FUZZ_CHECK(same(features, before), "a refused update changed the features");
        return;
    }
    // The start value -1 matches none of the tests below, so a control that delivers no value must
    // leave the bits alone. The same goes for values other than 0 and 1.
    MINT32 nr = -1, hq = -1;
    kelo::tryGetMetadata<MINT32>(app, MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, nr);
    kelo::tryGetMetadata<MINT32>(app, MTK_CONTROL_CAPTURE_HIGH_QUALITY_YUV, hq);
    FUZZ_CHECK(features.featureSets.size() == before.featureSets.size(), "feature sets added or lost");
    for (size_t i = 0; i < features.featureSets.size(); ++i) {
        // The whole word is predicted, so a change to an unrelated bit fails too. With nr 0 and hq
        // 1, for example, the NR bit goes, the high-quality bit comes, and the rest stays as in
        // before.
        uint64_t want = before.featureSets[i].featureCombination;
        if (nr == 1) want |= MTK_FEATURE_NR;
        // The cast comes before the complement so that the mask is 64 bits wide. An unsigned
        // 32-bit complement would widen with zeros and wipe the upper half of the word.
        if (nr == 0) want &= ~static_cast<uint64_t>(MTK_FEATURE_NR);
        if (hq == 1) want |= MTK_FEATURE_HIGH_QUALITY_YUV;
        if (hq == 0) want &= ~static_cast<uint64_t>(MTK_FEATURE_HIGH_QUALITY_YUV);
        FUZZ_CHECK(features.featureSets[i].featureCombination == want, "set %zu: %#llx, expected %#llx", i,
                   static_cast<unsigned long long>(features.featureSets[i].featureCombination),
                   static_cast<unsigned long long>(want));
        FUZZ_CHECK(features.featureSets[i].feature == before.featureSets[i].feature, "feature bits changed");
    }
}

void checkStreaming(const ScenarioHint& hint, const IMetadata* app, FuzzInput& in) {
    int s1 = -7;
    const bool ok1 = customer_get_streaming_scenario(s1, hint, app);
    const ScenarioFeatures before = genFeatures(in);
    ScenarioFeatures features = before, lookup = before;
    StreamingScenarioConfig config, configLookup;
    // Drawn once and handed to both the combined hook and the separate configuration call; two
    // different values would make their configurations incomparable.
    const bool exclude = in.flag();
    int s2 = -7;
    const bool ok2 = customer_get_streaming_scenario(s2, features, config, hint, app, exclude);
    if (!ok1) {
        FUZZ_CHECK(!ok2 && same(features, before), "a refused streaming decision answered or changed the features");
        return;
    }
    kfuzz::count("streaming decided");
    FUZZ_CHECK(s2 == s1, "combined streaming hook decided %d, the decision %d", s2, s1);
    const bool found = customer_get_features_table_by_scenario(s1, lookup, hint);
    FUZZ_CHECK(ok2 == found && same(features, lookup), "combined streaming hook differs from the lookup");
    if (!found) {
        FUZZ_CHECK(same(lookup, before), "a failed lookup changed the features");
        return;
    }
    // Has to follow the lookup, because it is given the features that the lookup filled in. Unlike
    // the capture check, the configuration is compared only when features were found.
    customer_get_streaming_config(s1, lookup, configLookup, hint, app, exclude);
    FUZZ_CHECK(same(config, configLookup), "combined streaming configuration differs");
    // Agreement between the two routes would not reveal a zero that both of them add, so the list
    // is also checked on its own.
    for (int32_t m : config.fixMarginList) FUZZ_CHECK(m != 0, "a zero margin was added");
}

void checkIsp(const ScenarioHint& hint, const IMetadata* app, FuzzInput& in) {
    int s1 = -7;
    const bool ok1 = customer_get_isp_hidl_capture_scenario(s1, hint, app);
    FUZZ_CHECK(ok1 == (app != nullptr), "ISP decision answered %d", ok1);
    const ScenarioFeatures before = genFeatures(in);
    ScenarioFeatures features = before, lookup = before;
    CaptureScenarioConfig config;
    int s2 = -7;
    const bool ok2 = customer_get_isp_hidl_capture_scenario(s2, features, config, hint, app);
    if (!ok1) {
        FUZZ_CHECK(!ok2 && same(features, before), "a refused ISP decision answered or changed the features");
        return;
    }
    // Both ends belong to the range: 301 and 310 are accepted, 300 and 311 are not.
    FUZZ_CHECK(s1 >= 301 && s1 <= 310, "ISP scenario %d outside the ISP scenarios", s1);
    FUZZ_CHECK(s2 == s1, "combined ISP hook decided %d, the decision %d", s2, s1);
    const bool found = customer_get_isp_hidl_features_table_by_scenario(s1, lookup);
    FUZZ_CHECK(ok2 == found && same(features, lookup), "combined ISP hook differs from the lookup");
    if (!found) FUZZ_CHECK(same(lookup, before), "a failed ISP lookup changed the features");
    // Only the answer is checked here, and it must be true even if the feature lookup found
    // nothing.
    FUZZ_CHECK(customer_get_isp_hidl_capture_config_by_scenario(s1, config), "ISP configuration refused");
}

}  // namespace

KFUZZ_TARGET(10) {
    kfuzz::HostGen::reset();
    kfuzz::Ledger ledger;
    kfuzz::HostGen::properties(in, {{"vendor.debug.default.jpegnum", ""},
                                    {"vendor.debug.scenario.s.eisMargin", ""},
                                    {"vendor.debug.scenario.s.eisQCount", ""},
                                    {"ro.product.model.qzt", "", kfuzz::deviceModels()}});
    // This flag is a global that outlives the input, so it is saved here and put back after the
    // rounds.
    const bool lowRam = gIsLowMemoryDevice;
    gIsLowMemoryDevice = in.flag();
    {
        // Each table is drawn independently, so any mix of real and replaced tables can occur. The
        // enclosing block ends their lifetime, and so restores the tables, before the ledger is
        // checked.
        TableSwap logical(in, gCustomerScenarioFeaturesMaps);
        TableSwap master(in, gCustomerScenarioFeaturesMapsPhyMaster);
        TableSwap slave(in, gCustomerScenarioFeaturesMapsPhySlave);
        TableSwap isp(in, gCustomerIspHidlScenarioFeaturesMaps);
        // One to four rounds share the same tables, properties and low-RAM flag, so state that a
        // hook keeps from one round can surface in the next.
        for (uint32_t rounds = 1 + in.below(4); rounds > 0; --rounds) {
            const ScenarioHint hint = genHint(in);
            const IMetadata appMeta = kfuzz::genMetadata(in, appProfile());
            const IMetadata* app = in.flag() ? nullptr : &appMeta;
            checkCapture(hint, app, in);
            checkFeatureCombination(app, in);
            checkStreaming(hint, app, in);
            checkIsp(hint, app, in);
        }
    }
    gIsLowMemoryDevice = lowRam;
    kfuzz::HostGen::reset();
    ledger.check();
}
