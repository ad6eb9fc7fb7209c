// System properties held in the process, as the host has no property service.
#include <cutils/properties.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "../testing/include/camhal_testing/Host.h"

namespace {
std::mutex gLock;
// The map is a function-local static so that a property set while another file's statics are being
// built still finds it constructed.
std::map<std::string, std::string>& props() {
    static std::map<std::string, std::string> m;
    return m;
}

// The platform's property calls are C and never throw; neither does the host's
// stand-in (an allocation failure reads as an unset property).
bool lookup(const char* key, std::string* out) noexcept {
    if (!key) return false;
    try {
        std::lock_guard<std::mutex> g(gLock);
        auto it = props().find(key);
        if (it == props().end() || it->second.empty()) return false;
        *out = it->second;
        return true;
    } catch (...) {
        return false;
    }
}

// Succeeds only when nothing follows the number and it lies within lo..hi; otherwise out is left
// alone. Base 0 follows the prefix, so "0x10" gives 16 and "010" gives 8, while "12ab" fails
// because end stops at the 'a'.
bool parseInt(const std::string& s, int64_t lo, int64_t hi, int64_t* out) {
    // strtoll sets errno on overflow but never resets it, so an old error would refuse a good
    // number. With the full int64 bounds this is the one check that catches overflow, as the
    // clamped result passes the range test.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (errno != 0 || end == s.c_str() || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}
}  // namespace

namespace camhal {
void clearProperties() {
    std::lock_guard<std::mutex> g(gLock);
    props().clear();
}
}  // namespace camhal

extern "C" {

int property_set(const char* key, const char* value) {
    if (!key) return -1;
    try {
        std::lock_guard<std::mutex> g(gLock);
        // A null or empty value removes the key, which sends the getters back to their defaults.
        // Longer values are cut to leave room for the terminator that property_get adds.
        if (!value || !*value)
            props().erase(key);
        else
            props()[key] = std::string(value).substr(0, PROPERTY_VALUE_MAX - 1);
        return 0;
    } catch (...) {
        return -1;
    }
}

int property_get(const char* key, char* value, const char* default_value) {
    if (!value) return 0;
    std::string v;
    const char* src = default_value ? default_value : "";
    size_t len = std::strlen(src);
    if (lookup(key, &v)) {
        src = v.c_str();
        len = v.size();
    }
    // A long default is cut to the same limit as a stored value, so at most PROPERTY_VALUE_MAX
    // bytes are written, terminator included.
    size_t n = std::min(len, static_cast<size_t>(PROPERTY_VALUE_MAX - 1));
    std::memcpy(value, src, n);
    value[n] = '\0';
    return static_cast<int>(n);
}

int8_t property_get_bool(const char* key, int8_t default_value) {
    std::string v;
    if (!lookup(key, &v)) return default_value;
    // The match is exact and case-sensitive: "TRUE" or "2" gives default_value.
    if (v == "1" || v == "y" || v == "yes" || v == "true" || v == "on") return 1;
    if (v == "0" || v == "n" || v == "no" || v == "false" || v == "off") return 0;
    return default_value;
}

int32_t property_get_int32(const char* key, int32_t default_value) {
    std::string v;
    int64_t out;
    if (!lookup(key, &v) || !parseInt(v, INT32_MIN, INT32_MAX, &out)) return default_value;
    return static_cast<int32_t>(out);
}

int64_t property_get_int64(const char* key, int64_t default_value) {
    std::string v;
    int64_t out;
    if (!lookup(key, &v) || !parseInt(v, INT64_MIN, INT64_MAX, &out)) return default_value;
    return out;
}

}  // extern "C"

namespace camhal {
void setProperty(const std::string& key, const std::string& value) {
    property_set(key.c_str(), value.c_str());
}
}  // namespace camhal
