#pragma once
// Descriptive facts about a project.

#include <optional>
#include <string>

namespace morvane::models {

struct ProjectMetadata {
    std::string description;
    std::optional<std::string> author;

    friend bool operator==(const ProjectMetadata&, const ProjectMetadata&) = default;
};

}  // namespace morvane::models
