#pragma once
// Host controls of the multi-camera services: the generic containers, the MDP
// helper, dump naming, and dump naming.
#include <NSCam/MTypes.h>

#include <string>
#include <vector>

namespace camhal {

// ---- generic containers
void clearGenericContainers();

// ---- MDP helper (VSDOF::util::excuteDpIspStream)
struct MdpCall {
    NSCam::MSize src, dst;
    int srcFormat = 0, dstFormat = 0;
    int streamType = -1;
    int rotation = 0, flip = 0;
    bool result = false;
};
std::vector<MdpCall> mdpCalls();
// Forgets the calls and stops scripted failures.
void clearMdpCalls();
// The next `times` calls fail (every call when times < 0; 0 stops failing).
void scriptMdpFailure(int times);

}  // namespace camhal
