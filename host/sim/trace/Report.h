#pragma once
// The report's inspector, built from the provider traces alone (no code per
// provider): a run summary, then one section per provider in the registries'
// order with its negotiation answers, per request the block fields written
// (changes since the previous request marked), the result tags, completions,
// the ledger's verdict and a plot of its own time per call.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "SimCommand.h"

namespace camsim {
namespace trace {

// The time a preview frame may take at 30 frames a second.
constexpr double kFrameBudgetNs = 1e9 / 30.0;

// Sections "Run summary" and one per provider; writes each provider's time
// plot under trace/.
std::vector<ReportSection> inspectorSections(const SimContext& ctx, const std::vector<nlohmann::json>& traces);

}  // namespace trace
}  // namespace camsim
