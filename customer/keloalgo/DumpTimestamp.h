#pragma once
// The dump timestamp every capture provider takes from the app's local time
// control (KELO_CONTROL_LOCALTIME, one character per item).
//
// readDumpTimestamp(app): when the entry is present, its first at most 15
// items, each item's low byte as one character, go into a zeroed 16-byte text
// (always terminated) parsed as an unsigned 64-bit number in base 0 (decimal,
// 0x-hex or 0-octal, as strtoull does); `count` is the entry's item count.
// Absent entry or null container: present false, text empty, value 0; an
// entry of other than int32 items is present with an empty text and value 0.
#include <NSCam/IMetadata.h>

namespace kelo {

struct DumpTimestamp {
    bool present = false;
    char text[16] = {};
    int count = 0;
    MUINT64 value = 0;
};

DumpTimestamp readDumpTimestamp(const NSCam::IMetadata* app);

}  // namespace kelo
