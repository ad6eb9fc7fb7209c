#pragma once
// What the two dual-camera capture providers (depth and bokeh) share: the
// switches read from their properties, the bytes of their property records,
// the mode controls of a negotiation, the request a process() call is running
// on this thread, and the record lists of a unit. Each provider logs with its
// own texts.
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>

#include "kelo3rd/keloalgointerfacefuncs.h"

namespace kelo {

// Read once when a provider is built, from "vendor.debug.camera.tp.<unit>."
// followed by "enable" (int, -1; 0 switches the provider off), "currentfd"
// (bool, 1), "thumbnail" (bool, 0) and "initphase" (int, 0, kept as a byte).
struct DualShotSwitches {
    MINT8 enable = -1;
    MINT32 needCurrentFD = 1;
    MINT32 supportThumbnail = 0;
    MUINT8 initPhase = 0;
    static DualShotSwitches read(const char* unit);
};

// Bytes 16 to 19 of either record (the Depth property is the Bokeh one):
// 16 no thumbnail (neither provider writes one, whatever the property), 17 0,
// 18 1 with an init phase, 19 2 for the current FD, else 1. Bytes 20 and on
// are the caller's.
void fillDualShotProperty(NSCam::NSPipelinePlugin::Bokeh::Property& p, const DualShotSwitches& s);

// currentmode and engineer mode of the negotiated request's controls; 0
// without controls or entries.
void readModeControls(const NSCam::NSPipelinePlugin::MetadataSelection& app, MINT32& currentmode,
                      MINT32& engineerMode);

// The call a process() is running on this thread, for its node stages (they
// run synchronously inside it): made in process() with what it acquired,
// found again by the request the stages get. `Call` has a `request` member.
template <class Call>
class CallScope {
public:
    explicit CallScope(Call* call) { slot() = call; }
    ~CallScope() { slot() = nullptr; }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    // Null when no call of `request` runs on this thread.
    static Call* find(const void* request) {
        Call* c = slot();
        return c && c->request == request ? c : nullptr;
    }

private:
    static Call*& slot() {
        static thread_local Call* current = nullptr;
        return current;
    }
};

// A unit's image record lists: used only inside the node stages, which run
// under g_shot_process_Lock, and emptied before and after each frame.
struct ShotRecordLists {
    VImageInfo2List in, out;
    void clear() {
        in.clear();
        out.clear();
    }
};

}  // namespace kelo
