/*
 * Keeps one list of provider creators per plugin type, in order of registration and with
 * duplicates kept, behind a single lock that all the types share.
 */
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>

#include <mutex>

namespace NSCam {
namespace NSPipelinePlugin {
namespace {
std::mutex gRegistryLock;

template <class T>
std::vector<typename PluginRegistry<T>::ProviderCreator>& storage() {
    static std::vector<typename PluginRegistry<T>::ProviderCreator> v;
    return v;
}
}  // namespace

template <class T>
void PluginRegistry<T>::addProvider(ProviderCreator creator) {
    std::lock_guard<std::mutex> g(gRegistryLock);
    storage<T>().push_back(creator);
}

template <class T>
const std::vector<typename PluginRegistry<T>::ProviderCreator>& PluginRegistry<T>::getProviders() {
    std::lock_guard<std::mutex> g(gRegistryLock);
    return storage<T>();
}

template <class T>
void PluginRegistry<T>::clearProviders() {
    std::lock_guard<std::mutex> g(gRegistryLock);
    storage<T>().clear();
}

// The member templates are defined in this .cpp, so other files can link only against the types
// instantiated here; a further plugin type needs its own line.
template class PluginRegistry<Join>;
template class PluginRegistry<Yuv>;
template class PluginRegistry<Raw>;
template class PluginRegistry<MultiFrame>;
template class PluginRegistry<Bokeh>;
template class PluginRegistry<Depth>;

}  // namespace NSPipelinePlugin
}  // namespace NSCam
