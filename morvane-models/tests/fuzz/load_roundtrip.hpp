#pragma once
// What must hold for any bytes given to the project loader: loading never
// crashes; a project that loads answers the queries the editor asks of it
// right after opening; and it saves, loads back as what the file keeps of it
// and saves again to the same bytes. Shared by the fuzz target and the corpus
// replay test.

#include "morvane/models/project.hpp"
#include "morvane/models/project_file.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace morvane::models::fuzzing {

// What a saved file keeps of a project: it is written with the current schema
// version, and a speed of n/n is a factor of one, written as no speed at all,
// so it reads back as the default 1/1. Rationals are never reduced, so 3/3
// and 1/1 compare unequal in memory though they time a clip alike.
inline Project as_saved(Project project) {
    project.schema.version = kCurrentSchemaVersion;
    for (auto& [track_id, track] : project.timeline.tracks)
        for (auto& [clip_id, clip] : track.clips)
            if (clip.speed.num == clip.speed.den) clip.speed = Clip{}.speed;
    return project;
}

// Nothing when every property holds, else what failed.
inline std::optional<std::string> check_load_roundtrip(std::string_view text) {
    auto project = load_project_text(text);
    if (!project) {
        if (project.error().message().empty()) return "empty error message";
        return std::nullopt;
    }

    const Timeline& timeline = project->timeline;
    (void)timeline.duration();
    for (const Track* track : timeline.tracks_ordered()) {
        (void)track->content_end();
        for (const Clip* clip : track->clips_ordered()) {
            (void)track->clip_at(clip->timeline.start);
            (void)track->has_overlap(clip->timeline, clip->id);
            (void)timeline.carries_own_audio(clip->id);
            (void)clip->source_time_at(clip->timeline.start);
            (void)clip->transform.sample(0);
            (void)clip->audio_pitch_factor();
            (void)clip->beat_timeline_ticks();
        }
        Track copy = *track;
        (void)copy.prune_dead_transitions();
    }
    for (const auto& [clip_id, track_id] : timeline.clip_index)
        if (!timeline.clip(clip_id)) return "a checked clip index entry finds no clip";

    auto saved = project_file_text(*project);
    if (!saved) return "a loaded project does not save: " + saved.error().message;
    auto again = load_project_text(*saved);
    if (!again) return "a saved project does not load: " + again.error().message();
    if (*again != as_saved(*project)) return "a saved project loads back different";
    auto resaved = project_file_text(*again);
    if (!resaved || *resaved != *saved) return "saving a reloaded project gives other bytes";
    return std::nullopt;
}

}  // namespace morvane::models::fuzzing
