#pragma once
// How far a clip's edge may move while its trim handle is dragged: the
// source footage, the neighbours on its lane and, with linkage on, the same
// limits of its linked partners bound the movement; the moving edge snaps
// like a drag; ghosts show where the partners' edges go along. Pure
// functions over the interface's rows; nothing here changes the project.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/interface/geometry/drag_snap.hpp"
#include "morvane/interface/rows/records.hpp"

namespace morvane::ui {

// The rectangle of a clip that moves along with a trim or a group drag.
struct GroupGhost {
    Color color;  // its lane's colour
    std::int32_t duration = 0;
    std::int32_t row = 0;  // the lane's row index
    std::int32_t start = 0;

    friend bool operator==(const GroupGhost&, const GroupGhost&) = default;
};

// A clip's start and length while one of its edges is trimmed.
struct ClipTrimResolution {
    std::vector<GroupGhost> ghosts;  // the linked partners; none without
    std::int32_t length = 0;
    std::int32_t new_start = 0;
    std::int32_t snap_tick = 0;  // 0 when the edge did not snap
    bool has_snap = false;
    bool unchanged = false;
    bool valid = false;  // the clip was found

    friend bool operator==(const ClipTrimResolution&, const ClipTrimResolution&) = default;
};

}  // namespace morvane::ui

namespace morvane::ui::geometry {

// No clip ever extends past this tick by trimming its end into empty space.
inline constexpr std::int32_t kTrimLimit = 1073741823;

enum class TrimEdge { Start, End };

// The link toggle of the timeline: whether linked clips act together.
enum class Linkage : bool { Off, On };

// Whether a clip's lane neighbours stop its edges. With the magnet on, a
// trim of the main track ripples: the clip keeps its start and the
// neighbours after it move out of the way instead, so neither they nor the
// lane's start bound it.
enum class Neighbours : bool { Bound, Exempt };

// What bounds a trim of one clip.
struct TrimContext {
    bool found = false;
    std::int32_t start = 0;
    std::int32_t duration = 0;
    std::int32_t head_room = 0;  // never negative
    std::int32_t tail_room = 0;  // never negative
    // The latest end of the lane's clips wholly before this one; 0 without.
    std::int32_t left_bound = 0;
    // The earliest start of the lane's clips wholly after this one; without
    // one the trim limit, or the clip's own end when it lies beyond that.
    std::int32_t right_bound = kTrimLimit;

    friend bool operator==(const TrimContext&, const TrimContext&) = default;
};

// How far one edge may move, in ticks: [lower, upper].
struct TrimRange {
    std::int32_t lower = 0;
    std::int32_t upper = 0;

    bool empty() const { return lower > upper; }
    friend bool operator==(const TrimRange&, const TrimRange&) = default;
};

// The context of `clip_id` on the first lane whose id is `lane_id`.
TrimContext trim_context(std::span<const Track> tracks, std::string_view lane_id, std::string_view clip_id);

// The edge movement one clip allows: it keeps at least one tick, starts no
// earlier than its footage or (unless exempt) tick 0, ends no later than its
// footage, and crosses no neighbour unless exempt from them.
TrimRange trim_range(const TrimContext& context, TrimEdge edge, Neighbours neighbours);

// The trim of `edge` of `clip_id` on lane `track_id` by `delta` ticks.
ClipTrimResolution resolve_clip_trim(const Sequence& sequence, std::string_view track_id, std::string_view clip_id,
                                     TrimEdge edge, std::int32_t delta, std::int32_t playhead,
                                     std::int32_t snap_distance, Linkage linkage, Magnet magnet);

}  // namespace morvane::ui::geometry
