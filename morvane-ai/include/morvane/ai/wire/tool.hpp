#pragma once
// One tool offered to the language model. The tool list itself (the edit
// tools and their argument schemas) is built by the tool protocol; the chat
// provider only writes these records onto the wire.

#include <nlohmann/json.hpp>

#include <string>

namespace morvane::ai::wire {

struct ToolSpec {
    std::string name;
    std::string description;
    // The JSON Schema of the tool's arguments, sent as a JSON object.
    nlohmann::json parameters;

    bool operator==(const ToolSpec&) const = default;
};

}  // namespace morvane::ai::wire
