#pragma once
// Metadata from the fuzz stream. A profile lists the tags a container may hold
// (by default every tag the tag table puts in that container) with their
// ordinary item; per tag the stream chooses present (the ordinary case),
// absent, another item type, no items, many items or extreme items, and adds
// a few entries of arbitrary tags.
#include <NSCam/IMetadata.h>
#include <NSCam/metadata/TagTable.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/FuzzInput.h"

namespace kfuzz {

// The ordinary content of one tag's entry.
struct UsualEntry {
    int type = NSCam::TYPE_MINT32;
    std::vector<double> numbers;  // scalar items (rectangles and sizes: 4 or 2 numbers per item)
    std::string text;             // U8 texts: the text with its NUL
    bool isText = false;
};

// Profiles are copied into every frame shape of every input: a copy shares
// the rows, and the first change to a shared profile copies them (the row
// list, not the entries: under the sanitizers each allocation costs more
// than the entry it makes).
class MetaProfile {
public:
    MetaProfile() = default;
    // Every tag of the container, with a generic ordinary item per type
    // (built once per process).
    static MetaProfile of(NSCam::metadata::Container c);

    MetaProfile& set(MUINT32 tag, int type, std::vector<double> numbers);
    MetaProfile& i32(MUINT32 tag, std::vector<double> v) { return set(tag, NSCam::TYPE_MINT32, std::move(v)); }
    MetaProfile& rect(MUINT32 tag, int x, int y, int w, int h) {
        return set(tag, NSCam::TYPE_MRect, {double(x), double(y), double(w), double(h)});
    }
    MetaProfile& text(MUINT32 tag, const std::string& s);
    // The tag is absent in the ordinary case (present only when the stream says so).
    MetaProfile& rare(MUINT32 tag);
    MetaProfile& drop(MUINT32 tag);

    struct Row {
        MUINT32 tag;
        std::shared_ptr<const UsualEntry> usual;  // shared by every copy of the profile
        bool rare = false;
    };
    const std::vector<Row>& rows() const;
    // The container an exhausted stream makes from this profile (every choice
    // the ordinary one). Built on first use and shared by the profile's
    // copies until one of them changes.
    const NSCam::IMetadata& ordinary() const;

private:
    struct Rows {
        std::vector<Row> rows;
        std::shared_ptr<const NSCam::IMetadata> ordinary;
    };
    Row& row(MUINT32 tag);
    std::vector<Row>& editable();
    std::shared_ptr<Rows> mRows;
};

// Builds a container from the profile and the stream.
NSCam::IMetadata genMetadata(FuzzInput& in, const MetaProfile& profile);

// One entry of the tag with items of `type` chosen by the stream (for the
// container and accessor targets).
NSCam::IMetadata::IEntry genEntry(FuzzInput& in, MUINT32 tag, const UsualEntry& usual);

}  // namespace kfuzz
