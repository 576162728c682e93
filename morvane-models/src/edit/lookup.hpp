#pragma once
// Lookups and small helpers shared by the editing operations.

#include "morvane/models/error.hpp"
#include "morvane/models/project.hpp"

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>

namespace morvane::models::edit_detail {

__extension__ typedef __int128 i128;

inline constexpr i128 kI64Min = std::numeric_limits<std::int64_t>::min();
inline constexpr i128 kI64Max = std::numeric_limits<std::int64_t>::max();

inline bool fits_i64(i128 v) { return v >= kI64Min && v <= kI64Max; }

// A clip and the track that holds it.
struct Located {
    Track* track;
    Clip* clip;
};

struct LocatedConst {
    const Track* track;
    const Clip* clip;
};

// Finds the clip through the clip index and then its track. A clip missing
// from the index gives UnknownClip; a missing track UnknownTrack; a track
// that does not hold the clip UnknownClip.
inline std::expected<Located, ModelError> find_clip_and_track(Project& project, ClipId id) {
    const std::optional<TrackId> track_id = project.timeline.track_of(id);
    if (!track_id) return std::unexpected(ModelError::unknown_clip(id));
    Track* track = project.timeline.track_mut(*track_id);
    if (!track) return std::unexpected(ModelError::unknown_track(*track_id));
    Clip* clip = track->clip(id);
    if (!clip) return std::unexpected(ModelError::unknown_clip(id));
    return Located{track, clip};
}

inline std::expected<LocatedConst, ModelError> find_clip_and_track(const Project& project, ClipId id) {
    auto found = find_clip_and_track(const_cast<Project&>(project), id);
    if (!found) return std::unexpected(std::move(found.error()));
    return LocatedConst{found->track, found->clip};
}

// Finds the clip only: every miss is UnknownClip.
inline std::expected<Located, ModelError> find_clip(Project& project, ClipId id) {
    auto found = find_clip_and_track(project, id);
    if (!found) return std::unexpected(ModelError::unknown_clip(id));
    return found;
}

// Clips on audio tracks have no picture: no transform, crop or effects.
inline std::expected<void, ModelError> audio_track_guard(const Track& track) {
    if (track.kind == TrackKind::Audio)
        return std::unexpected(ModelError::track_kind_mismatch(track.id, TrackKind::Audio));
    return {};
}

inline std::unexpected<ModelError> invalid_parameter(std::string text) {
    return std::unexpected(ModelError::invalid_parameter(std::move(text)));
}

}  // namespace morvane::models::edit_detail
