/*
 * Loads properties from a text file of key=value lines, skipping blank lines and # comments.
 * Nothing is set until the whole file has parsed, so a bad line leaves the properties as they
 * were.
 */
#include <camhal_testing/Host.h>

#include <fstream>
#include <utility>
#include <vector>

namespace camhal {

bool loadPropertiesFile(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::vector<std::pair<std::string, std::string>> kv;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        size_t b = line.find_first_not_of(" \t\r");
        if (b == std::string::npos || line[b] == '#') continue;
        // The first = splits the line: " a = b=c" gives the key "a" and the value " b=c", whose
        // leading space is kept.
        size_t eq = line.find('=');
        // eq == b means that the key is empty.
        if (eq == std::string::npos || eq == b) {
            if (error) *error = path + ":" + std::to_string(n) + ": expected key=value";
            return false;
        }
        std::string key = line.substr(b, eq - b);
        std::string value = line.substr(eq + 1);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        kv.emplace_back(key, value);
    }
    for (const auto& p : kv) setProperty(p.first, p.second);
    return true;
}

}  // namespace camhal
