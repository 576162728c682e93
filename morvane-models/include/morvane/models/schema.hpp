#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace morvane::models {

// The schema a project was created or loaded with.
struct ProjectSchema {
    std::uint32_t version = 0;
    std::string kind;
    // Free-form tags carried from load to save unchanged.
    std::vector<std::string> extensions;

    static ProjectSchema current();

    friend bool operator==(const ProjectSchema&, const ProjectSchema&) = default;
};

inline constexpr std::uint32_t kCurrentSchemaVersion = 2;
inline constexpr const char* kProjectSchemaKind = "morvane.project";

// ProjectSchema { version: 2, kind: "morvane.project", extensions: [] }
std::string debug(const ProjectSchema& schema);

// A text in double quotes with backslash escapes, as debug forms print it.
std::string debug_quoted(const std::string& text);

}  // namespace morvane::models
