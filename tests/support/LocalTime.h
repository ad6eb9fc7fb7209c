#pragma once
// The app's local-time control (KELO_CONTROL_LOCALTIME) as the camera
// application sends it: one int32 item per character of the text.
#include <NSCam/IMetadata.h>
#include <NSCam/metadata/Tags.h>

namespace support {

inline NSCam::IMetadata localTime(const char* text) {
    NSCam::IMetadata m;
    NSCam::IMetadata::IEntry e(KELO_CONTROL_LOCALTIME);
    for (const char* p = text; *p; ++p) e.push_back<MINT32>(*p);
    m.update(e.tag(), e);
    return m;
}

}  // namespace support
