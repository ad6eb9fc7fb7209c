// The shape the input-metadata rule keeps of a container (support/PluginGen.h):
// a provider that adds, drops, empties or resizes an entry of the HAL's input
// metadata breaks the rule; the shape is taken when the handle is made, so a
// later write to the container is seen.
#include <NSCam/metadata/Tags.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/PluginGen.h"

namespace {

using NSCam::IMetadata;

IMetadata twoEntries() {
    IMetadata m;
    IMetadata::IEntry mode(KELO_CONTROL_CURRENTMODE);
    mode.push_back(MINT32(3), NSCam::Type2Type<MINT32>());
    m.update(mode);
    IMetadata::IEntry orientation(ANDROID_JPEG_ORIENTATION);
    orientation.push_back(MINT32(90), NSCam::Type2Type<MINT32>());
    m.update(orientation);
    return m;
}

TEST(MetaShape, SeesEveryChangeOfTagsTypesAndCounts) {
    struct Case {
        const char* what;
        std::function<void(IMetadata&)> write;
        bool matches;
    };
    const Case cases[] = {
        {"nothing written", [](IMetadata&) {}, true},
        {"an item's value replaced",
         [](IMetadata& m) {
             IMetadata::IEntry e = m.entryFor(KELO_CONTROL_CURRENTMODE);
             e.replaceItemAt(0, MINT32(7), NSCam::Type2Type<MINT32>());
             m.update(e);
         },
         true},
        {"an entry added",
         [](IMetadata& m) {
             IMetadata::IEntry e(KELO_CONTROL_ZOOM_RATIO);
             e.push_back(MFLOAT(2), NSCam::Type2Type<MFLOAT>());
             m.update(e);
         },
         false},
        {"an entry removed", [](IMetadata& m) { m.remove(ANDROID_JPEG_ORIENTATION); }, false},
        {"an item appended",
         [](IMetadata& m) {
             IMetadata::IEntry e = m.entryFor(ANDROID_JPEG_ORIENTATION);
             e.push_back(MINT32(0), NSCam::Type2Type<MINT32>());
             m.update(e);
         },
         false},
        {"an entry emptied",
         [](IMetadata& m) {
             IMetadata::IEntry e = m.entryFor(KELO_CONTROL_CURRENTMODE);
             e.clear();
             m.update(KELO_CONTROL_CURRENTMODE, e);
         },
         false},
        {"everything cleared", [](IMetadata& m) { m.clear(); }, false},
    };
    for (const Case& c : cases) {
        IMetadata m = twoEntries();
        const kfuzz::MetaShape shape(m);
        c.write(m);
        EXPECT_EQ(shape.matches(m), c.matches) << c.what;
    }
}

}  // namespace
