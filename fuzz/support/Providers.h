#pragma once
// A fresh provider of one registry name for every input. The factory is
// looked up once per process: finding a provider by name builds every
// provider registered before it, each with its own parameter block, and over
// millions of inputs that cost more than the run itself.
//
//   auto drv = kfuzz::driverOf<Yuv>("THIRD_PARTY_FB");   // null when none is registered
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <camhal_testing/ProviderDriver.h>

#include <cstring>
#include <map>
#include <string>

namespace kfuzz {

template <class Kind>
camhal::ProviderDriver<Kind> driverOf(const char* name) {
    typedef typename NSCam::NSPipelinePlugin::PluginRegistry<Kind>::ProviderCreator Creator;
    static std::map<std::string, Creator> found;
    auto it = found.find(name);
    if (it == found.end()) {
        Creator creator = nullptr;
        for (Creator c : NSCam::NSPipelinePlugin::PluginRegistry<Kind>::getProviders()) {
            auto p = c();
            if (p && p->property().mName && std::strcmp(p->property().mName, name) == 0) {
                creator = c;
                break;
            }
        }
        it = found.emplace(name, creator).first;
    }
    return camhal::ProviderDriver<Kind>(it->second ? it->second() : nullptr);
}

}  // namespace kfuzz
