// camsim diff A B: what changed between two output folders, read from their
// provider traces (trace/*.json), tag by tag and field by field. Times are
// ignored (they differ on every run), and so are the lists of what changed
// since the previous request (they follow from the values). Prints nothing
// and exits 0 when the runs agree; 1 when something changed; 2 on an error.
#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "SimCommand.h"

namespace {

using nlohmann::json;

std::string gA, gB;

bool ignored(const std::string& key) { return key == "time" || key == "blockChanged" || key == "outputsChanged"; }

std::set<std::string> traceFiles(const std::string& dir) {
    std::set<std::string> out;
    if (DIR* d = opendir((dir + "/trace").c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 5 && n.compare(n.size() - 5, 5, ".json") == 0) out.insert(n);
        }
        closedir(d);
    }
    return out;
}

bool load(const std::string& path, json& out) {
    std::ifstream in(path);
    if (!in) return false;
    out = json::parse(in, nullptr, false);
    return !out.is_discarded();
}

std::string shown(const json& v) {
    std::string s = v.dump();
    return s.size() > 200 ? s.substr(0, 197) + "..." : s;
}

// An event's label: its position, operation and request.
std::string eventLabel(size_t i, const json& e) {
    std::string l = "event " + std::to_string(i);
    if (e.is_object() && e.contains("op")) l += " (" + e["op"].get<std::string>();
    if (e.is_object() && e.contains("request")) l += " request " + e["request"].dump();
    if (e.is_object() && e.contains("op")) l += ")";
    return l;
}

// A list of objects is compared item by item; any other value as a whole.
bool objectList(const json& v) { return v.is_array() && !v.empty() && v[0].is_object(); }

int compare(const json& a, const json& b, const std::string& where, const std::string& path) {
    auto line = [&](const std::string& p, const std::string& what) {
        std::printf("%s %s: %s\n", where.c_str(), p.c_str(), what.c_str());
        return 1;
    };
    if (a.is_object() && b.is_object()) {
        int n = 0;
        std::set<std::string> keys;
        for (auto it = a.begin(); it != a.end(); ++it) keys.insert(it.key());
        for (auto it = b.begin(); it != b.end(); ++it) keys.insert(it.key());
        for (const std::string& k : keys) {
            if (ignored(k)) continue;
            std::string p = path.empty() ? k : path + "." + k;
            if (!a.contains(k)) n += line(p, "added " + shown(b[k]));
            else if (!b.contains(k)) n += line(p, "removed (was " + shown(a[k]) + ")");
            else n += compare(a[k], b[k], where, p);
        }
        return n;
    }
    if (objectList(a) && objectList(b)) {
        int n = 0;
        const bool events = path == "events";
        for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            std::string w = events ? where + " " + eventLabel(i, i < b.size() ? b[i] : a[i]) : where;
            std::string p = events ? "" : path + "[" + std::to_string(i) + "]";
            if (i >= a.size()) n += line(events ? "event" : p, "only in B");
            else if (i >= b.size()) n += line(events ? "event" : p, "only in A");
            else n += compare(a[i], b[i], w, p);
        }
        return n;
    }
    return a == b ? 0 : line(path.empty() ? "value" : path, shown(a) + " -> " + shown(b));
}

int runDiff(camsim::SimContext&) {
    std::set<std::string> fa = traceFiles(gA), fb = traceFiles(gB);
    if (fa.empty() && fb.empty()) {
        std::fprintf(stderr, "camsim diff: no trace/*.json in %s or %s\n", gA.c_str(), gB.c_str());
        return 2;
    }
    std::set<std::string> all = fa;
    all.insert(fb.begin(), fb.end());
    int changes = 0;
    for (const std::string& f : all) {
        std::string provider = f.substr(0, f.size() - 5);
        if (!fa.count(f) || !fb.count(f)) {
            std::printf("%s: only in %s\n", provider.c_str(), fa.count(f) ? "A" : "B");
            ++changes;
            continue;
        }
        json a, b;
        if (!load(gA + "/trace/" + f, a) || !load(gB + "/trace/" + f, b)) {
            std::fprintf(stderr, "camsim diff: cannot read trace/%s of both folders\n", f.c_str());
            return 2;
        }
        changes += compare(a, b, provider, "");
    }
    return changes == 0 ? 0 : 1;
}

void setupDiff(CLI::App& app) {
    app.add_option("A", gA, "first output folder")->required();
    app.add_option("B", gB, "second output folder")->required();
}

}  // namespace

CAMSIM_COMMAND("diff", "what changed between two output folders (their provider traces)", -1, setupDiff, runDiff,
               false);
