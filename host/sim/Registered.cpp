/*
 * Lists the registered providers by instantiating each one and reading its property. The class
 * name comes from the run-time type of the wrapper, whose last template argument is the wrapped
 * class. The order of the calls per kind fixes the order of the result.
 */
#include "Registered.h"

#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace camsim {
namespace {

using namespace NSCam::NSPipelinePlugin;

// The class name the wrapper was built for, read from the wrapper's type.
std::string wrappedClassName(const std::type_info& ti) {
    int st = 0;
    // The demangler returns memory from malloc, so the pointer frees it with std::free. When
    // demangling fails, the mangled name is used.
    std::unique_ptr<char, void (*)(void*)> dem(abi::__cxa_demangle(ti.name(), nullptr, nullptr, &st), std::free);
    std::string n = st == 0 && dem ? dem.get() : ti.name();
    // "NSCam::NSPipelinePlugin::Interceptor<Kind, Class>" -> "Class"
    size_t comma = n.find(", ");
    size_t end = n.rfind('>');
    // Cuts from the first comma to the last bracket: "Interceptor<Yuv, a::B>" leaves "a::B", and
    // the namespace cut below leaves "B".
    if (comma != std::string::npos && end != std::string::npos && end > comma) n = n.substr(comma + 2, end - comma - 2);
    size_t ns = n.rfind("::");
    return ns == std::string::npos ? n : n.substr(ns + 2);
}

template <class Kind>
void listKind(const char* kind, std::vector<RegisteredProvider>& out) {
    for (auto creator : PluginRegistry<Kind>::getProviders()) {
        auto p = creator();
        if (!p) continue;
        const auto& prop = p->property();
        auto& ref = *p;
        // A null mName must be replaced, as a std::string cannot be built from null.
        out.push_back({kind, wrappedClassName(typeid(ref)), prop.mName ? prop.mName : "",
                       static_cast<uint64_t>(prop.mFeatures)});
    }
}

}  // namespace

std::vector<RegisteredProvider> registeredProviders() {
    std::vector<RegisteredProvider> out;
    listKind<Join>("Join", out);
    listKind<Yuv>("Yuv", out);
    listKind<MultiFrame>("MultiFrame", out);
    listKind<Raw>("Raw", out);
    listKind<Bokeh>("Bokeh", out);
    listKind<Depth>("Depth", out);
    return out;
}

}  // namespace camsim
