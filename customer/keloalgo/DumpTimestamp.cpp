/*
 * Copies the app's local time items into bounded text and parses that text as a number.
 */
#include "keloalgo/DumpTimestamp.h"

#include <NSCam/metadata/Tags.h>

#include <algorithm>
#include <cstdlib>

namespace kelo {

DumpTimestamp readDumpTimestamp(const NSCam::IMetadata* app) {
    DumpTimestamp t;
    if (!app) return t;
    NSCam::IMetadata::IEntry e = app->entryFor(KELO_CONTROL_LOCALTIME);
    if (e.isEmpty()) return t;
    t.present = true;
    t.count = static_cast<int>(std::min<size_t>(e.count(), 0x7fffffff));
    // Stopping at 15 characters keeps the last zero byte, which strtoull needs as terminator.
    const size_t n = std::min<size_t>(e.count(), sizeof(t.text) - 1);
    if (e.type() != NSCam::TYPE_MINT32) return t;  // text empty, value 0
    for (size_t i = 0; i < n; ++i) t.text[i] = static_cast<char>(e.itemAt<MINT32>(i) & 0xff);
    // Parsing stops at the first unusable character: "12:30" gives 12.
    t.value = std::strtoull(t.text, nullptr, 0);
    return t;
}

}  // namespace kelo
