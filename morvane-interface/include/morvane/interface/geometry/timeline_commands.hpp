#pragma once
// The decisions behind the timeline commands: where playing starts, the
// shuttle speeds, stepping the playhead, the in/out range and the zoom that
// keeps one tick still on screen. The commands themselves read and write
// the interface's stores; these pure functions hold their numbers.

#include <cstdint>

#include "morvane/interface/geometry/playback_step.hpp"

namespace morvane::ui::geometry {

// The in and out points in ticks; any negative value is unset.
struct RangePoints {
    std::int32_t in = -1;
    std::int32_t out = -1;

    friend bool operator==(const RangePoints&, const RangePoints&) = default;
};

// A range limits playback only with both points set and in before out.
bool range_active(RangePoints range);

// The timeline's end from its length; a negative length is an empty timeline.
std::int32_t sequence_end(std::int32_t duration_ticks);

// The range when it is active (its out point cut at the end), else the
// whole timeline.
PlayBounds play_bounds(RangePoints range, std::int32_t sequence_end_tick);

// Where pressing play starts: the playhead when it lies in [start, end),
// otherwise the start bound, so play at the end starts over.
std::int32_t play_from(std::int32_t playhead, PlayBounds bounds);

enum class ShuttleDirection { forward, reverse };

inline constexpr std::int32_t max_shuttle_rate = 8;

struct ShuttleStart {
    std::int32_t rate_num = 1;  // over a denominator of 1
    std::int32_t playhead = 0;

    friend bool operator==(const ShuttleStart&, const ShuttleStart&) = default;
};

// Repeated presses in the playing direction double the speed up to 8; a
// press from a stop or against the direction starts at 1 that way. At the
// bound it would run into, the playhead first jumps to the other bound.
ShuttleStart shuttle(ShuttleDirection direction, bool playing, std::int32_t rate_num, std::int32_t playhead,
                     PlayBounds bounds);

// The playhead moved by `delta` and kept within [0, sequence end]; the sum
// saturates instead of overflowing.
std::int32_t stepped_playhead(std::int32_t playhead, std::int32_t delta, std::int32_t sequence_end_tick);

// The range with its in point at `playhead`. The out point is dropped when
// the two would no longer make a range; it never moves.
RangePoints with_range_in(RangePoints range, std::int32_t playhead);

// The range with its out point at `playhead`, dropping the in point when it
// is not before it. An out point at tick 0 or before is refused and the
// range comes back unchanged.
RangePoints with_range_out(RangePoints range, std::int32_t playhead);

// A split needs the playhead strictly inside the clip: its first tick and
// its end leave nothing on one side.
bool playhead_splits(std::int32_t clip_start, std::int32_t clip_duration, std::int32_t playhead);

// Logical pixels per tick.
inline constexpr float min_timeline_zoom = 0.05f;
inline constexpr float max_timeline_zoom = 40.0f;

struct TimelineZoom {
    float zoom = 3.0f;
    float scroll_x = 0.0f;  // the x of tick 0 from the track area's left edge; never above 0

    friend bool operator==(const TimelineZoom&, const TimelineZoom&) = default;
};

// The tick a zoom keeps still: the playhead while it is in view (both
// edges included), otherwise the tick under the middle of the view.
float zoom_anchor_tick(std::int32_t playhead, float zoom, float scroll_x, float viewport_width);

// The zoom clamped to [0.05, 40] with the scroll offset that keeps
// `anchor_tick` at the same x; the offset stops at 0, where the anchor then
// moves rather than the view scrolling left of tick 0.
TimelineZoom zoom_anchored(TimelineZoom view, float zoom, float anchor_tick);

}  // namespace morvane::ui::geometry
