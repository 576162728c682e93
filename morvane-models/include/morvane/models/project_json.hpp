#pragma once
// JSON forms of the project record, its metadata and media sources.
//
// Project: {"schema", "id", "name", "metadata", "media", "timeline"}, all
// required; "schema_version" is a second name for "schema" (both at once is
// a duplicate), whose value is read in every form schema::deserialize
// accepts. MediaSource: {"id", "path", "width", "height", "frame_rate",
// "duration", "has_audio", "is_image", "reading"}, "is_image" written only
// when true and defaulting to false; "reading" only in the keyed form,
// written for items read as shown and, absent, the earlier reading of files
// saved before items recorded it. ProjectMetadata: "description" written only when
// not empty, "author" only when present; both optional.

#include "morvane/models/pair_map.hpp"
#include "morvane/models/persist.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/project_file.hpp"
#include "morvane/models/timeline_json.hpp"

#include <filesystem>

namespace morvane::models::json {

template <>
struct Codec<ProjectMetadata> {
    static inline const auto record = json::record<ProjectMetadata>(
        "ProjectMetadata", field("description", &ProjectMetadata::description).or_default().skip_if_empty(),
        field("author", &ProjectMetadata::author).or_default().skip_if_empty());
};

// A path is written as its text; one that is not valid UTF-8 fails the write
// with "path contains invalid UTF-8 characters".
Result<std::filesystem::path> read_path(const Value& v);
void write_path(Writer& w, const std::filesystem::path& path);

template <>
struct Codec<MediaReading> {
    static inline const auto enumeration = unit_enum<MediaReading>({
        {"StoredPicture", MediaReading::StoredPicture},
        {"AsShown", MediaReading::AsShown},
    });
};

template <>
struct Codec<MediaSource> {
    static inline const auto record = json::record<MediaSource>(
        "MediaSource", field("id", &MediaSource::id),
        field("path", &MediaSource::path).read_with(read_path).write_with(write_path),
        field("width", &MediaSource::width), field("height", &MediaSource::height),
        field("frame_rate", &MediaSource::frame_rate), field("duration", &MediaSource::duration),
        field("has_audio", &MediaSource::has_audio),
        field("is_image", &MediaSource::is_image).or_default(false).skip_if([](const bool& b) { return !b; }),
        // Last, and only in the keyed form: added after files holding the
        // fields above were written, which read as the earlier version did.
        field("reading", &MediaSource::reading)
            .or_default(MediaReading::StoredPicture)
            .skip_if([](const MediaReading& r) { return r == MediaReading::StoredPicture; })
            .keyed_only());
};

template <>
struct Codec<Project> {
    static inline const auto record = json::record<Project>(
        "Project", field("schema", &Project::schema).alias("schema_version").read_with(schema::deserialize),
        field("id", &Project::id), field("name", &Project::name), field("metadata", &Project::metadata),
        field("media", &Project::media_pool), field("timeline", &Project::timeline));
};

}  // namespace morvane::models::json
