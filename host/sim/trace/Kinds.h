#pragma once
// What the trace reads of each provider kind's records: the selection answers,
// and the request's metadata and buffer handles by their field names.
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

namespace camsim {
namespace trace {

namespace pp = NSCam::NSPipelinePlugin;
typedef std::vector<std::pair<const char*, pp::MetadataHandle*>> MetaList;
typedef std::vector<std::pair<const char*, pp::BufferHandle*>> BufferList;

template <class Kind>
struct KindInfo;

#define CAMSIM_KIND(K)                                          \
    template <>                                                 \
    struct KindInfo<pp::K> {                                    \
        static const char* name() { return #K; }                \
        static nlohmann::json selection(const pp::K::Selection& s); \
        static MetaList metas(const pp::K::Request& r);         \
        static BufferList buffers(const pp::K::Request& r);     \
        /* the sensor whose image a buffer field holds, -1 unknown */ \
        static int sensorOf(const pp::K::Request& r, const char* field); \
    };
CAMSIM_KIND(Join)
CAMSIM_KIND(Yuv)
CAMSIM_KIND(Raw)
CAMSIM_KIND(MultiFrame)
CAMSIM_KIND(Bokeh)
CAMSIM_KIND(Depth)
#undef CAMSIM_KIND

}  // namespace trace
}  // namespace camsim
