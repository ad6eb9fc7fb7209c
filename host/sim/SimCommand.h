#pragma once
// camsim's commands. Each command file registers itself with
// CAMSIM_COMMAND; `camsim demo` runs every command marked for the demo, in
// registration order, and collects their report sections into index.html.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace camsim {

struct ReportSection {
    std::string title;
    std::string html;  // body of the section
    std::string id;    // anchor of its heading, when linked to
};

struct SimContext {
    std::string outDir = "out";
    std::vector<ReportSection> report;
    // Adds a file under outDir and returns its full path (folders created).
    std::string outPath(const std::string& relative) const;
    // Creates outDir and proves a file can be written in it; false with the
    // reason in `err` otherwise, so that a command is refused before it runs.
    bool prepareOutDir(std::string* err) const;
    void addSection(const std::string& title, const std::string& html) { report.push_back({title, html, ""}); }
};

struct SimCommand {
    const char* name;
    const char* help;
    int demoOrder;  // < 0: not part of the demo; else the demo runs it in this order
    // Declares the command's own options on its subcommand.
    std::function<void(CLI::App&)> setup;
    // Runs with the options parsed; returns the exit status.
    std::function<int(SimContext&)> run;
    bool writesOutput = true;  // false: the output folder is left alone
};

std::vector<SimCommand>& commands();

struct CommandRegistrar {
    explicit CommandRegistrar(SimCommand c) { commands().push_back(std::move(c)); }
};

#define CAMSIM_CONCAT2_(a, b) a##b
#define CAMSIM_CONCAT_(a, b) CAMSIM_CONCAT2_(a, b)
#define CAMSIM_COMMAND(...) \
    static ::camsim::CommandRegistrar CAMSIM_CONCAT_(kCommand_, __LINE__)(::camsim::SimCommand{__VA_ARGS__})

// Escapes text for the report.
std::string htmlEscape(const std::string& s);
// A <table> from a header row and rows.
std::string htmlTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows);
bool writeTextFile(const std::string& path, const std::string& text);

}  // namespace camsim
