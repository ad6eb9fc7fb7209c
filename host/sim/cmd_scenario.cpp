// camsim scenario: asks the scenario policy hooks about one hint, as the HAL's
// scenario manager does while it configures a pipeline and classifies a
// capture; the demo runs the usual hints of the device.
#include <NSCam/pipeline/policy/ScenarioMgr.h>
#include <camhal_testing/Host.h>
#include <cutils/properties.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "MetaJson.h"
#include "ProductLibrary.h"
#include "SimCommand.h"

namespace {

namespace sm = NSCam::v3::pipeline::policy::scenariomgr;
using nlohmann::json;

// ---- the hooks, found in the product by their mangled names
using CaptureFn = bool (*)(int&, sm::ScenarioFeatures&, sm::CaptureScenarioConfig&, const sm::ScenarioHint&,
                           const NSCam::IMetadata*);
using UpdateFn = bool (*)(sm::ScenarioFeatures&, const NSCam::IMetadata*);
using StreamingFn = bool (*)(int&, sm::ScenarioFeatures&, sm::StreamingScenarioConfig&, const sm::ScenarioHint&,
                             const NSCam::IMetadata*, bool);

// All four pointers stay null until findHooks fills them. capture and ispCapture share one
// signature, so the compiler would not notice if their symbols were swapped.
struct Hooks {
    CaptureFn capture = nullptr;
    UpdateFn update = nullptr;
    StreamingFn streaming = nullptr;
    CaptureFn ispCapture = nullptr;
};

// Looks up every hook before judging, and succeeds only with the full set, so ask can call through
// the pointers without testing them. The mangled strings spell out the parameter types: a changed
// hook signature needs a new string here as well as a new alias above, and the compiler cannot
// check one against the other.
bool findHooks(Hooks& h) {
    h.capture = camsim::productFunction<CaptureFn>(
        "_ZN5NSCam2v38pipeline6policy11scenariomgr29customer_get_capture_scenarioERiRNS3_16ScenarioFeaturesERNS3_"
        "21CaptureScenarioConfigERKNS3_12ScenarioHintEPKNS_9IMetadataE");
    h.update = camsim::productFunction<UpdateFn>(
        "_ZN5NSCam2v38pipeline6policy11scenariomgr43customer_update_capture_feature_combinationERNS3_"
        "16ScenarioFeaturesEPKNS_9IMetadataE");
    // The final b of this symbol is the extra bool that StreamingFn takes after the metadata.
    h.streaming = camsim::productFunction<StreamingFn>(
        "_ZN5NSCam2v38pipeline6policy11scenariomgr31customer_get_streaming_scenarioERiRNS3_16ScenarioFeaturesERNS3_"
        "23StreamingScenarioConfigERKNS3_12ScenarioHintEPKNS_9IMetadataEb");
    h.ispCapture = camsim::productFunction<CaptureFn>(
        "_ZN5NSCam2v38pipeline6policy11scenariomgr38customer_get_isp_hidl_capture_scenarioERiRNS3_"
        "16ScenarioFeaturesERNS3_21CaptureScenarioConfigERKNS3_12ScenarioHintEPKNS_9IMetadataE");
    // The ISP hook is required too, even though ask calls it only for hints with isIspHidlFlow.
    if (h.capture && h.update && h.streaming && h.ispCapture) return true;
    std::fprintf(stderr, "camsim scenario: the product does not export the scenario hooks\n");
    return false;
}

// ---- the hint's fields by name, for flags, the JSON file and the printout
struct BoolField {
    const char* name;
    // A pointer to member lets one table row both read and write its field on whichever hint is at
    // hand, as in hint.*f.member.
    bool sm::ScenarioHint::*member;
};
struct IntField {
    const char* name;
    int32_t sm::ScenarioHint::*member;
};
// The text and the member pointer come from the same token, so an option, a JSON key and the field
// behind them cannot drift apart.
#define HINT_BOOL(f) BoolField{#f, &sm::ScenarioHint::f}
#define HINT_INT(f) IntField{#f, &sm::ScenarioHint::f}
// A row added here gains its command-line flag, JSON key and printout without further code. The
// row index also links flagValues and flagOpts in Options, so those must follow this order.
const BoolField kBoolFields[] = {
    HINT_BOOL(isVideo),          HINT_BOOL(isSuperNightMode),       HINT_BOOL(isLLHDRMode),
    HINT_BOOL(isIspHidlFlow),    HINT_BOOL(isLogical),              HINT_BOOL(isDualCam),
    HINT_BOOL(isYuvReprocess),   HINT_BOOL(isSuperZoomprocess),     HINT_BOOL(isRawReprocess),
    HINT_BOOL(isYuvRequestForIspHidl), HINT_BOOL(isRawRequestForIspHidl), HINT_BOOL(isDngOrOpaqueRaw),
    HINT_BOOL(isCShot),          HINT_BOOL(isMaster),               HINT_BOOL(isFaceUI),
};
// Same scheme for the 32-bit fields, with intValues and intOpts running in parallel. No name may
// appear in both tables, because hintFromJson tries each key against both.
const IntField kIntFields[] = {
    HINT_INT(dualDevicePath), HINT_INT(multiCamFeatureMode), HINT_INT(dualFeatureMode),
    HINT_INT(captureScenarioIndex), HINT_INT(ispTuningHint), HINT_INT(ispHidlType), HINT_INT(streamingScenarioIndex),
};

// ---- options of the command
struct Options {
    std::string hintFile;
    std::string appFile;                   // application metadata as JSON by tag name
    std::vector<std::string> appControls;  // NAME=VALUE or 0xTAG=VALUE
    // Goes to the streaming hook as its last argument. The demo does not read it and passes false.
    bool trailing = false;
    // Sized from the table, so it grows with it. The stored value cannot tell an absent flag from
    // one given as false; that is what flagOpts is for.
    bool flagValues[sizeof(kBoolFields) / sizeof(kBoolFields[0])] = {};
    int32_t intValues[sizeof(kIntFields) / sizeof(kIntFields[0])] = {};
    // Handles kept in table order, so that runOne can ask each option whether it appeared on the
    // command line.
    std::vector<CLI::Option*> flagOpts, intOpts;
    // Null until setup has run, which is why run tests it before calling parsed().
    CLI::App* sub = nullptr;
};
// The parser holds references to these fields from setup until it stores the parsed values, so the
// object has to outlive setup; static storage ensures that.
Options gOpt;

// Must run once only: a second call would append to flagOpts and intOpts again, and the loops in
// runOne would then index past the field tables.
void setup(CLI::App& app) {
    gOpt.sub = &app;
    app.add_option("--hint", gOpt.hintFile, "JSON file with ScenarioHint field names (flags below override it)");
    app.add_option("--app", gOpt.appControls, "application control NAME=VALUE (repeatable)");
    app.add_option("--app-json", gOpt.appFile, "application metadata: JSON object keyed by tag name");
    app.add_flag("--streaming-bool", gOpt.trailing,
                 "the trailing bool of the streaming configuration (it matters in the QM3502 model group)");
    // Each flag accepts an explicit value. With --isVideo=false the stored value is false but the
    // option still counts as given, so it can clear a field that the hint file had set.
    for (size_t i = 0; i < sizeof(kBoolFields) / sizeof(kBoolFields[0]); ++i)
        gOpt.flagOpts.push_back(app.add_flag(std::string("--") + kBoolFields[i].name, gOpt.flagValues[i],
                                             std::string("ScenarioHint::") + kBoolFields[i].name + " (=false to clear)"));
    for (size_t i = 0; i < sizeof(kIntFields) / sizeof(kIntFields[0]); ++i)
        gOpt.intOpts.push_back(app.add_option(std::string("--") + kIntFields[i].name, gOpt.intValues[i],
                                              std::string("ScenarioHint::") + kIntFields[i].name));
}

// Fields are written as they are met, so after a failure the hint may be half filled and must be
// dropped. Fields the object does not name keep the value they had on entry. The error text is set
// on each failing path and left alone on success, and runOne relies on that instead of the return
// value.
bool hintFromJson(const json& j, sm::ScenarioHint& hint, std::string& error) {
    if (!j.is_object()) {
        error = "the hint file must hold one object";
        return false;
    }
    // Each key is compared with both tables; names are unique across them, so at most one row
    // matches and no break is needed.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const auto& f : kBoolFields) {
            if (it.key() != f.name) continue;
            known = true;
            // Accepts true, false and the integers 0 and 1. A 2, a 1.0 or a quoted "true" ends in
            // the error below.
            if (it->is_boolean())
                hint.*f.member = it->get<bool>();
            else if (it->is_number_integer() && (it->get<int64_t>() == 0 || it->get<int64_t>() == 1))
                hint.*f.member = it->get<int64_t>() == 1;
            else {
                error = std::string(f.name) + " must be true, false, 0 or 1";
                return false;
            }
        }
        for (const auto& f : kIntFields) {
            if (it.key() != f.name) continue;
            known = true;
            // A value above INT64_MAX is held unsigned; read as int64 it would wrap into range.
            const bool inRange = it->is_number_unsigned() ? it->get<uint64_t>() <= INT32_MAX
                                 : it->is_number_integer() && it->get<int64_t>() >= INT32_MIN &&
                                       it->get<int64_t>() <= INT32_MAX;
            // 2147483647 passes and 2147483648 does not. Fractions, strings and null fail as well,
            // since they are not integers to the JSON library.
            if (!inRange) {
                error = std::string(f.name) + " must be a 32-bit integer";
                return false;
            }
            // The range test above makes this narrowing lossless.
            hint.*f.member = static_cast<int32_t>(it->get<int64_t>());
        }
        // A misspelt key stops the command; if it were skipped, the hooks would be asked about a
        // different hint from the one the user wrote.
        if (!known) {
            error = "unknown ScenarioHint field '" + it.key() + "'";
            return false;
        }
    }
    return true;
}

// One application control NAME=VALUE, VALUE in the simulator's metadata JSON
// (a number, or a list of items).
bool addAppControl(const std::string& control, NSCam::IMetadata& app, std::string& error) {
    // Only the first equals sign splits, so a JSON string in the value may contain more of them.
    // Position 0 would mean an empty name.
    size_t eq = control.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "--app expects NAME=VALUE, got '" + control + "'";
        return false;
    }
    // With exceptions switched off, bad text yields a discarded value instead of a throw. An empty
    // value, as in NAME=, is bad text too.
    json value = json::parse(control.substr(eq + 1), nullptr, false);
    if (value.is_discarded()) {
        error = "the value of " + control.substr(0, eq) + " is not a number or a list";
        return false;
    }
    // The nested braces build a one-key object {NAME: VALUE}, so a control takes the same route
    // into the metadata as the --app-json file.
    return camsim::applyJson(json{{control.substr(0, eq), value}}, app, &error);
}

// Masks go out as text because a JSON reader that stores numbers as doubles would round large
// 64-bit values. The longest result, 0x and sixteen digits, fits the buffer. Zero prints as plain
// 0, since the # form adds no prefix to it.
std::string hex(uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof(b), "%#" PRIx64, v);
    return b;
}

// Everything one round of hooks returned. The scenario numbers start at -1, so that value in a
// report means that the hook was not called or left the number alone.
struct Answer {
    bool captureOk = false;
    int capture = -1;
    // Passed to the capture hook and then, for ISP hints, to the ISP hook, so the reported buffer
    // counts are those left after both calls.
    sm::CaptureScenarioConfig config;
    sm::ScenarioFeatures captureFeatures;
    std::vector<uint64_t> combinationsBefore;  // before the application's controls
    bool updateOk = false;
    bool ispOk = false;
    int isp = -1;
    sm::ScenarioFeatures ispFeatures;
    bool streamingOk = false;
    int streaming = -1;
    sm::ScenarioFeatures streamingFeatures;
    sm::StreamingScenarioConfig streamingConfig;
};

// Runs the hooks in a fixed order: capture, then the update of its features, then ISP reprocessing
// if the hint asks for it, then streaming. A failed hook does not stop the later independent ones,
// so the caller gets as full an answer as possible and judges the ok flags itself.
Answer ask(const Hooks& h, const sm::ScenarioHint& hint, const NSCam::IMetadata& app, bool trailing) {
    Answer a;
    a.captureOk = h.capture(a.capture, a.captureFeatures, a.config, hint, &app);
    // The update hook on the next line changes captureFeatures in place, so the masks have to be
    // copied first or printFeatures would have nothing to compare with.
    for (const auto& s : a.captureFeatures.featureSets) a.combinationsBefore.push_back(s.featureCombination);
    // Without a successful capture call there are no features worth updating.
    if (a.captureOk) a.updateOk = h.update(a.captureFeatures, &app);
    // For other hints ispOk stays false and isp stays -1. Readers therefore test isIspHidlFlow
    // before treating that as a failure.
    if (hint.isIspHidlFlow) a.ispOk = h.ispCapture(a.isp, a.ispFeatures, a.config, hint, &app);
    a.streamingOk = h.streaming(a.streaming, a.streamingFeatures, a.streamingConfig, hint, &app, trailing);
    return a;
}

// Two margins 4 and 8 give "[4, 8]"; an empty list gives "[]".
std::string marginText(const sm::StreamingScenarioConfig& c) {
    std::string s = "[";
    for (size_t i = 0; i < c.fixMarginList.size(); ++i) s += (i ? ", " : "") + std::to_string(c.fixMarginList[i]);
    return s + "]";
}

// Pass the saved masks as before to show what the update hook changed, or null for features that
// had no update.
void printFeatures(const sm::ScenarioFeatures& f, const std::vector<uint64_t>* before) {
    std::printf("  features %s (%zu set(s))\n", f.scenarioName.c_str(), f.featureSets.size());
    for (size_t i = 0; i < f.featureSets.size(); ++i) {
        const auto& s = f.featureSets[i];
        // Sets are paired by position. The size test covers sets beyond the saved list, which
        // print their present mask only. A mask going from 0x1 to 0x3 prints as "0x1 -> 0x3".
        if (before && i < before->size() && (*before)[i] != s.featureCombination)
            std::printf("    %-24s %-36s %s -> %s\n", s.featureName.c_str(), s.combinationName.c_str(),
                        hex((*before)[i]).c_str(), hex(s.featureCombination).c_str());
        else
            std::printf("    %-24s %-36s %s\n", s.featureName.c_str(), s.combinationName.c_str(),
                        hex(s.featureCombination).c_str());
    }
}

json featuresJson(const sm::ScenarioFeatures& f) {
    // Starting from an explicit array makes a scenario with no sets come out as [] instead of
    // null.
    json sets = json::array();
    for (const auto& s : f.featureSets)
        sets.push_back({{"featureName", s.featureName}, {"combinationName", s.combinationName},
                        {"feature", hex(s.feature)}, {"featureCombination", hex(s.featureCombination)}});
    return {{"scenarioName", f.scenarioName}, {"featureSets", sets}};
}

// Writes every field of both tables under the names hintFromJson accepts, so the "hint" object of
// a report can be saved and fed back through --hint.
json hintJson(const sm::ScenarioHint& hint) {
    json j = json::object();
    for (const auto& f : kBoolFields) j[f.name] = hint.*f.member;
    for (const auto& f : kIntFields) j[f.name] = hint.*f.member;
    return j;
}

// Shared by both modes, so an entry of demo.json has the shape of scenario.json plus a name.
json answerJson(const sm::ScenarioHint& hint, const Answer& a) {
    json j = {{"hint", hintJson(hint)}};
    j["capture"] = {{"ok", a.captureOk},
                    {"scenario", a.capture},
                    {"isSuperNightRawReprocess", a.config.isSuperNightRawReprocess},
                    {"maxAppRaw16OutputBufferNum", a.config.maxAppRaw16OutputBufferNum},
                    {"maxJpegNum", a.config.maxJpegNum},
                    {"features", featuresJson(a.captureFeatures)}};
    // Left out entirely for hints without the ISP flow, so a reader does not mistake the untouched
    // -1 for an answer.
    if (hint.isIspHidlFlow) j["ispReprocess"] = {{"ok", a.ispOk}, {"scenario", a.isp}, {"features", featuresJson(a.ispFeatures)}};
    j["streaming"] = {{"ok", a.streamingOk},
                      {"scenario", a.streaming},
                      {"fixMarginList", a.streamingConfig.fixMarginList},
                      {"qCount", a.streamingConfig.qCount},
                      {"features", featuresJson(a.streamingFeatures)}};
    return j;
}

// Builds the hint in layers: the defaults of ScenarioHint, then the file, then the flags. Returns
// 2 for input that cannot be used, and 1 when the hooks are missing, a capture, streaming or
// requested ISP call fails, or the result cannot be written.
int runOne(camsim::SimContext& ctx) {
    Hooks h;
    if (!findHooks(h)) return 1;
    sm::ScenarioHint hint;
    std::string error;
    if (!gOpt.hintFile.empty()) {
        std::ifstream in(gOpt.hintFile);
        if (!in) {
            error = "cannot read " + gOpt.hintFile;
        } else {
            json j = json::parse(in, nullptr, false);
            if (j.is_discarded())
                error = gOpt.hintFile + " is not valid JSON";
            else
                hintFromJson(j, hint, error);
        }
        // One test serves an unreadable file, bad JSON and a rejected field, as each of them
        // leaves a message in error.
        if (!error.empty()) {
            std::fprintf(stderr, "camsim scenario: %s\n", error.c_str());
            return 2;
        }
    }
    // Only options that were really given are copied. Copying all of them would overwrite the
    // file's true values with the false of absent flags.
    for (size_t i = 0; i < gOpt.flagOpts.size(); ++i)
        if (gOpt.flagOpts[i]->count()) hint.*kBoolFields[i].member = gOpt.flagValues[i];
    // Here too a given 0 counts: --ispHidlType 0 replaces a 2 from the file.
    for (size_t i = 0; i < gOpt.intOpts.size(); ++i)
        if (gOpt.intOpts[i]->count()) hint.*kIntFields[i].member = gOpt.intValues[i];
    NSCam::IMetadata app;
    if (!gOpt.appFile.empty()) {
        std::ifstream in(gOpt.appFile);
        // An unreadable file yields a null value in place of a parse; the branches below test the
        // stream first, so that null never reaches applyJson.
        json j = in ? json::parse(in, nullptr, false) : json();
        if (!in)
            error = "cannot read " + gOpt.appFile;
        else if (j.is_discarded())
            error = gOpt.appFile + " is not valid JSON";
        else
            camsim::applyJson(j, app, &error);
        if (!error.empty()) {
            std::fprintf(stderr, "camsim scenario: %s\n", error.c_str());
            return 2;
        }
    }
    // Single controls go in after the file, in command-line order, and the first bad one ends the
    // command before any hook is called.
    for (const auto& c : gOpt.appControls) {
        if (!addAppControl(c, app, error)) {
            std::fprintf(stderr, "camsim scenario: %s\n", error.c_str());
            return 2;
        }
    }

    Answer a = ask(h, hint, app, gOpt.trailing);
    std::printf("hint %s\n", hintJson(hint).dump().c_str());
    std::printf("capture scenario %d%s\n", a.capture, a.captureOk ? "" : " (failed)");
    std::printf("  buffers isSuperNightRawReprocess=%d maxAppRaw16OutputBufferNum=%d maxJpegNum=%d\n",
                a.config.isSuperNightRawReprocess, a.config.maxAppRaw16OutputBufferNum, a.config.maxJpegNum);
    printFeatures(a.captureFeatures, &a.combinationsBefore);
    if (hint.isIspHidlFlow) {
        std::printf("isp reprocessing scenario %d%s\n", a.isp, a.ispOk ? "" : " (failed)");
        printFeatures(a.ispFeatures, nullptr);
    }
    std::printf("streaming scenario %d%s\n", a.streaming, a.streamingOk ? "" : " (failed)");
    std::printf("  fixMarginList %s qCount %d\n", marginText(a.streamingConfig).c_str(), a.streamingConfig.qCount);
    printFeatures(a.streamingFeatures, nullptr);

    std::string path = ctx.outPath("scenario/scenario.json");
    if (!camsim::writeTextFile(path, answerJson(hint, a).dump(2) + "\n")) {
        std::fprintf(stderr, "camsim scenario: cannot write %s\n", path.c_str());
        return 1;
    }
    // The ISP result counts only when the hint asked for it, because ispOk is false otherwise.
    return a.captureOk && a.streamingOk && (!hint.isIspHidlFlow || a.ispOk) ? 0 : 1;
}

// ---- the demo: the device's usual hints
struct DemoRow {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing and convert
    // to it.
    void (*set)(sm::ScenarioHint&);
    const char* model;  // the phone model for the streaming configuration, or null
};

// Starting point for most rows, which then add the one or two fields they are about.
void logicalBack(sm::ScenarioHint& h) { h.isLogical = true; }
// Used by four rows that differ only in the phone model, so any difference between their streaming
// answers comes from the model property.
void modelVideo(sm::ScenarioHint& h) {
    h.isLogical = true;
    h.isVideo = true;
}

const DemoRow kDemoRows[] = {
    {"normal capture", logicalBack, nullptr},
    {"super night", [](sm::ScenarioHint& h) { logicalBack(h); h.isSuperNightMode = true; }, nullptr},
    {"low-light HDR", [](sm::ScenarioHint& h) { logicalBack(h); h.isLLHDRMode = true; }, nullptr},
    {"super zoom", [](sm::ScenarioHint& h) { logicalBack(h); h.isSuperZoomprocess = true; }, nullptr},
    {"continuous shot", [](sm::ScenarioHint& h) { logicalBack(h); h.isCShot = true; }, nullptr},
    {"DNG", [](sm::ScenarioHint& h) { logicalBack(h); h.isDngOrOpaqueRaw = true; }, nullptr},
    {"YUV reprocessing", [](sm::ScenarioHint& h) { logicalBack(h); h.isYuvReprocess = true; }, nullptr},
    {"raw reprocessing", [](sm::ScenarioHint& h) { logicalBack(h); h.isRawReprocess = true; }, nullptr},
    {"night raw reprocessing",
     [](sm::ScenarioHint& h) { logicalBack(h); h.isSuperNightMode = h.isRawReprocess = true; }, nullptr},
    {"ISP reprocessing (type 0)",
     [](sm::ScenarioHint& h) {
         logicalBack(h);
         // isIspHidlFlow is what makes ask call the fourth hook, and runDemo then lists the ISP
         // feature sets in place of the capture ones.
         h.isIspHidlFlow = h.isYuvRequestForIspHidl = true;
         h.ispHidlType = 0;
     },
     nullptr},
    {"face UI", [](sm::ScenarioHint& h) { logicalBack(h); h.isFaceUI = true; }, nullptr},
    {"VSDoF",
     [](sm::ScenarioHint& h) {
         h.isDualCam = h.isLogical = true;
         h.dualDevicePath = 1;
         h.multiCamFeatureMode = 1;
         h.dualFeatureMode = 1;
     },
     nullptr},
    {"zoom",
     [](sm::ScenarioHint& h) {
         // Same cameras and device path as VSDoF; only the two mode fields tell the hooks the
         // cases apart.
         h.isDualCam = h.isLogical = true;
         h.dualDevicePath = 1;
         h.multiCamFeatureMode = 0;
         h.dualFeatureMode = 2;
     },
     nullptr},
    {"physical master (wide)", [](sm::ScenarioHint& h) { h.isMaster = true; }, nullptr},
    {"physical slave (tele), night", [](sm::ScenarioHint& h) { h.isSuperNightMode = true; }, nullptr},
    {"video", modelVideo, nullptr},
    {"video, QM3503 group", modelVideo, "QM3503R_ZN"},
    {"video, QM3502 group", modelVideo, "QM3502R_ZN"},
    {"video, QM3505 group", modelVideo, "QM3505R_ZN"},
};

// Restores a property the demo changes for a row.
class PropertyOverride {
public:
    // Saves the current value even when there is nothing to set, so the destructor can act the
    // same way in both cases. A null value leaves the property as it is.
    PropertyOverride(const char* key, const char* value) : mKey(key) {
        char old[PROPERTY_VALUE_MAX] = {};
        property_get(key, old, "");
        mOld = old;
        if (value) camhal::setProperty(key, value);
    }
    // Runs on leaving the scope, also by an exception, so one row's model cannot leak into the
    // next.
    ~PropertyOverride() { camhal::setProperty(mKey, mOld); }
    // A copy would write the old value back a second time, possibly over a newer one.
    PropertyOverride(const PropertyOverride&) = delete;
    PropertyOverride& operator=(const PropertyOverride&) = delete;

private:
    std::string mKey, mOld;
};

std::string setNames(const sm::ScenarioFeatures& f) {
    std::string s;
    for (const auto& set : f.featureSets) s += (s.empty() ? "" : ", ") + set.featureName;
    return s;
}

// Asks about each row in turn and collects the answers twice, as JSON and as table cells. A failed
// hook sets the status to 1 but does not stop the loop, so the report still shows all rows.
int runDemo(camsim::SimContext& ctx) {
    Hooks h;
    if (!findHooks(h)) return 1;
    // The camera application sends the margin controls with a stabilised video
    // stream; the capture hints go with no control.
    NSCam::IMetadata none, app;
    std::string error;
    // Goes through addAppControl, so the demo's controls are parsed exactly as --app arguments
    // would be.
    for (const char* c : {"KELO_CONTROL_MARGIN_SWITCH=1", "KELO_CONTROL_MARGIN_MODE=2"})
        if (!addAppControl(c, app, error)) {
            std::fprintf(stderr, "camsim scenario: %s\n", error.c_str());
            return 1;
        }
    std::vector<std::vector<std::string>> rows;
    json all = json::array();
    int status = 0;
    for (const DemoRow& r : kDemoRows) {
        // A fresh hint per row; the setters only switch fields on and depend on defaults for the
        // rest.
        sm::ScenarioHint hint;
        r.set(hint);
        Answer a;
        {
            // The inner block keeps the model property set just while the hooks run and restores
            // it before the next row.
            PropertyOverride model("ro.product.model.qzt", r.model);
            // Video rows carry the margin controls, the others empty metadata.
            a = ask(h, hint, hint.isVideo ? app : none, false);
        }
        json j = answerJson(hint, a);
        j["name"] = r.name;
        all.push_back(j);
        std::string capture = std::to_string(a.capture) + " " + a.captureFeatures.scenarioName;
        if (!a.captureOk) capture += " (failed)";
        if (hint.isIspHidlFlow) capture += "; ISP " + std::to_string(a.isp) + " " + a.ispFeatures.scenarioName;
        // The seven cells must stay in the order of the column titles given to htmlTable below.
        rows.push_back({r.name, capture,
                        std::to_string(a.config.maxAppRaw16OutputBufferNum) + " / " + std::to_string(a.config.maxJpegNum) +
                            (a.config.isSuperNightRawReprocess ? " (night raw)" : ""),
                        setNames(hint.isIspHidlFlow ? a.ispFeatures : a.captureFeatures),
                        std::to_string(a.streaming) + " " + a.streamingFeatures.scenarioName,
                        marginText(a.streamingConfig), std::to_string(a.streamingConfig.qCount)});
        std::printf("  %-30s capture %-4d streaming %-3d margins %s qCount %d\n", r.name, a.capture, a.streaming,
                    marginText(a.streamingConfig).c_str(), a.streamingConfig.qCount);
        // Same rule as the return value of runOne, so both modes agree on what counts as a
        // failure.
        if (!a.captureOk || !a.streamingOk || (hint.isIspHidlFlow && !a.ispOk)) status = 1;
    }
    std::string path = ctx.outPath("scenario/demo.json");
    if (!camsim::writeTextFile(path, all.dump(2) + "\n")) {
        std::fprintf(stderr, "camsim scenario: cannot write %s\n", path.c_str());
        return 1;
    }
    ctx.addSection("Scenario policy",
                   "<p>Capture and streaming scenarios of the usual hints; the video hints carry the margin switch 1 "
                   "and margin mode 2 controls, the others no control. Details in scenario/demo.json.</p>\n" +
                       camsim::htmlTable({"hint", "capture scenario", "RAW16 / JPEG buffers", "feature sets",
                                          "streaming scenario", "fix margins", "qCount"},
                                         rows));
    return status;
}

// The demo runs the table of usual hints; the command itself the one hint of its options.
int run(camsim::SimContext& ctx) { return gOpt.sub && gOpt.sub->parsed() ? runOne(ctx) : runDemo(ctx); }

}  // namespace

CAMSIM_COMMAND("scenario", "scenario policy: capture and streaming scenario of a hint", 10, setup, run);
