#pragma once
// A track: one lane of the timeline holding clips of the contents its kind
// accepts, and the transitions between its clips that touch.
//
// A track never places clips itself: the timeline and the project's editing
// operations check kind and overlap with the queries below before they put a
// clip into `clips`, and keep the timeline's clip index in step.

#include "morvane/models/clip.hpp"
#include "morvane/models/error.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/time.hpp"
#include "morvane/models/track_kind.hpp"
#include "morvane/models/transition.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <ranges>
#include <string>
#include <unordered_map>
#include <vector>

namespace morvane::models {

// What a track of `kind` may hold: media on Video and Audio tracks, text on
// Text tracks, solid colours, shapes and stickers on Sticker tracks, and each
// of the Effect, Filter and Adjustment generators on the kind of its name.
bool accepts_content(TrackKind kind, const ClipSource& content);

// The end tick of a range (start + duration, tick values). Saturates instead
// of overflowing, so a damaged range cannot make the arithmetic undefined.
std::int64_t end_ticks(const TimeRange& range);

struct Track {
    TrackId id;  // equal to its key in the timeline's track map
    TrackKind kind = TrackKind::Video;
    std::string name;
    bool enabled = true;  // false leaves the track's clips out of the picture
    bool muted = false;
    bool locked = false;
    bool duck_source = false;  // its clips count as the voice other audio ducks under
    // Each clip under its own Clip::id. No two clips overlap (half-open ranges).
    std::unordered_map<ClipId, Clip> clips;
    // In the order they were added; each joins a left clip that ends where
    // its right clip starts.
    std::vector<Transition> transitions;

    Track() = default;
    Track(TrackId track_id, TrackKind track_kind, std::string track_name)
        : id(track_id), kind(track_kind), name(std::move(track_name)) {}

    const Clip* clip(ClipId clip_id) const;
    Clip* clip(ClipId clip_id);

    // Every clip in the map's (undefined) order, for change in place. Whoever
    // moves a clip through it keeps the no-overlap rule itself.
    auto clips_mut() { return std::views::values(clips); }

    // All clips by ascending start tick, then ascending id; start rates are
    // not consulted. A new list of references on every call.
    std::vector<const Clip*> clips_ordered() const;

    // The clip whose range covers `tick` (start <= tick < end), or null.
    // RateMismatch (expected: the tick's rate, got: the clip's) when a
    // visited clip starts at another rate.
    std::expected<const Clip*, ModelError> clip_at(const RationalTime& tick) const;

    // Whether `range` overlaps a clip other than `excluded`. Touching ranges
    // and ranges shorter than one tick never overlap. RateMismatch as for
    // clip_at, against the range's start rate.
    std::expected<bool, ModelError> has_overlap(const TimeRange& range,
                                                std::optional<ClipId> excluded = std::nullopt) const;

    // Both clips are on this track and `left` ends exactly where `right`
    // starts.
    bool clips_abut(ClipId left, ClipId right) const;

    // The latest clip end in ticks; 0 without clips.
    std::int64_t content_end() const;

    // The first transition whose left clip is `clip_id`, or null.
    Transition* transition_at_mut(ClipId clip_id);
    const Transition* transition_at(ClipId clip_id) const;

    // Drops every transition whose clips no longer touch; true when one was
    // dropped. The list is replaced only then.
    bool prune_dead_transitions();

    friend bool operator==(const Track&, const Track&) = default;
};

}  // namespace morvane::models
