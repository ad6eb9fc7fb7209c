/*
 * Builds the HTML report sections from the providers' traces, one per provider and a summary table
 * in front. inspectorSections is the entry point: it orders the traces, then for each one adds a
 * summary row and joins a time plot, pictures, negotiation rows and request details into one
 * section. The helpers read the trace's "events" array and return finished HTML, or an empty
 * string when a part has nothing to show. Text taken from a trace is escaped where it enters the
 * markup. anchor() links a summary row to its section and also names the plot file.
 */
#include "trace/Report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "PlotCanvas.h"
#include "Registered.h"
#include "trace/Trace.h"

namespace camsim {
namespace trace {

using nlohmann::json;

namespace {

// Keeps letters and digits and turns the rest into underscores, so "a.b" becomes "p-a_b". Names
// that differ only in such characters share one anchor.
std::string anchor(const std::string& provider) {
    std::string o = "p-";
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (char c : provider) o += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return o;
}

// Takes nanoseconds and prints microseconds with one decimal: 1500 gives "1.5".
std::string us(double ns) {
    char b[32];
    std::snprintf(b, sizeof(b), "%.1f", ns / 1000.0);
    return b;
}

// A value shown in a table cell, bounded.
std::string shown(const json& v) {
    // A string is taken as it is, because dump() would put it in quotes; other values are written
    // as JSON.
    std::string s = v.is_string() ? v.get<std::string>() : v.dump();
    // 157 characters and three dots make exactly the limit of 160.
    if (s.size() > 160) s = s.substr(0, 157) + "...";
    return s;
}

std::string esc(const std::string& s) { return htmlEscape(s); }

std::vector<double> ownTimes(const json& t) {
    std::vector<double> v;
    // A process event without a time is skipped, so this list can be shorter than the number of
    // process calls in the summary.
    for (const json& e : t["events"])
        if (e["op"] == "process" && e.contains("time")) v.push_back(e["time"]["ownNs"].get<double>());
    return v;
}

// The vector is taken by value because sorting would otherwise reorder the caller's times, which
// the plot needs in call order. With an even count the upper of the two middle values is returned:
// 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Own time per process call (microseconds, points joined), the budget as a
// red line when it falls inside the range.
bool plotTimes(const std::string& path, const std::vector<double>& ns, std::string* err) {
    // Canvas size and the margins left, bottom, top and right; the data area spans y 10 to 136.
    const int W = 360, H = 160, L = 50, B = 24, T = 10, R = 10;
    PlotCanvas c(W, H);
    // Starting at 1 keeps the scale above zero when every time is 0, since y() divides by top.
    double top = 1;
    for (double v : ns) top = std::max(top, v / 1000.0);
    top *= 1.15;
    const double budget = kFrameBudgetNs / 1000.0;
    // The axis is stretched to take in the budget only when it is near: with top at 1000 a budget
    // of 1400 raises top to 1470, while one of 1500 or more is left out so that the points are not
    // squeezed flat.
    if (budget < top * 1.5) top = std::max(top, budget * 1.05);
    const Rgb axis{80, 80, 80}, dot{30, 90, 200}, red{210, 40, 40};
    c.line(L, T, L, H - B, axis);
    c.line(L, H - B, W - R, H - B, axis);
    // Pixel rows grow downwards, so the value is subtracted: 0 lands on row 136 and top on row 10.
    auto y = [&](double usv) { return H - B - static_cast<int>(usv / top * (H - B - T)); };
    if (budget <= top) c.line(L, y(budget), W - R, y(budget), red);
    char label[32];
    std::snprintf(label, sizeof(label), "%.0f", top);
    c.text(2, T, label, axis);
    c.text(2, H - B - 10, "0", axis);
    std::snprintf(label, sizeof(label), "%zu", ns.size());
    c.text(W - R - PlotCanvas::textWidth(label), H - B + 6, label, axis);
    int px = -1, py = -1;
    for (size_t i = 0; i < ns.size(); ++i) {
        // Spreads the calls evenly from x 52 to 348. A single call sits at 52, and the size test
        // avoids a division by zero.
        int x = L + 2 + static_cast<int>(ns.size() > 1 ? i * (W - R - L - 4) / (ns.size() - 1) : 0);
        int yy = y(ns[i] / 1000.0);
        // px is -1 until the first point is placed, so no line leads into that one.
        if (px >= 0) c.line(px, py, x, yy, dot);
        c.point(x, yy, dot, 2);
        px = x;
        py = yy;
    }
    return c.savePng(path, err);
}

std::string selectionRows(const json& t) {
    // Consecutive identical answers are one row with a count.
    std::vector<std::vector<std::string>> rows;
    std::string last;
    int n = 0, first = 0, index = 0;
    // Writes the run that has just ended as one row. e is the run's last event, and since all
    // events in a run have the same answers, any of them would do.
    auto flush = [&](const json* e) {
        // On the first event prev is still null; n is 0 then, so this returns before e is used.
        if (n == 0) return;
        json sel = (*e)["selection"];
        // The key present in the answer decides the label: a selection stage, a frame index, or
        // just "request".
        std::string stage = sel.contains("mSelStage")       ? "stage " + sel["mSelStage"].dump()
                            : sel.contains("mRequestIndex") ? "frame " + sel["mRequestIndex"].dump()
                                                            : "request";
        // Numbers count negotiations from 0. A run that starts at 3 and holds 4 of them is shown
        // as "3-6", a single one as "3".
        rows.push_back({std::to_string(first) + (n > 1 ? "-" + std::to_string(first + n - 1) : ""), stage,
                        (*e)["status"].dump(), sel.dump()});
    };
    const json* prev = nullptr;
    for (const json& e : t["events"]) {
        if (e["op"] != "negotiate") continue;
        // Status and answers together form the key, so the same answers with another status start
        // a new row.
        std::string key = e["status"].dump() + e["selection"].dump();
        if (key != last) {
            // The old run must be written before first and n are reset, because flush reads both.
            flush(prev);
            last = key;
            n = 0;
            first = index;
        }
        ++n;
        ++index;
        prev = &e;
    }
    // The loop writes a run only when the next one begins, so the last has to be written here.
    flush(prev);
    if (rows.empty()) return "<p>No negotiation.</p>\n";
    std::string h = "<table><tr><th>negotiation</th><th>stage</th><th>status</th><th>answers</th></tr>\n";
    for (const auto& r : rows)
        h += "<tr><td>" + esc(r[0]) + "</td><td>" + esc(r[1]) + "</td><td>" + esc(r[2]) +
             "</td><td class=\"sel\">" + esc(r[3]) + "</td></tr>\n";
    return h + "</table>\n";
}

// changed is a list of field paths. Those rows get a class and a dot; a path in it that block
// lacks adds no row.
std::string fieldTable(const json& block, const json& changed) {
    std::set<std::string> moved;
    for (const json& c : changed) moved.insert(c.get<std::string>());
    std::string h = "<table><tr><th>block field</th><th>value</th></tr>\n";
    for (auto it = block.begin(); it != block.end(); ++it) {
        bool m = moved.count(it.key()) > 0;
        h += std::string(m ? "<tr class=\"chg\">" : "<tr>") + "<td>" + (m ? "&#9679; " : "") + esc(it.key()) +
             "</td><td>" + esc(shown(it.value())) + "</td></tr>\n";
    }
    return h + "</table>\n";
}

std::string tagTable(const json& containers, const json& changed, const char* what) {
    std::string h = std::string("<table><tr><th>") + what + "</th><th>tag</th><th>value</th></tr>\n";
    bool any = false;
    for (auto c = containers.begin(); c != containers.end(); ++c) {
        // Only containers that decoded to an object have tags to list; anything else, such as
        // null, is passed over.
        if (!c.value().is_object()) continue;
        std::set<std::string> moved;
        // A container with no entry in changed is still listed, just without marks.
        if (changed.contains(c.key()))
            for (const json& k : changed[c.key()]) moved.insert(k.get<std::string>());
        for (auto it = c.value().begin(); it != c.value().end(); ++it) {
            bool m = moved.count(it.key()) > 0;
            h += std::string(m ? "<tr class=\"chg\">" : "<tr>") + "<td>" + esc(c.key()) + "</td><td>" +
                 (m ? "&#9679; " : "") + esc(it.key()) + "</td><td>" + esc(shown(it.value())) + "</td></tr>\n";
            any = true;
        }
    }
    // With no tag found, even the heading is dropped, so the caller can append the result
    // untested.
    return any ? h + "</table>\n" : "";
}

std::string joined(const json& list, size_t max) {
    std::string s;
    size_t n = 0;
    for (const json& v : list) {
        // Tested before an element is added, so a list of exactly max items has no dots, and one
        // with more shows max items and then the dots.
        if (n == max) {
            s += ", ...";
            break;
        }
        s += (n++ ? ", " : "") + v.get<std::string>();
    }
    return s;
}

// Writes one collapsible entry per process event. Each such event must have "request", "algorithm"
// and "inputs", and "blockChanged" whenever it has "block", as these are read without a test.
std::string requestDetails(const json& t) {
    std::string h;
    // Filled in a pass of its own because a completion can come later in the events than the
    // process call it belongs to. If a request has several, the last one wins.
    std::map<int, const json*> completion;
    for (const json& e : t["events"])
        if (e["op"] == "completed" || e["op"] == "aborted") completion[e["request"].get<int>()] = &e;
    for (const json& e : t["events"]) {
        if (e["op"] != "process") continue;
        int req = e["request"];
        // A process event without a status is shown as 0.
        std::string line = "request " + std::to_string(req) + ": process " + e.value("status", json(0)).dump();
        if (e.contains("time")) line += ", own " + us(e["time"]["ownNs"].get<double>()) + " us";
        // Only these three operations are put in the summary line; other algorithm calls do not
        // appear there.
        for (const json& a : e["algorithm"])
            if (a["op"] == "preview_stream_process" || a["op"] == "shot_stream_process_v2" ||
                a["op"] == "preview_sat_process")
                line += ", " + a["op"].get<std::string>() + (a.contains("type") ? " type " + a["type"].dump() : "") +
                        " -> " + a["status"].dump();
        auto done = completion.find(req);
        if (done != completion.end())
            line += ", " + (*done->second)["op"].get<std::string>() + " " + (*done->second)["status"].dump();
        if (e.contains("block"))
            line += "; " + std::to_string(e["block"].size()) + " block fields, changed: " +
                    (e["blockChanged"].empty() ? std::string("none") : joined(e["blockChanged"], 8));
        h += "<details><summary>" + esc(line) + "</summary>\n";
        if (e.contains("block")) h += fieldTable(e["block"], e["blockChanged"]);
        // Outputs come from the process event if it has them, else from the request's completion,
        // and a request with neither gets no such table.
        const json* out = e.contains("outputs") ? &e : done != completion.end() ? done->second : nullptr;
        if (out && (*out).contains("outputs"))
            h += tagTable((*out)["outputs"], (*out)["outputsChanged"], "written to");
        // The empty object for the changes means that no input row is marked.
        h += tagTable(e["inputs"], json::object(), "read from");
        h += "</details>\n";
    }
    return h.empty() ? "<p>No request processed.</p>\n" : h;
}

// The pictured requests' images with the outlines drawn on them.
std::string pictures(const json& t) {
    std::string h;
    for (const json& e : t["events"]) {
        if (!e.contains("pictures")) continue;
        for (const json& p : e["pictures"]) {
            std::map<std::string, int> kinds;
            // Outlines are counted by kind so that the caption stays short: three faces read as
            // "face x3".
            for (const json& o : p["outlines"]) ++kinds[o["what"].get<std::string>()];
            std::string legend;
            for (const auto& k : kinds) legend += (legend.empty() ? "" : ", ") + k.first + (k.second > 1 ? " x" + std::to_string(k.second) : "");
            std::string cap = "request " + e["request"].dump() + ", " + p["buffer"].get<std::string>() + " " +
                              p["size"][0].dump() + "x" + p["size"][1].dump() +
                              (legend.empty() ? "" : "; outlines: " + legend);
            // The caption serves as both alt text and visible text, so it is escaped in both
            // places.
            h += "<figure class=\"pic\"><img src=\"" + p["file"].get<std::string>() +
                 "\" width=\"300\" alt=\"" + esc(cap) + "\"><figcaption>" + esc(cap) + "</figcaption></figure>\n";
        }
    }
    // With no pictures the heading and the colour legend are left out as well.
    if (h.empty()) return "";
    return "<h3>Pictures</h3>\n<p>Faces green, crop regions yellow, AF blue, AE magenta, a camera's zoom crop orange "
           "(first request, first with faces, the one whose block moved most, last).</p>\n<div>" + h + "</div>\n";
}

// When the ledger does not balance, up to 10 of its problems are named.
std::string verdictText(const json& v) {
    if (v["balanced"].get<bool>())
        return "ledger: every handle released, every request completed once (" + v["requests"].dump() + " requests)";
    return "ledger: " + joined(v["problems"], 10);
}

}  // namespace

std::vector<ReportSection> inspectorSections(const SimContext& ctx, const std::vector<json>& traces) {
    // Holds pointers into traces, which must stay unchanged while the sections are built. If two
    // traces name the same provider, the later one is used.
    std::map<std::string, const json*> byName;
    for (const json& t : traces) byName[t["provider"].get<std::string>()] = &t;
    std::vector<std::string> order;
    // Registered providers that have a trace come first, in registration order, each name once.
    // The loop after this appends traced providers that are not registered, so none is lost.
    for (const auto& p : registeredProviders())
        if (byName.count(p.name) && std::find(order.begin(), order.end(), p.name) == order.end())
            order.push_back(p.name);
    for (const json& t : traces)
        if (std::find(order.begin(), order.end(), t["provider"].get<std::string>()) == order.end())
            order.push_back(t["provider"]);

    std::vector<ReportSection> out;
    std::vector<std::vector<std::string>> rows;
    std::string summary =
        "<p>Every provider the run drove, from its trace (trace/&lt;provider&gt;.json). Own time is a call's time "
        "minus the algorithm stand-in's; the frame budget is " + us(kFrameBudgetNs) + " us.</p>\n"
        "<table><tr><th>provider</th><th>kind</th><th>negotiations</th><th>declines</th><th>process calls</th>"
        "<th>failures</th><th>completions</th><th>own time per call, median / max (us)</th><th>of the budget</th>"
        "<th>ledger</th></tr>\n";
    for (const std::string& name : order) {
        const json& t = *byName[name];
        const json& calls = t["summary"]["calls"];
        // An operation that was never called has no entry in calls and is shown as 0.
        auto count = [&](const char* op) { return calls.contains(op) ? calls[op].dump() : std::string("0"); };
        std::vector<double> own = ownTimes(t);
        // max_element returns the end of an empty list, which must not be dereferenced, so a
        // provider without timed calls gets 0.
        double mx = own.empty() ? 0 : *std::max_element(own.begin(), own.end());
        char ratio[32];
        // The slowest call as a share of the budget, so a call that takes half of it reads
        // 50.0000%.
        std::snprintf(ratio, sizeof(ratio), "%.4f%%", 100.0 * mx / kFrameBudgetNs);
        summary += "<tr><td><a href=\"#" + anchor(name) + "\">" + esc(name) + "</a></td><td>" +
                   esc(t["kind"].get<std::string>()) + "</td><td>" + count("negotiate") + "</td><td>" +
                   t["summary"]["declines"].dump() + "</td><td>" + count("process") + "</td><td>" +
                   t["summary"]["failures"].dump() + "</td><td>" + count("completed") + "</td><td>" +
                   us(median(own)) + " / " + us(mx) + "</td><td>" + ratio + "</td><td>" +
                   (t["verdict"]["balanced"].get<bool>() ? "balanced" : "PROBLEMS") + "</td></tr>\n";

        std::string h = "<p>Kind " + esc(t["kind"].get<std::string>()) + ". " + esc(verdictText(t["verdict"])) +
                        ". Trace: <a href=\"" + traceFileName(name) + "\">" + traceFileName(name) + "</a>.</p>\n";
        // The relative path goes into the HTML, and ctx.outPath() turns it into the place where
        // the file is written.
        std::string plot = "trace/" + anchor(name) + "_time.png", err;
        // The figure is added only once the plot is saved; without times or after a failed save
        // the section goes on without it.
        if (!own.empty() && plotTimes(ctx.outPath(plot), own, &err))
            h += "<figure><img src=\"" + plot + "\" width=\"360\" height=\"160\" alt=\"own time per call\">"
                 "<figcaption>own time per process call (us, " + std::to_string(own.size()) +
                 " calls); median " + us(median(own)) + " us, max " + us(mx) + " us = " + ratio +
                 " of the " + us(kFrameBudgetNs) + " us frame budget (red line when in range)</figcaption></figure>\n";
        h += pictures(t);
        h += "<h3>Negotiation</h3>\n" + selectionRows(t);
        h += "<h3>Requests</h3>\n<p>Open a request for the block fields the algorithm saw (&#9679; changed since the "
             "previous request), the result tags written back and the metadata the provider could read.</p>\n" +
             requestDetails(t);
        // The id must come from the same anchor() call as the link in the summary row, or the link
        // leads nowhere.
        out.push_back({"Provider " + name, h, anchor(name)});
    }
    summary += "</table>\n";
    // The table is complete only after the loop, so its section is put in front at the end.
    out.insert(out.begin(), ReportSection{"Run summary", summary, "summary"});
    return out;
}

}  // namespace trace
}  // namespace camsim
