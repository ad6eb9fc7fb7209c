#pragma once
// The HAL's registry of tag names, numbers, item types and containers. Used for
// type checks, dumps and the simulator's JSON; the product uses Tags.h only.
#include <NSCam/IMetadata.h>

#include <cstddef>
#include <cstdint>

namespace NSCam {
namespace metadata {

enum class Container { APP, HAL, STATIC, DYNAMIC };

struct TagInfo {
    const char* name;
    uint32_t tag;
    int type;  // MetadataType
    Container container;
};

const char* containerName(Container c);
// All known tags, sorted by number then container.
const TagInfo* tagTable(size_t* count);
// The first entry with this number, or with this number in this container.
const TagInfo* findTag(uint32_t tag);
const TagInfo* findTag(uint32_t tag, Container c);
const TagInfo* findTagByName(const char* name);
// True when the tag is unknown or one of its meanings has this item type.
bool tagAcceptsType(uint32_t tag, int type);

}  // namespace metadata
}  // namespace NSCam
