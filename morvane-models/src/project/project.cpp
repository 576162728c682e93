/*
 * Manages the media pool of a Project and reads and writes paths as JSON strings. media_pool maps
 * ids to sources and clips on the timeline refer to those ids, so remove_media() goes through the
 * clips before it takes an entry out. find_media_by_path() matches a source by its path components
 * or by the file that both paths resolve to.
 */
#include "morvane/models/project.hpp"
#include "morvane/models/project_json.hpp"

#include "morvane/support/utf8.hpp"

#include <system_error>

namespace morvane::models {

Project::Project(std::string project_name, Rational frame_rate)
    : schema(ProjectSchema::current()), id(ProjectId::next()), name(std::move(project_name)), timeline(frame_rate) {}

// Null means the id is not in the pool. The pointer leads into the pool, so it dangles once the
// entry is removed.
const MediaSource* Project::media(MediaId media_id) const {
    auto it = media_pool.find(media_id);
    return it == media_pool.end() ? nullptr : &it->second;
}

MediaSource* Project::media_mut(MediaId media_id) {
    auto it = media_pool.find(media_id);
    return it == media_pool.end() ? nullptr : &it->second;
}

MediaId Project::add_media(MediaSource source) {
    // Read before source is moved from. A source whose id is already in the pool replaces the old
    // entry.
    const MediaId media_id = source.id;
    media_pool.insert_or_assign(media_id, std::move(source));
    return media_id;
}

std::expected<MediaSource, ModelError> Project::remove_media(MediaId media_id) {
    // The reference check comes first: a clip naming the id keeps it in use
    // even when the pool has no such entry.
    for (const Track* t : timeline.tracks_ordered()) {
        for (const auto& [key, clip] : t->clips) {
            const ClipSource::Media* m = clip.content.as_media();
            if (m && m->media == media_id) return std::unexpected(ModelError::media_in_use(media_id));
        }
    }
    auto it = media_pool.find(media_id);
    if (it == media_pool.end()) return std::unexpected(ModelError::unknown_media(media_id));
    MediaSource removed = std::move(it->second);
    media_pool.erase(it);
    return removed;
}

std::optional<MediaId> Project::find_media_by_path(const std::filesystem::path& path) const {
    if (media_pool.empty()) return std::nullopt;
    std::optional<std::filesystem::path> query_canonical;
    bool query_resolved = false;
    for (const auto& [key, source] : media_pool) {
        if (same_path_components(source.path, path)) return source.id;
        // A file that cannot be resolved only means no match for this entry.
        if (!query_resolved) {
            // The path asked for is resolved at most once, and not at all when the first entry
            // already matches by its components. With an error_code, a missing file is reported
            // instead of thrown.
            std::error_code ec;
            auto resolved = std::filesystem::canonical(path, ec);
            if (!ec) query_canonical = std::move(resolved);
            query_resolved = true;
        }
        if (!query_canonical) continue;
        std::error_code ec;
        const auto stored = std::filesystem::canonical(source.path, ec);
        if (!ec && same_path_components(stored, *query_canonical)) return source.id;
    }
    return std::nullopt;
}

}  // namespace morvane::models

namespace morvane::models::json {

Result<std::filesystem::path> read_path(const Value& v) {
    auto text = json::read<std::string>(v);
    if (!text) return std::unexpected(std::move(text.error()));
    return std::filesystem::path(std::move(*text));
}

void write_path(Writer& w, const std::filesystem::path& path) {
    // Tested here so that the error speaks of a path; string() would only speak of text.
    if (!support::is_valid_utf8(path.native())) return w.fail("path contains invalid UTF-8 characters");
    w.string(path.native());
}

}  // namespace morvane::models::json
