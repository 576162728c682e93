#pragma once
// A failed save. Other: the document could not be produced (the message is
// the writer's, e.g. "path contains invalid UTF-8 characters"); System: the
// file system refused (code holds the system's error). Kept apart from the
// project file's reader so that the model's headers need no JSON library.

#include <string>
#include <system_error>
#include <utility>

namespace morvane::models {

struct IoError {
    enum class Kind { Other, System };
    Kind kind = Kind::Other;
    std::error_code code;
    std::string text;

    static IoError other(std::string message) { return {Kind::Other, {}, std::move(message)}; }
    static IoError system(std::error_code ec) { return {Kind::System, ec, {}}; }

    std::string message() const { return kind == Kind::Other ? text : code.message(); }

    friend bool operator==(const IoError&, const IoError&) = default;
};

}  // namespace morvane::models
