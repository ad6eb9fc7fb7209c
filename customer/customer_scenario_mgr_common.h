#pragma once
// What the two scenario-manager units share: their unified-logger module, the
// table lookup and the application control reads.
#include <NSCam/IMetadata.h>
#include <NSCam/pipeline/policy/ScenarioMgr.h>

#include "keloalgo/KeloExport.h"
#include "keloalgo/KeloMetadata.h"

#include <cstdint>
#include <exception>
#include <utility>

// Unified-logger module of the scenario policy units.
#define KELO_SCENARIO_LOG_MODULE 0x2001000

namespace NSCam {
namespace v3 {
namespace pipeline {
namespace policy {
namespace scenariomgr {
namespace detail {
namespace {  // private to each unit, never exported

// The entry of `scenario` in the first map of `table`; only that map is ever
// consulted. A table that holds no map has no entry (the device's tables always
// hold one, but an empty list must not be read past its end).
inline const ScenarioFeatures* findScenarioFeatures(const ScenarioFeaturesTable& table, int scenario) {
    if (table.empty()) return nullptr;
    const ScenarioFeaturesMap& map = table.front();
    auto it = map.find(scenario);
    return it == map.end() ? nullptr : &it->second;
}

// The copy is built first and then moved in, so that a failed allocation
// leaves `to` as it was.
inline void copyScenarioFeatures(const ScenarioFeatures& from, ScenarioFeatures& to) {
    ScenarioFeatures copy{from.scenarioName, from.featureSets};
    to.scenarioName = std::move(copy.scenarioName);
    to.featureSets = std::move(copy.featureSets);
}

// In a hook's catch handler: what was thrown, for its error line. No
// exception goes back to the HAL.
inline const char* exceptionText() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// Item 0 of an int32 application control, or `fallback` when the metadata,
// the entry or its items are missing.
inline int32_t appInt32(const IMetadata* meta, IMetadata::Tag_t tag, int32_t fallback) {
    MINT32 v = fallback;
    return ::kelo::tryGetMetadata<MINT32>(meta, tag, v) ? v : fallback;
}

}  // namespace
}  // namespace detail
}  // namespace scenariomgr
}  // namespace policy
}  // namespace pipeline
}  // namespace v3
}  // namespace NSCam
