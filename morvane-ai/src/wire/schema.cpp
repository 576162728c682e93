// How an optional field's fragment is made to admit null.

#include "wire/schema.hpp"

#include <algorithm>
#include <utility>

namespace morvane::ai::wire::schema {

// Widens a schema so that null also validates, leaving one that already admits null unchanged. The
// argument is taken by value and edited in place, so the caller's fragment is untouched.
json admit_null(json fragment) {
    const json null_type = {{"type", "null"}};
    // The schemas that accept everything or nothing.
    if (fragment.is_boolean()) {
        return fragment.get<bool>() ? fragment : null_type;
    }
    if (fragment.is_object() && fragment.empty()) {
        return fragment;
    }
    const auto admits_null = [](const json& alternative) {
        const auto type = alternative.find("type");
        if (type == alternative.end()) {
            return false;
        }
        if (type->is_string()) {
            return *type == "null";
        }
        return type->is_array() && std::find(type->begin(), type->end(), json("null")) != type->end();
    };
    // Only a bare "anyOf" can be passed through: sibling keywords would still apply to null and
    // could reject it.
    if (fragment.size() == 1 && fragment.contains("anyOf")) {
        for (const json& alternative : fragment["anyOf"]) {
            if (alternative.is_object() && admits_null(alternative)) {
                return fragment;
            }
        }
    }
    // These keywords constrain the value alongside "type", so widening "type" alone would not let
    // null through. The whole fragment becomes one alternative: {"oneOf": X} turns into {"anyOf":
    // [{"oneOf": X}, {"type": "null"}]}.
    for (const char* keyword : {"$ref", "allOf", "anyOf", "oneOf", "if"}) {
        if (fragment.contains(keyword)) {
            return {{"anyOf", json::array({std::move(fragment), null_type})}};
        }
    }
    if (const auto type = fragment.find("type"); type != fragment.end()) {
        if (type->is_string() && *type != "null") {
            *type = json::array({*type, "null"});
        } else if (type->is_array() && std::find(type->begin(), type->end(), json("null")) == type->end()) {
            type->push_back("null");
        }
    }
    // "type" and the value list must both accept null. A "const" holds one value, so {"const":
    // "a"} becomes {"enum": ["a", null]}; the value is copied before the erase invalidates its
    // iterator.
    if (const auto constant = fragment.find("const"); constant != fragment.end()) {
        json values = json::array({*constant, nullptr});
        fragment.erase(constant);
        fragment["enum"] = std::move(values);
    } else if (const auto values = fragment.find("enum"); values != fragment.end()) {
        if (std::find(values->begin(), values->end(), json(nullptr)) == values->end()) {
            values->push_back(nullptr);
        }
    }
    return fragment;
}

}  // namespace morvane::ai::wire::schema
