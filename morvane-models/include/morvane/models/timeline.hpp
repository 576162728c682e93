#pragma once
// The timeline: frame rate, tracks with their stacking order, the index of
// which track holds each clip, markers and the canvas settings.
//
// Operations given ids new to the timeline keep these invariants: every clip
// of every track is indexed under its track; `order` names every track once;
// the Audio tracks stand together at the front of `order` (the audio floor);
// markers are sorted by tick, then id, with non-negative ticks at the frame
// rate. A timeline read from a file is taken as it stands.

#include "morvane/models/clip.hpp"
#include "morvane/models/error.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/time.hpp"
#include "morvane/models/track.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morvane::models {

enum class MarkerColor : std::uint8_t { Teal, Blue, Purple, Pink, Red, Orange, Yellow, Green };

// "teal", "blue", ...: the file's texts.
std::string_view name(MarkerColor color);

struct Marker {
    MarkerId id;
    RationalTime tick;  // at the timeline's frame rate
    std::string name;
    MarkerColor color = MarkerColor::Teal;

    friend bool operator==(const Marker&, const Marker&) = default;
};

// The shape of the output canvas; Auto follows the footage.
enum class CanvasAspect : std::uint8_t { Auto, Ratio16x9, Ratio9x16, Ratio1x1, Ratio4x5, Ratio21x9 };

// "auto", "16:9", "9:16", "1:1", "4:5", "21:9".
std::string_view name(CanvasAspect aspect);

struct CanvasSettings {
    CanvasAspect aspect = CanvasAspect::Auto;
    std::array<std::uint8_t, 3> background{0, 0, 0};  // red, green, blue

    bool is_default() const { return aspect == CanvasAspect::Auto && background == std::array<std::uint8_t, 3>{}; }

    friend bool operator==(const CanvasSettings&, const CanvasSettings&) = default;
};

struct Timeline {
    Rational frame_rate;  // ticks per second of clip times and marker ticks
    std::unordered_map<TrackId, Track> tracks;
    // Stacking order from bottom to top: the renderer draws each track over
    // the ones before it.
    std::vector<TrackId> order;
    std::unordered_map<ClipId, TrackId> clip_index;
    std::vector<Marker> markers;
    CanvasSettings canvas;

    Timeline() = default;
    // No tracks, clips or markers, and the default canvas. The rate is not
    // checked.
    explicit Timeline(Rational rate) : frame_rate(rate) {}

    // ---- tracks

    // Stores a track that is new to the timeline on top of the stack (its
    // clips are not indexed), then applies the audio floor. A track id that
    // is already present is refused (InvalidParameter) and nothing changes.
    std::expected<TrackId, ModelError> add_track(Track track);
    // The same, inserting into `order` before position `index` (appending at
    // or past the end) before the audio floor is applied.
    std::expected<TrackId, ModelError> insert_track(Track track, std::size_t index);
    // Takes a track out with its clips and transitions, dropping every
    // occurrence of its id from `order` and its clips from the index.
    std::optional<Track> remove_track(TrackId track_id);
    // Puts back a track that remove_track took out, at `index`, and indexes
    // its clips. Refused (InvalidParameter) without change when the track id
    // or one of its clip ids is already present.
    std::expected<TrackId, ModelError> restore_track(Track track, std::size_t index);
    // Moves every Audio track to the front of `order`, keeping the relative
    // order within both groups.
    void enforce_audio_floor();

    const Track* track(TrackId track_id) const;
    Track* track_mut(TrackId track_id);
    // The tracks in `order`, skipping ids without a track.
    std::vector<const Track*> tracks_ordered() const;
    std::optional<TrackId> track_of(ClipId clip_id) const;

    // ---- clips

    // Checks in order: the track exists (UnknownTrack), accepts the content
    // (TrackKindMismatch), the range's rate matches (RateMismatch), nothing
    // overlaps (ClipOverlap), the clip id is not yet on the timeline
    // (InvalidParameter); then stores and indexes the clip.
    std::expected<ClipId, ModelError> add_clip(TrackId track_id, Clip clip);
    // Drops the clip's index entry and takes the clip from its track. The
    // track's transitions are left for the caller to prune.
    std::optional<Clip> remove_clip(ClipId clip_id);
    // Found through the index only.
    const Clip* clip(ClipId clip_id) const;
    Clip* clip_mut(ClipId clip_id);

    // The latest clip end over every track, at the frame rate.
    RationalTime duration() const;

    // Whether the clip's own sound plays: always on an Audio track, never on
    // the other generated-content kinds, and on a Video track unless an Audio
    // track holds a clip of the same link.
    bool carries_own_audio(ClipId clip_id) const;

    // ---- markers

    // Refuses a negative tick or a rate part below 1 (InvalidTimeRange) and
    // an id already present (InvalidParameter); otherwise stores the marker
    // resampled to the frame rate at its sorted place.
    std::expected<MarkerId, ModelError> add_marker(Marker marker);
    // New tick, name and colour for a marker, re-sorted; on refusal the old
    // marker stays as it was, in its place.
    std::expected<void, ModelError> set_marker(MarkerId marker_id, const RationalTime& tick, std::string name,
                                               MarkerColor color);
    std::optional<Marker> remove_marker(MarkerId marker_id);
    const Marker* marker(MarkerId marker_id) const;

    friend bool operator==(const Timeline&, const Timeline&) = default;
};

}  // namespace morvane::models
