/*
 * Holds the command registry and the helpers commands use to write their results: output paths, a
 * check of the output folder, HTML building and text files. Registrars fill the registry during
 * static initialisation. A path from outPath has its folders made, which writeTextFile relies on
 * because it creates none itself.
 */
#include "SimCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace camsim {

// Built on first call, so a registrar in any source file finds it ready whatever the order of
// static initialisation.
std::vector<SimCommand>& commands() {
    static std::vector<SimCommand> c;
    return c;
}

// Makes each prefix in turn: "out/zoom" makes "out", then "out/zoom". Starting at 1 skips the root
// of an absolute path. Results of mkdir are ignored because existing folders fail too; callers
// notice a real failure later.
static void makeDirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
    }
}

std::string SimContext::outPath(const std::string& relative) const {
    std::string full = outDir + "/" + relative;
    size_t slash = full.rfind('/');
    if (slash != std::string::npos) makeDirs(full.substr(0, slash));
    return full;
}

bool SimContext::prepareOutDir(std::string* err) const {
    const std::string dir = outDir.empty() ? "." : outDir;
    makeDirs(dir);
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        *err = "output folder " + dir + " is a file, not a folder";
        return false;
    }
    // Made again for mkdir's reason (its parent is a file, no permission, ...).
    if (stat(dir.c_str(), &st) != 0 && mkdir(dir.c_str(), 0755) != 0) {
        *err = "output folder " + dir + " cannot be created (" + std::strerror(errno) + ")";
        return false;
    }
    // Permission bits do not stop root: only a real write tells.
    const std::string probe = dir + "/.camsim-write-check-" + std::to_string(getpid());
    std::FILE* f = std::fopen(probe.c_str(), "w");
    // Saved at once, since the later calls may change errno. A failure after opening has no saved
    // reason and is reported as EIO.
    const int why = f ? 0 : errno;
    bool ok = f && std::fputc('x', f) != EOF;
    // The byte may sit in the stdio buffer until fclose, so a full disk can show up only in its
    // result.
    if (f) ok = std::fclose(f) == 0 && ok;
    std::remove(probe.c_str());
    if (!ok) {
        *err = "output folder " + dir + " cannot be written (" + std::strerror(why ? why : EIO) + ")";
        return false;
    }
    return true;
}

// Works on plain text once: escaping "&lt;" again gives "&amp;lt;".
std::string htmlEscape(const std::string& s) {
    std::string o;
    for (char c : s) {
        switch (c) {
            case '<': o += "&lt;"; break;
            case '>': o += "&gt;"; break;
            case '&': o += "&amp;"; break;
            case '"': o += "&quot;"; break;
            default: o += c;
        }
    }
    return o;
}

// Every cell is escaped, so markup passed in shows as text.
std::string htmlTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
    std::string h = "<table><tr>";
    for (const auto& c : header) h += "<th>" + htmlEscape(c) + "</th>";
    h += "</tr>\n";
    for (const auto& r : rows) {
        h += "<tr>";
        for (const auto& c : r) h += "<td>" + htmlEscape(c) + "</td>";
        h += "</tr>\n";
    }
    return h + "</table>\n";
}

bool writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream f(path);
    f << text;
    return static_cast<bool>(f);
}

}  // namespace camsim
