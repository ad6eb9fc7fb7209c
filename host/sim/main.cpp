// camsim: loads the product library as the HAL does and drives it on a
// device, the built-in one or one from `--device FILE`. `camsim demo` runs
// every scenario into an output folder.
#include <NSCam/Utils/ULog.h>
#include <camhal_testing/Host.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Device.h"
#include "DeviceFile.h"
#include "ProductLibrary.h"
#include "RealScenes.h"
#include "SceneInput.h"
#include "SimCommand.h"
#include "trace/Report.h"
#include "trace/Trace.h"

namespace {

// Builds the whole page in memory as one string. Titles and ids are escaped here, but a section's
// html goes in as it stands, so whoever fills ReportSection::html has to escape its own text.
std::string reportPage(const std::vector<camsim::ReportSection>& sections) {
    std::string h =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>camsim report</title>\n"
        "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse;margin:1em 0}"
        "td,th{border:1px solid #999;padding:2px 6px;font-size:90%}img{max-width:45%;margin:4px}"
        "tr.chg td{background:#fff3c4;font-weight:bold}td.sel{font-family:monospace;font-size:75%}"
        "summary{cursor:pointer;font-family:monospace;font-size:85%}"
        "figure.pic{display:inline-block;vertical-align:top;width:310px;margin:4px}figure.pic img{max-width:100%}"
        "figure.pic figcaption{font-size:80%}</style>"
        "</head><body>\n<h1>camsim report</h1>\n";
    for (const auto& s : sections) {
        std::string id = s.id.empty() ? "" : " id=\"" + camsim::htmlEscape(s.id) + "\"";
        h += "<h2" + id + ">" + camsim::htmlEscape(s.title) + "</h2>\n" + s.html + "\n";
    }
    return h + "</body></html>\n";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"camsim: host simulator of the camera HAL customer library"};
    // Exactly one subcommand per run: CLI11 refuses none or two. The code after parsing relies on
    // this when it picks what to run.
    app.require_subcommand(1);
    // Options of camsim itself (--out, --prop, ...) are also taken after the
    // subcommand's name; subcommands inherit this from here.
    app.fallthrough();

    camsim::SimContext ctx;
    std::vector<std::string> props;
    std::string propsFile;
    int logLevel = 2;
    std::string deviceFile;
    app.add_option("--out", ctx.outDir, "output folder")->capture_default_str();
    app.add_option("--prop", props, "set a system property, key=value (repeatable)");
    app.add_option("--props", propsFile, "file of key=value lines to set as properties");
    app.add_option("--device", deviceFile, "JSON file of the device to run on (default: the built-in one)");
    app.add_option("--log", logLevel, "HAL log detail level (5 debug, 3 info, 2 warning)")->capture_default_str();

    // Sorted in place through the reference, before the loop below takes addresses of the
    // elements. Sorting or growing the vector after that would leave the pointers in subs on the
    // wrong command or on freed memory.
    std::vector<camsim::SimCommand>& cmds = camsim::commands();
    std::sort(cmds.begin(), cmds.end(), [](const camsim::SimCommand& a, const camsim::SimCommand& b) {
        return std::string(a.name) < std::string(b.name);
    });
    std::vector<std::pair<CLI::App*, const camsim::SimCommand*>> subs;
    for (const auto& c : cmds) {
        CLI::App* sub = app.add_subcommand(c.name, c.help);
        if (c.setup) c.setup(*sub);
        subs.emplace_back(sub, &c);
    }
    // demo is not an entry of cmds, so it never shows up in subs and is tested through its own
    // pointer from here on.
    CLI::App* demo = app.add_subcommand("demo", "run every scenario of the library into the output folder");
    std::string photos;
    demo->add_option("--photos", photos, "also run the face paths and the portrait on the photographs of this folder");

    // On a parse error or --help this macro returns from main with CLI11's exit code, so nothing
    // below runs.
    CLI11_PARSE(app, argc, argv);

    // Everything the run is on is checked before anything of it runs.
    if (!deviceFile.empty()) {
        // Status 2 marks input that cannot be used (device, scene, output folder, properties);
        // status 1 marks a product load or a write of results that failed. A command's own status
        // is passed on as it is.
        camsim::Device d;
        std::string why;
        if (!camsim::loadDeviceFile(deviceFile, &d, &why)) {
            std::fprintf(stderr, "camsim: %s\n", why.c_str());
            return 2;
        }
        camsim::useDevice(d);
    }
    // A photograph is decoded and its faces found once, before anything runs.
    {
        std::string sceneErr;
        if (!camsim::loadSceneOptions(&sceneErr)) {
            std::fprintf(stderr, "camsim: %s\n", sceneErr.c_str());
            return 2;
        }
    }
    // The output folder is prepared only for demo or for a command that declares writesOutput.
    bool writes = demo->parsed();
    for (const auto& s : subs)
        if (s.first->parsed() && s.second->writesOutput) writes = true;
    if (writes) {
        std::string why;
        if (!ctx.prepareOutDir(&why)) {
            std::fprintf(stderr, "camsim: %s\n", why.c_str());
            return 2;
        }
    }

    NSCam::Utils::ULog::sDetailsLevel = logLevel;
    for (const auto& kv : props) {
        // Splits at the first '=', so "a=b=c" sets key "a" to "b=c" and "a=" sets an empty value,
        // while "=x" and a text without '=' end the run. Both property sources are applied before
        // loadProduct, so they are in place when the library loads.
        size_t eq = kv.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::fprintf(stderr, "camsim: --prop expects key=value, got '%s'\n", kv.c_str());
            return 2;
        }
        camhal::setProperty(kv.substr(0, eq), kv.substr(eq + 1));
    }
    if (!propsFile.empty()) {
        std::string err;
        if (!camhal::loadPropertiesFile(propsFile, &err)) {
            std::fprintf(stderr, "camsim: %s\n", err.c_str());
            return 2;
        }
    }
    std::string err;
    if (!camsim::loadProduct(&err)) {
        std::fprintf(stderr, "camsim: %s\n", err.c_str());
        return 1;
    }

    // Every provider call of the run goes into the trace files.
    camsim::trace::install(ctx.outDir);
    int status = 0;
    if (demo->parsed()) {
        ctx.addSection("Device", camsim::deviceHtml(camsim::device()));
        // A negative demoOrder keeps a command out of the demo. The sort is stable, so commands
        // with the same demoOrder stay in the name order made above.
        std::vector<const camsim::SimCommand*> order;
        for (const auto& c : cmds)
            if (c.demoOrder >= 0) order.push_back(&c);
        std::stable_sort(order.begin(), order.end(),
                         [](const camsim::SimCommand* a, const camsim::SimCommand* b) { return a->demoOrder < b->demoOrder; });
        for (const camsim::SimCommand* c : order) {
            std::printf("camsim demo: %s\n", c->name);
            int rc = c->run(ctx);
            // A failing scenario does not stop the ones after it, and the last non-zero status
            // wins: results 3, 0, 1 leave status 1.
            if (rc != 0) {
                std::fprintf(stderr, "camsim demo: %s failed with status %d\n", c->name, rc);
                status = rc;
            }
        }
        if (!photos.empty()) {
            int rc = camsim::runRealScenes(ctx, photos);
            if (rc != 0) status = rc;
        }
    } else {
        // At most one entry was parsed, so status is set at most once. The scene faces are written
        // even when that command failed.
        for (const auto& s : subs)
            if (s.first->parsed()) status = s.second->run(ctx);
        // What the providers made of a photograph's faces, for the checks.
        if (!camsim::writeSceneFaces(ctx, &err)) {
            std::fprintf(stderr, "camsim: %s\n", err.c_str());
            return 1;
        }
    }
    const std::vector<nlohmann::json> traces = camsim::trace::providerTraces();
    if (!traces.empty()) {
        std::vector<std::string> files;
        if (!camsim::trace::writeTraces(ctx.outDir, &files, &err)) {
            std::fprintf(stderr, "camsim: %s\n", err.c_str());
            return 1;
        }
        std::printf("camsim: %zu provider trace(s) written under %s/trace\n", files.size(), ctx.outDir.c_str());
    }
    if (demo->parsed() && !ctx.report.empty()) {
        // The inspector's sections are put ahead of those the scenarios added. It works from the
        // traces fetched above, so provider calls made after that fetch would be missing from the
        // page.
        std::vector<camsim::ReportSection> page = camsim::trace::inspectorSections(ctx, traces);
        page.insert(page.end(), ctx.report.begin(), ctx.report.end());
        std::string index = ctx.outPath("index.html");
        if (!camsim::writeTextFile(index, reportPage(page))) {
            std::fprintf(stderr, "camsim: cannot write %s\n", index.c_str());
            return 1;
        }
        std::printf("camsim: report written to %s\n", index.c_str());
    }
    // Returned only after the traces and the report are out, so a failed scenario still leaves its
    // output to look at.
    return status;
}
