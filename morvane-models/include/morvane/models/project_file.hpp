#pragma once
// The project file around the project record: the schema member in its
// accepted forms, the versions this program reads, the older wrapper
// {"project": ..., "version": N}, and saving and loading whole documents.
// Project::save_to_file and Project::load_from_file (project.hpp) are the
// entry points; the functions here are their steps.

#include "morvane/models/error.hpp"
#include "morvane/models/io_error.hpp"
#include "morvane/models/persist.hpp"
#include "morvane/models/schema.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace morvane::models {

struct Project;

inline constexpr std::uint32_t kOldestSchemaVersion = 1;

namespace schema {

// "data did not match any variant of untagged enum Repr": a schema value in
// none of the accepted forms.
inline constexpr std::string_view kNoSchemaForm = "data did not match any variant of untagged enum Repr";

// A schema from the record ({"version": 2, "kind": "morvane.project"} or
// [2, "morvane.project"]) or from a bare version number, which means kind
// "morvane.project" and no extensions.
json::Result<ProjectSchema> deserialize(const json::Value& value);

}  // namespace schema

// The schema of a parsed document, from its "schema" member or else its
// "schema_version" member: "missing schema" or "invalid schema: ..." as
// InvalidProjectFile.
std::expected<ProjectSchema, ModelError> read_schema(const json::Value& document);

// Kind "morvane.project" and a version from the oldest readable to the
// current one, else UnsupportedSchema against the current schema.
std::expected<void, ModelError> validate_schema(const ProjectSchema& schema);

// Rewrites a document in the older wrapper to the current shape: the value
// under "project" replaces the document, taking the outer "version" as its
// bare-number schema when it has none (or a record of version 0). Any other
// document is left alone.
void unwrap_legacy_envelope(json::Value& document);

// The whole text of a project file: pretty printed, ending in one line feed,
// written with the current schema version and kind. Fails with the writer's
// message.
json::Result<std::string> project_file_text(const Project& project);

// Loads a project from the text of a file: the path's loader without the
// file system, also the entry of the loader's fuzz target. Refuses what
// would later misbehave (zero denominators, an index entry that points
// nowhere, overlapping clips, ends beyond 64 bits) with InvalidProjectFile.
// Does not move the identifier counters; Project::load_from_file does.
std::expected<Project, ModelError> load_project_text(std::string_view text);

// Moves every identifier counter past the largest id of its type in the
// project, so ids made after a load never collide with loaded ones.
void reserve_loaded_ids(const Project& project);

}  // namespace morvane::models
