// The device's dump folder, moved by the host: paths under
// "/data/vendor/camera_dump/" are mapped below a root a test or the simulator
// chooses (camhal_testing/DumpRoot.h). The product keeps the device's paths;
// the host maps them where they reach the file system: mkdir (interposed
// here, ahead of the C library) and the image buffers' saveToFile.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>
#include <mutex>
#include <string>

#include "../testing/include/camhal_testing/DumpRoot.h"

namespace camhal {
namespace {

constexpr const char kDeviceRoot[] = "/data/vendor/camera_dump/";

struct RootState {
    std::mutex lock;
    std::string root;  // empty: paths are used as given
};

RootState& rootState() {
    static RootState* s = new RootState;
    return *s;
}

}  // namespace

void setDumpRoot(const std::string& root) {
    std::lock_guard<std::mutex> g(rootState().lock);
    rootState().root = root;
    if (!rootState().root.empty() && rootState().root.back() != '/') rootState().root += '/';
}

std::string dumpRoot() {
    std::lock_guard<std::mutex> g(rootState().lock);
    return rootState().root;
}

std::string mapDumpPath(const char* path) {
    if (!path) return std::string();
    const size_t n = sizeof(kDeviceRoot) - 1;
    std::lock_guard<std::mutex> g(rootState().lock);
    const std::string& root = rootState().root;
    if (root.empty()) return path;
    if (std::strncmp(path, kDeviceRoot, n) == 0) return root + (path + n);
    if (std::strcmp(path, "/data/vendor/camera_dump") == 0) return root;
    return path;
}

}  // namespace camhal

extern "C" int mkdir(const char* path, mode_t mode) {
    typedef int (*MkdirFn)(const char*, mode_t);
    static MkdirFn real = reinterpret_cast<MkdirFn>(dlsym(RTLD_NEXT, "mkdir"));
    if (!real) return -1;
    const std::string mapped = camhal::mapDumpPath(path);
    return real(mapped.c_str(), mode);
}
