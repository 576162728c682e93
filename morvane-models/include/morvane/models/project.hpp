#pragma once
// The project: the root of the edit model, with its schema, identity, name,
// metadata, media pool and timeline. Plain data with one owner at a time;
// other threads get copies, which keep every identifier.

#include "morvane/models/clip.hpp"
#include "morvane/models/error.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/io_error.hpp"
#include "morvane/models/media.hpp"
#include "morvane/models/metadata.hpp"
#include "morvane/models/schema.hpp"
#include "morvane/models/time.hpp"
#include "morvane/models/timeline.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <ranges>
#include <string>
#include <unordered_map>

namespace morvane::models {

struct Project {
    // The schema the project was created or loaded with; saving always
    // writes the current version and kind.
    ProjectSchema schema;
    ProjectId id;
    std::string name;
    ProjectMetadata metadata;
    // The media pool ("media" in the file), each source under its own id.
    std::unordered_map<MediaId, MediaSource> media_pool;
    Timeline timeline;

    // An empty project as the reader starts it; draws no id.
    Project() = default;
    // A new project: the current schema, a fresh ProjectId, empty metadata
    // and pool, and an empty timeline at `frame_rate`.
    Project(std::string project_name, Rational frame_rate);

    // Found through the timeline's clip index.
    const Clip* clip(ClipId clip_id) const { return timeline.clip(clip_id); }

    const MediaSource* media(MediaId media_id) const;
    // For pointing a source at another file when media is relinked.
    MediaSource* media_mut(MediaId media_id);
    // The pool's sources in no particular order.
    auto media_iter() const { return std::views::values(media_pool); }

    // Stores the source under its own id, replacing any entry there. Checks
    // nothing.
    MediaId add_media(MediaSource source);
    // MediaInUse when a media clip on a track of the order names the id
    // (checked first), UnknownMedia when the pool has no such entry.
    std::expected<MediaSource, ModelError> remove_media(MediaId media_id);
    // The first pool entry whose path equals `path` component by component,
    // or, failing that, resolves to the same existing file.
    std::optional<MediaId> find_media_by_path(const std::filesystem::path& path) const;

    // Writes the project file through a temporary file in the same
    // directory that then replaces `path`, so a failed save leaves an older
    // file intact. The project itself is not changed.
    std::expected<void, IoError> save_to_file(const std::filesystem::path& path) const;
    // Reads, checks and returns a project, and moves the identifier counters
    // past its ids. InvalidProjectFile or UnsupportedSchema.
    static std::expected<Project, ModelError> load_from_file(const std::filesystem::path& path);

    friend bool operator==(const Project&, const Project&) = default;
};

}  // namespace morvane::models
