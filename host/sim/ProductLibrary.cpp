/*
 * Loads one shared library for the whole process and resolves symbols from it by name. The handle
 * is set by the first successful load and is not closed here; until then symbol lookups return
 * null.
 */
#include "ProductLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace camsim {
namespace {
void* gHandle = nullptr;

std::string selfDir() {
    char buf[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return ".";
    buf[n] = '\0';
    std::string p(buf);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}
}  // namespace

bool loadProduct(std::string* error) {
    if (gHandle) return true;
    const char* env = std::getenv("CAMSIM_CUSTOMER_LIB");
    // An empty variable counts as unset and selects the path relative to the executable.
    std::string path = env && *env ? env : selfDir() + "/../lib/libkelocam_customer.so";
    gHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!gHandle) {
        if (error) *error = std::string("cannot load ") + path + ": " + dlerror();
        return false;
    }
    return true;
}

bool productLoaded() { return gHandle != nullptr; }

void* productSymbol(const char* name) { return gHandle ? dlsym(gHandle, name) : nullptr; }

}  // namespace camsim
