#pragma once
// The timeline's multi-clip selection with its primary clip, link groups
// (with linkage on, clicks and marquees take whole groups) and dragging a
// selection as a group. The selection itself lives in the interface; these
// pure functions compute the next one and where a dragged group lands.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/interface/geometry/trim.hpp"
#include "morvane/interface/rows/records.hpp"

namespace morvane::ui {

// The selection after a click, toggle, marquee or prune.
struct SelectionUpdate {
    std::vector<std::string> ids;
    std::string primary;        // the primary clip's id; empty with an empty selection
    std::string primary_track;  // its lane's id; empty with `primary`

    friend bool operator==(const SelectionUpdate&, const SelectionUpdate&) = default;
};

// One clip of a resolved group drag.
struct ClipMove {
    std::string clip_id;
    std::string track_id;  // the lane it lands on
    std::int32_t start = 0;

    friend bool operator==(const ClipMove&, const ClipMove&) = default;
};

// Where a dragged selection lands; every clip moves by the same amount.
struct GroupDragResolution {
    std::vector<GroupGhost> ghosts;  // where each selected clip lands
    std::vector<ClipMove> moves;     // the same placements, in the same order
    std::int32_t delta = 0;          // ticks
    std::int32_t row_delta = 0;      // rows
    std::int32_t snap_tick = 0;      // 0 when not snapped
    bool has_snap = false;
    bool unchanged = false;
    bool valid = false;  // a placement was found

    friend bool operator==(const GroupDragResolution&, const GroupDragResolution&) = default;
};

}  // namespace morvane::ui

namespace morvane::ui::geometry {

// One clip with its lane: the flat view every selection question starts from.
struct PlacedClip {
    std::string track_id;
    std::string clip_id;
    std::string link;  // empty when unlinked
    std::int32_t row = 0;
    Color color;  // the lane's
    std::int32_t start = 0;
    std::int32_t duration = 0;
    TrackKind kind = TrackKind::Video;
    bool locked = false;

    friend bool operator==(const PlacedClip&, const PlacedClip&) = default;
};

// Every clip in track order, and within a lane in clip order.
std::vector<PlacedClip> placed_clips(const Sequence& sequence);

// The clip ids acting with `clip_id`: with linkage on, every clip sharing
// its link in (row, start) order; otherwise the id alone, present or not.
std::vector<std::string> link_group(std::span<const PlacedClip> placed, std::string_view clip_id, Linkage linkage);

SelectionUpdate select_clip(const Sequence& sequence, std::string_view track_id, std::string_view clip_id,
                            Linkage linkage);

// Adds the clicked clip's group, or removes it when the clip was selected.
SelectionUpdate toggle_clip(const Sequence& sequence, std::span<const std::string> selection, std::string_view track_id,
                            std::string_view clip_id, Linkage linkage);

// The clips of unlocked lanes inside ticks [from_tick, to_tick) and the
// fractional rows [top_row, bottom_row); strict on every side.
SelectionUpdate resolve_marquee(const Sequence& sequence, std::int32_t from_tick, std::int32_t to_tick, float top_row,
                                float bottom_row, Linkage linkage);

// Drops the ids whose clips are gone after an edit, keeping the primary
// when it survives.
SelectionUpdate prune_selection(const Sequence& sequence, std::span<const std::string> selection,
                                std::string_view primary_clip_id);

bool selection_contains(std::span<const std::string> selection, std::string_view clip_id);

// Some selected clip is linked.
bool selection_has_link(const Sequence& sequence, std::span<const std::string> selection);

// The selected clips where they sit before a group drag moves them.
std::vector<GroupGhost> group_floaters(const Sequence& sequence, std::span<const std::string> selection);

// The selection dragged by `delta` ticks with the anchor clip (the one under
// the pointer) over row `target_row`. A group of mixed lane kinds moves
// only horizontally; no clip goes before tick 0. When the snapped or
// vertical move does not fit, the plainer ones are tried in turn.
GroupDragResolution resolve_group_drag(const Sequence& sequence, std::span<const std::string> selection,
                                       std::string_view anchor_track_id, std::string_view anchor_clip_id,
                                       std::int32_t delta, std::int32_t target_row, std::int32_t playhead,
                                       std::int32_t snap_distance);

// No placement: the interface keeps the clips where they are.
GroupDragResolution invalid_resolution();

}  // namespace morvane::ui::geometry
