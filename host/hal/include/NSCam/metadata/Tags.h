#pragma once
// Metadata tag numbers by name, generated from the one tag table. The names are
// global, as the platform's tag headers declare them.
#include <cstdint>

enum CamMetadataTag : uint32_t {
#if __has_include("tag_table.def")
#define TAG(name, value, type, container) name = value,
#include "tag_table.def"
#undef TAG
#endif
    CAM_METADATA_TAG_END_ = 0xffffffffu,
};
