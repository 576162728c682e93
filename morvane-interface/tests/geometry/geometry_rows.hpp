/*
 * Builds clips, tracks and sequences from the inside out: identity_clip fills the shared defaults,
 * media_clip and generated_clip add a source and a content size, track_of wraps clips and
 * sequence_of wraps tracks. String and vector arguments are taken by value and moved in, so a
 * test's own copies stay unchanged unless it moves them. Fields not set here keep the row types'
 * own defaults, and tests overwrite single fields afterwards.
 */
#pragma once
// Small row builders for the geometry tests: a 1920 x 1080 canvas at 30
// ticks per second, clips with the identity transform.

#include "morvane/interface/rows/records.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace morvane::ui::test {

inline RationalTime at30(std::int32_t value) { return RationalTime{.den = 1, .num = 30, .value = value}; }

inline Clip identity_clip(std::string id, std::int32_t start, std::int32_t duration) {
    Clip clip;
    clip.id = std::move(id);
    clip.timeline = TimeRange{.duration = at30(duration), .start = at30(start)};
    // Repeats timeline.start, so the two agree until a test changes one of them.
    clip.timeline_start = clip.timeline.start;
    // 0.5 on both axes puts the anchor point in the middle of the content.
    clip.transform_anchor_x = 0.5f;
    clip.transform_anchor_y = 0.5f;
    clip.transform_opacity = 1.0f;
    clip.transform_scale = 1.0f;
    clip.volume = 1.0f;
    return clip;
}

inline Clip media_clip(std::string id, std::int32_t start, std::int32_t duration, std::int32_t width = 1920,
                       std::int32_t height = 1080) {
    Clip clip = identity_clip(std::move(id), start, duration);
    // Each clip made here has the same media id, so tests tell clips apart by id alone.
    clip.media_id = "7";
    clip.media_width = width;
    clip.media_height = height;
    return clip;
}

// A generated clip whose content is width x height pixels.
inline Clip generated_clip(std::string id, std::string kind, std::int32_t start, std::int32_t duration,
                           std::int32_t width, std::int32_t height) {
    Clip clip = identity_clip(std::move(id), start, duration);
    clip.generator_kind = std::move(kind);
    clip.media_width = width;
    clip.media_height = height;
    return clip;
}

inline Track track_of(std::string id, TrackKind kind, std::vector<Clip> clips, bool enabled = true,
                      bool locked = false) {
    Track track;
    track.id = std::move(id);
    track.kind = kind;
    track.clips = std::move(clips);
    track.enabled = enabled;
    track.locked = locked;
    return track;
}

inline Sequence sequence_of(std::vector<Track> tracks) {
    Sequence sequence;
    sequence.canvas_width = 1920.0f;
    sequence.canvas_height = 1080.0f;
    // 30/1 is the rate of at30, so clip ticks and sequence frames agree.
    sequence.fps_num = 30;
    sequence.fps_den = 1;
    sequence.tracks = std::move(tracks);
    return sequence;
}

inline ParamKeyframe keyframe(std::int32_t tick, float value, float value_y = 0.0f, std::int32_t easing = 0) {
    ParamKeyframe k;
    k.tick = tick;
    k.value = value;
    k.value_y = value_y;
    k.easing = easing;
    return k;
}

}  // namespace morvane::ui::test
