#pragma once
// What the two scenario-manager units share: their unified-logger module, the
// table lookup and the application control reads.
#include <NSCam/IMetadata.h>
#include <NSCam/pipeline/policy/ScenarioMgr.h>

#include "keloalgo/KeloMetadata.h"

#include <cstdint>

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

inline void copyScenarioFeatures(const ScenarioFeatures& from, ScenarioFeatures& to) {
    to.scenarioName = from.scenarioName;
    to.featureSets = from.featureSets;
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
