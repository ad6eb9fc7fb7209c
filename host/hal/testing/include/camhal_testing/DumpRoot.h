#pragma once
// Where the device's dump folder "/data/vendor/camera_dump/" lands on the
// host. With a root set, a path below the device folder is mapped below the
// root for mkdir and for the host image buffers' saveToFile; other paths, and
// every path while no root is set, are used as given.
#include <string>

namespace camhal {

// An empty root turns the mapping off.
void setDumpRoot(const std::string& root);
std::string dumpRoot();
// The host path of a device path.
std::string mapDumpPath(const char* path);

}  // namespace camhal
