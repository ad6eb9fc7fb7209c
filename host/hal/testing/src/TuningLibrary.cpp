// The tuning library's host controls and the loader hook behind them.
//
// The hook is this library's definition of dlopen: the process's calls of
// dlopen find it before the C library's (and after a sanitizer's, which
// forwards to it). Every load passes through unchanged unless a presence
// scope says otherwise for the tuning library's bare name; then the real
// loader is asked for a variant (or for a file that does not exist), so the
// caller sees the loader's own result and error text.
#include <camhal_testing/TuningLibrary.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace camhal {
namespace {

using DlopenFn = void* (*)(const char*, int);
using DlcloseFn = int (*)(void*);

std::atomic<int> gPresence{static_cast<int>(TuningPresence::Present)};
std::atomic<long> gLoads{0};
std::atomic<int> gLastMode{-1};
std::atomic<long> gCloses{0};
// Handles the tuning name's loads returned (the loader hands one handle per
// library, so a few entries at most).
std::mutex gHandlesLock;
std::vector<void*> gHandles;

void noteTuningHandle(void* h) {
    if (!h) return;
    std::lock_guard<std::mutex> g(gHandlesLock);
    for (void* k : gHandles)
        if (k == h) return;
    gHandles.push_back(h);
}

bool isTuningHandle(void* h) {
    std::lock_guard<std::mutex> g(gHandlesLock);
    for (void* k : gHandles)
        if (k == h) return true;
    return false;
}

DlcloseFn realDlclose() {
    static DlcloseFn fn = reinterpret_cast<DlcloseFn>(dlsym(RTLD_NEXT, "dlclose"));
    return fn;
}

DlopenFn realDlopen() {
    static DlopenFn fn = reinterpret_cast<DlopenFn>(dlsym(RTLD_NEXT, "dlopen"));
    return fn;
}

// The folder this library was loaded from: the build's library folder.
std::string libraryFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&libraryFolder), &info) || !info.dli_fname) return ".";
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

const std::string& variantPath() {
    static const std::string p = libraryFolder() + "/tuning-variants/nofunc/" + kTuningLibraryName;
    return p;
}

const std::string& absentPath() {
    static const std::string p = libraryFolder() + "/tuning-variants/absent/" + kTuningLibraryName;
    return p;
}

// The stand-in as the controls reach it; loaded once, never closed.
void* standin() {
    static void* h = [] {
        DlopenFn open = realDlopen();
        void* p = open ? open(kTuningLibraryName, RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (!p) std::fprintf(stderr, "tuning controls: cannot load %s: %s\n", kTuningLibraryName, dlerror());
        return p;
    }();
    return h;
}

template <class Fn>
Fn entry(const char* name) {
    void* h = standin();
    void* sym = h ? dlsym(h, name) : nullptr;
    if (h && !sym) std::fprintf(stderr, "tuning controls: %s has no %s\n", kTuningLibraryName, name);
    return reinterpret_cast<Fn>(sym);
}

}  // namespace

TuningPresenceScope::TuningPresenceScope(TuningPresence p)
    : mSaved(static_cast<TuningPresence>(gPresence.exchange(static_cast<int>(p)))) {}

TuningPresenceScope::~TuningPresenceScope() { gPresence.store(static_cast<int>(mSaved)); }

TuningPresence tuningPresence() { return static_cast<TuningPresence>(gPresence.load()); }

bool scriptTuningCount(int32_t count, int times) {
    auto fn = entry<void (*)(int32_t, int32_t)>("kelo_tuning_script");
    if (!fn) return false;
    fn(count, times);
    return true;
}

bool resetTuning() {
    auto fn = entry<void (*)()>("kelo_tuning_reset");
    if (!fn) return false;
    fn();
    return true;
}

std::vector<KeloTuningCall> tuningCalls() {
    std::vector<KeloTuningCall> out;
    auto count = entry<size_t (*)()>("kelo_tuning_call_count");
    auto at = entry<int (*)(size_t, KeloTuningCall*)>("kelo_tuning_call_at");
    if (!count || !at) return out;
    const size_t n = count();
    for (size_t i = 0; i < n; ++i) {
        KeloTuningCall c{};
        if (at(i, &c)) out.push_back(c);
    }
    return out;
}

long tuningLoads() { return gLoads.load(); }
int tuningLastLoadMode() { return gLastMode.load(); }
long tuningCloses() { return gCloses.load(); }

}  // namespace camhal

extern "C" void* dlopen(const char* file, int mode) {
    using camhal::TuningPresence;
    camhal::DlopenFn open = camhal::realDlopen();
    if (!open) return nullptr;
    if (file && std::strcmp(file, camhal::kTuningLibraryName) == 0) {
        ++camhal::gLoads;
        camhal::gLastMode = mode;
        void* h = nullptr;
        switch (camhal::tuningPresence()) {
            case TuningPresence::Present:
                h = open(file, mode);
                break;
            case TuningPresence::WithoutFunction:
                h = open(camhal::variantPath().c_str(), mode);
                break;
            case TuningPresence::Absent:
                h = open(camhal::absentPath().c_str(), mode);
                break;
        }
        camhal::noteTuningHandle(h);
        return h;
    }
    return open(file, mode);
}

// Counts the closes of the tuning library's handles; every close goes on to
// the real loader unchanged.
extern "C" int dlclose(void* handle) {
    camhal::DlcloseFn close = camhal::realDlclose();
    if (camhal::isTuningHandle(handle)) ++camhal::gCloses;
    return close ? close(handle) : -1;
}
