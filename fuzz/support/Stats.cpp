/*
 * Tallies named events in one map and prints them to stderr when it is destroyed; when switched
 * off nothing is stored, so nothing is printed.
 */
#include "support/Stats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace kfuzz {

namespace {

struct Counters {
    std::map<std::string, unsigned long> values;
    bool on = [] {
        const char* v = std::getenv("KELOCAM_FUZZ_STATS");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    ~Counters() {
        for (const auto& kv : values) std::fprintf(stderr, "stat %-40s %lu\n", kv.first.c_str(), kv.second);
    }
};

Counters& counters() {
    // Built on first use and destroyed at normal exit, which triggers the printout.
    static Counters c;
    return c;
}

}  // namespace

void count(const char* what) {
    Counters& c = counters();
    if (c.on) ++c.values[what];
}

}  // namespace kfuzz
