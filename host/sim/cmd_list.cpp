// camsim list: every provider the library registered, per kind, in order.
#include <cinttypes>
#include <cstdio>
#include <map>

#include "Registered.h"
#include "SimCommand.h"

namespace {

int runList(camsim::SimContext& ctx) {
    std::vector<std::vector<std::string>> rows;
    std::vector<camsim::RegisteredProvider> all = camsim::registeredProviders();
    std::map<std::string, size_t> perKind;
    // A kind not seen before starts at zero, and reading a kind without providers below also gives
    // 0.
    for (const auto& p : all) ++perKind[p.kind];
    std::string kind;
    // Fixes the order of the report. A provider of a kind missing from this list is not printed,
    // so a new kind has to be added here.
    for (const char* k : {"Join", "Yuv", "MultiFrame", "Raw", "Bokeh", "Depth"}) {
        std::printf("%s: %zu provider(s)\n", k, perKind[k]);
        for (const auto& p : all) {
            if (p.kind != k) continue;
            char feat[32];
            std::snprintf(feat, sizeof(feat), "0x%" PRIx64, p.features);
            // The console marks an empty name as (null), while the table cell stays empty.
            std::printf("  %-28s %-32s %s\n", p.className.c_str(), p.name.empty() ? "(null)" : p.name.c_str(), feat);
            rows.push_back({p.kind, p.className, p.name, feat});
        }
    }
    ctx.addSection("Registered providers", camsim::htmlTable({"kind", "class", "mName", "mFeatures"}, rows));
    return 0;
}

}  // namespace

CAMSIM_COMMAND("list", "list the registered providers per kind", 0, nullptr, runList, false);
