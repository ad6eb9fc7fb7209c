/*
 * Converts between JSON objects and metadata entries, with the tag table supplying names and item
 * types. On the way in, each key is looked up, its items are collected in a local entry, and the
 * entry is stored once all of them fit. On the way out, each entry is looked up by number and its
 * items are turned back into JSON. The two type switches mirror each other and have to be extended
 * together; memory items are the exception, as they only go out, as a size.
 */
#include "MetaJson.h"

#include <NSCam/metadata/TagTable.h>

#include <cstdio>

namespace camsim {

namespace {
using NSCam::IMetadata;
using nlohmann::json;

// Appends one item to the entry if the JSON value has the shape the type needs. On false nothing
// was appended for this value, though earlier items of a list may already be in the entry.
bool pushItem(IMetadata::IEntry& e, int type, const json& v) {
    switch (type) {
        case NSCam::TYPE_MUINT8:
            if (!v.is_number_integer()) return false;
            e.push_back(static_cast<MUINT8>(v.get<int>()));
            return true;
        case NSCam::TYPE_MINT32:
            // A number written as 1.0 is a float to the JSON library and is refused here; 1 is
            // accepted.
            if (!v.is_number_integer()) return false;
            e.push_back(static_cast<MINT32>(v.get<int64_t>()));
            return true;
        case NSCam::TYPE_MINT64:
            if (!v.is_number_integer()) return false;
            e.push_back(static_cast<MINT64>(v.get<int64_t>()));
            return true;
        case NSCam::TYPE_MFLOAT:
            // Integers pass as well, so 2 is stored as 2.0.
            if (!v.is_number()) return false;
            e.push_back(v.get<float>());
            return true;
        case NSCam::TYPE_MDOUBLE:
            if (!v.is_number()) return false;
            e.push_back(v.get<double>());
            return true;
        case NSCam::TYPE_MRect:
            if (!v.is_array() || v.size() != 4) return false;
            e.push_back(NSCam::MRect(v[0].get<int>(), v[1].get<int>(), v[2].get<int>(), v[3].get<int>()));
            return true;
        case NSCam::TYPE_MSize:
            if (!v.is_array() || v.size() != 2) return false;
            e.push_back(NSCam::MSize(v[0].get<int>(), v[1].get<int>()));
            return true;
        case NSCam::TYPE_MRational:
            if (!v.is_array() || v.size() != 2) return false;
            e.push_back(NSCam::MRational(v[0].get<int>(), v[1].get<int>()));
            return true;
        default:
            return false;
    }
}

// A list of items, unless the value is itself one composite item.
bool isItemList(int type, const json& v) {
    if (!v.is_array()) return false;
    bool composite = type == NSCam::TYPE_MRect || type == NSCam::TYPE_MSize || type == NSCam::TYPE_MRational;
    // For a size tag [640, 480] is one item and [[640, 480], [320, 240]] is a list of two. An
    // empty array counts as a list for scalar types and gives an entry without items; for
    // composite types it goes on as a single item and fails the length check.
    return !composite || (!v.empty() && v[0].is_array());
}

json itemToJson(const IMetadata::IEntry& e, size_t i) {
    switch (e.type()) {
        case NSCam::TYPE_MUINT8: return e.itemAt<MUINT8>(i);
        case NSCam::TYPE_MINT32: return e.itemAt<MINT32>(i);
        case NSCam::TYPE_MINT64: return e.itemAt<MINT64>(i);
        case NSCam::TYPE_MFLOAT: return e.itemAt<MFLOAT>(i);
        case NSCam::TYPE_MDOUBLE: return e.itemAt<MDOUBLE>(i);
        case NSCam::TYPE_MRect: {
            NSCam::MRect r = e.itemAt<NSCam::MRect>(i);
            return json::array({r.p.x, r.p.y, r.s.w, r.s.h});
        }
        case NSCam::TYPE_MSize: {
            NSCam::MSize s = e.itemAt<NSCam::MSize>(i);
            return json::array({s.w, s.h});
        }
        case NSCam::TYPE_MRational: {
            NSCam::MRational r = e.itemAt<NSCam::MRational>(i);
            return json::array({r.numerator, r.denominator});
        }
        case NSCam::TYPE_Memory: return e.itemAt<IMetadata::Memory>(i).size();
        default: return nullptr;
    }
}
}  // namespace

bool applyJson(const json& obj, IMetadata& meta, std::string* error) {
    if (!obj.is_object()) {
        if (error) *error = "metadata must be a JSON object of tag names";
        return false;
    }
    // Keys are applied one by one, so those stored before a failing key stay in the metadata.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const NSCam::metadata::TagInfo* info = NSCam::metadata::findTagByName(it.key().c_str());
        if (!info) {
            if (error) *error = "unknown tag " + it.key();
            return false;
        }
        IMetadata::IEntry e(info->tag);
        const json& v = it.value();
        bool ok = true;
        // Text becomes its bytes plus a terminating zero: "abc" gives four items.
        if (info->type == NSCam::TYPE_MUINT8 && v.is_string()) {
            for (char c : v.get<std::string>()) e.push_back(static_cast<MUINT8>(c));
            e.push_back(static_cast<MUINT8>(0));
        } else if (isItemList(info->type, v)) {
            // After the first item that does not fit, the rest are no longer pushed, and the entry
            // is dropped below.
            for (const json& item : v) ok = ok && pushItem(e, info->type, item);
        } else {
            ok = pushItem(e, info->type, v);
        }
        if (!ok) {
            if (error) *error = "value of " + it.key() + " does not fit its type " + NSCam::metadataTypeName(info->type);
            return false;
        }
        meta.update(info->tag, e);
    }
    return true;
}

json metadataToJson(const IMetadata& meta, NSCam::metadata::Container container) {
    json o = json::object();
    for (size_t k = 0; k < meta.count(); ++k) {
        IMetadata::IEntry e = meta.entryAt(k);
        const NSCam::metadata::TagInfo* info = NSCam::metadata::findTag(e.tag(), container);
        // A tag number without a name in the wanted container still gets the name it has
        // elsewhere.
        if (!info) info = NSCam::metadata::findTag(e.tag());
        char hex[16];
        std::snprintf(hex, sizeof(hex), "0x%08x", e.tag());
        json items = json::array();
        for (size_t i = 0; i < e.count(); ++i) items.push_back(itemToJson(e, i));
        // A single item is written bare, a form that applyJson also takes; no items give an empty
        // array.
        o[info ? info->name : hex] = items.size() == 1 ? items[0] : items;
    }
    return o;
}

}  // namespace camsim
