#pragma once
// The run's trace: every call the drivers make on a provider (selection
// answers, what each request carried, what the algorithm library received
// with its parameter block decoded, the result tags written, completions and
// times), one record per provider in the order they were first driven.
//
// Everything but the values under a "time" key is a pure function of the
// run's inputs, so two runs can be compared (camsim diff).
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace camsim {
namespace trace {

// Observes the drivers of every provider kind from now on; pictures of the
// requests go under outDir/trace/pictures.
void install(const std::string& outDir);

// Forgets every provider traced so far (tests).
void reset();

// One provider's trace: {"provider", "kind", "events": [...], "verdict": {...},
// "summary": {...}}.
std::vector<nlohmann::json> providerTraces();

// Writes trace/<provider>.json for every provider traced; returns the files
// (relative to outDir) or false with `error`.
bool writeTraces(const std::string& outDir, std::vector<std::string>* files, std::string* error);

// The file name a provider's trace gets under trace/.
std::string traceFileName(const std::string& provider);

}  // namespace trace
}  // namespace camsim
