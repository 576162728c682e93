#pragma once
// Where a dragged clip or library item lands on the timeline: snapping to
// the timeline start, the playhead, clip edges and beats; placement on a
// lane or a new track; and the main track's magnet, which inserts instead of
// placing. Pure functions over the interface's rows, asked on every pointer
// move; nothing here changes the project.
//
// Positions and lengths are 32-bit ticks as the rows carry them; the snap
// distance is in ticks too (the timeline converts its pixel tolerance at the
// current zoom). Sums and differences saturate at the 32-bit range.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morvane/interface/rows/records.hpp"

namespace morvane::ui {

// Where a dragged item's start settles after snapping.
struct SnapResult {
    std::int32_t snap_tick = 0;  // where the guide is drawn; `start` when nothing snapped
    std::int32_t start = 0;
    bool has_snap = false;

    friend bool operator==(const SnapResult&, const SnapResult&) = default;
};

// Where a clip dragged along the timeline lands.
struct ClipDragResolution {
    std::string track_id;        // empty for a new track, or when the clip was not found
    std::int32_t insert_at = 0;  // main-track insertion: the tick, in the current layout, where it goes in
    std::int32_t length = 0;
    std::int32_t new_start = 0;
    // The snap target; without one 0 for an insertion, the unsnapped fallback
    // and a clip not found, and the proposed start otherwise.
    std::int32_t snap_tick = 0;
    std::int32_t track_index = 0;  // the target row, or where a new track goes
    bool has_snap = false;
    bool insert = false;     // ripple insertion on the main track rather than a plain move
    bool new_track = false;  // no lane can take the clip
    bool unchanged = false;
    bool valid = false;  // the dragged clip was found

    friend bool operator==(const ClipDragResolution&, const ClipDragResolution&) = default;
};

// Where an item dragged in from the library lands.
struct LibraryDropResolution {
    std::string track_id;  // empty when no existing lane fits and a new track is meant
    std::int32_t insert_at = 0;
    std::int32_t new_start = 0;
    std::int32_t snap_tick = 0;    // 0 when nothing snapped
    std::int32_t track_index = 0;  // the target row exactly as passed
    bool has_snap = false;
    bool insert = false;

    friend bool operator==(const LibraryDropResolution&, const LibraryDropResolution&) = default;
};

}  // namespace morvane::ui

namespace morvane::ui::geometry {

// The main-track magnet toggle of the timeline.
enum class Magnet : bool { Off, On };

// A main-track insertion: the tick in the current layout where the clip goes
// in (clips from there on move right) and the start it gets once the gap it
// leaves behind is closed; a clip back in its own slot is unchanged and
// keeps its start.
struct Insertion {
    std::int32_t insert_at = 0;
    std::int32_t start = 0;
    bool unchanged = false;

    friend bool operator==(const Insertion&, const Insertion&) = default;
};

// The row index of the main track: the last Video track. None without one.
std::optional<std::size_t> main_track_index(std::span<const Track> tracks);

// True when the sequence has a main track and its id is `track_id`.
bool is_main_track(std::span<const Track> tracks, std::string_view track_id);

// [start, start + duration) overlaps no clip of the lane but `excluded`;
// touching edges do not overlap.
bool span_is_free(std::span<const Clip> clips, std::int32_t start, std::int32_t duration,
                  std::optional<std::string_view> excluded);

// Snaps an item's start or end to the timeline start, the playhead, and the
// edges and beats of every clip but the dragged one (`track_id` and
// `clip_id` both match). A distance below 1 turns snapping off.
SnapResult compute_drag_snap(const Sequence& sequence, std::string_view track_id, std::string_view clip_id,
                             std::int32_t start, std::int32_t duration, std::int32_t snap_distance,
                             std::int32_t playhead);

// Where the magnet inserts a clip proposed at `proposed_start` among the
// lane's clips: before the first clip whose midpoint lies beyond it.
// `moving` names a clip of this lane that is being moved, whose gap closes.
Insertion resolve_insertion(std::span<const Clip> clips, std::optional<std::string_view> moving,
                            std::int32_t proposed_start);

// A clip of `source_track_id` dragged by `delta` ticks onto row `target_row`
// (which may lie outside the track list).
ClipDragResolution resolve_clip_drag(const Sequence& sequence, std::string_view source_track_id,
                                     std::string_view clip_id, std::int32_t delta, std::int32_t target_row,
                                     std::int32_t playhead, std::int32_t snap_distance, Magnet magnet);

// A library item needing a lane of `kind`, `duration` ticks long, dropped at
// `start` on row `target_row`. No free-space test: the drop makes room.
LibraryDropResolution resolve_library_drop(const Sequence& sequence, TrackKind kind, std::int32_t duration,
                                           std::int32_t start, std::int32_t target_row, std::int32_t playhead,
                                           std::int32_t snap_distance, Magnet magnet);

}  // namespace morvane::ui::geometry
