// camsim list: every provider the library registered, per kind, in order.
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>

#include <cinttypes>
#include <cstdio>
#include <typeinfo>
#include <cxxabi.h>
#include <memory>

#include "SimCommand.h"

namespace {

using namespace NSCam::NSPipelinePlugin;

// The class name the wrapper was built for, read from the wrapper's type.
std::string wrappedClassName(const void* provider, const std::type_info& ti) {
    (void)provider;
    int st = 0;
    std::unique_ptr<char, void (*)(void*)> dem(abi::__cxa_demangle(ti.name(), nullptr, nullptr, &st), std::free);
    std::string n = st == 0 && dem ? dem.get() : ti.name();
    // "NSCam::NSPipelinePlugin::Interceptor<Kind, Class>" -> "Class"
    size_t comma = n.find(", ");
    size_t end = n.rfind('>');
    if (comma != std::string::npos && end != std::string::npos && end > comma) n = n.substr(comma + 2, end - comma - 2);
    size_t ns = n.rfind("::");
    return ns == std::string::npos ? n : n.substr(ns + 2);
}

template <class Kind>
void listKind(const char* kind, std::vector<std::vector<std::string>>& rows) {
    const auto& providers = PluginRegistry<Kind>::getProviders();
    std::printf("%s: %zu provider(s)\n", kind, providers.size());
    for (auto creator : providers) {
        auto p = creator();
        if (!p) continue;
        const auto& prop = p->property();
        auto& ref = *p;
        std::string cls = wrappedClassName(p.get(), typeid(ref));
        char feat[32];
        std::snprintf(feat, sizeof(feat), "0x%" PRIx64, static_cast<uint64_t>(prop.mFeatures));
        std::printf("  %-28s %-32s %s\n", cls.c_str(), prop.mName ? prop.mName : "(null)", feat);
        rows.push_back({kind, cls, prop.mName ? prop.mName : "", feat});
    }
}

int runList(camsim::SimContext& ctx) {
    std::vector<std::vector<std::string>> rows;
    listKind<Join>("Join", rows);
    listKind<Yuv>("Yuv", rows);
    listKind<MultiFrame>("MultiFrame", rows);
    listKind<Raw>("Raw", rows);
    listKind<Bokeh>("Bokeh", rows);
    listKind<Depth>("Depth", rows);
    ctx.addSection("Registered providers", camsim::htmlTable({"kind", "class", "mName", "mFeatures"}, rows));
    return 0;
}

}  // namespace

CAMSIM_COMMAND("list", "list the registered providers per kind", 0, nullptr, runList);
