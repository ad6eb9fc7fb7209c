#pragma once
// The parameter block's field table, made from the record declarations
// themselves (block_fields.cmake lists the members, the compiler gives their
// offsets, types and counts), and the decoding of a block snapshot into named
// values: numbers by type, rectangles as lists, texts bounded, large byte
// tables summarised.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

#include "kelo3rd/CameraAlgoParams.h"

namespace camsim {
namespace trace {

enum class FieldType { Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Float, Double, Char, Record };

struct RecordInfo;

struct FieldInfo {
    const char* name;
    size_t offset;
    size_t size;      // of the whole member
    size_t align;
    size_t count;     // elements (1 for a plain member)
    FieldType type;   // of one element
    const RecordInfo* (*record)();  // the element's record, for FieldType::Record
};

struct RecordInfo {
    const char* name;
    size_t size;
    const FieldInfo* fields;
    size_t count;
};

const RecordInfo& cameraAlgoParamsFields();

// Every field of the block by path ("afRoi", "satCamParams[1].activeWidth",
// "faceInfo.rects"), decoded; keys sorted, as in every trace file.
nlohmann::json decodeBlock(const CameraAlgoParams& block);
// The fields whose value differs from a fresh block's: what was written.
nlohmann::json writtenFields(const CameraAlgoParams& block);

}  // namespace trace
}  // namespace camsim
