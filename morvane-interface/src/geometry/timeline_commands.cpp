/*
 * Works out the values behind the playback, range and zoom commands, without keeping any state. A
 * range is active when its in point is not negative and lies before its out point; -1 marks a
 * point as unset. Play bounds come from the range and sequence end, and the play and shuttle
 * starts are then chosen within them. The end is exclusive for playback.
 */
#include "morvane/interface/geometry/timeline_commands.hpp"

#include <algorithm>

#include "morvane/interface/geometry/sampling.hpp"

namespace morvane::ui::geometry {

bool range_active(RangePoints range) { return range.in >= 0 && range.in < range.out; }

std::int32_t sequence_end(std::int32_t duration_ticks) { return std::max(duration_ticks, 0); }

PlayBounds play_bounds(RangePoints range, std::int32_t sequence_end_tick) {
    if (!range_active(range)) return {.start = 0, .end = sequence_end_tick};
    return {.start = range.in, .end = std::min(range.out, sequence_end_tick)};
}

std::int32_t play_from(std::int32_t playhead, PlayBounds bounds) {
    return bounds.start <= playhead && playhead < bounds.end ? playhead : bounds.start;
}

ShuttleStart shuttle(ShuttleDirection direction, bool playing, std::int32_t rate_num, std::int32_t playhead,
                     PlayBounds bounds) {
    if (direction == ShuttleDirection::forward) {
        // Capped before doubling, so an odd speed from elsewhere cannot overflow.
        const bool faster = playing && rate_num > 0;
        // Speeds in the same direction double up to the cap; a stopped or reversed transport
        // starts again at 1.
        return {.rate_num = faster ? std::min(std::min(rate_num, max_shuttle_rate) * 2, max_shuttle_rate) : 1,
                .playhead = playhead >= bounds.end ? bounds.start : playhead};
    }
    const bool faster = playing && rate_num < 0;
    // The mirror of forward: the caps are negative, and a playhead at or before the start jumps to
    // the end.
    return {.rate_num = faster ? std::max(std::max(rate_num, -max_shuttle_rate) * 2, -max_shuttle_rate) : -1,
            .playhead = playhead <= bounds.start ? bounds.end : playhead};
}

std::int32_t stepped_playhead(std::int32_t playhead, std::int32_t delta, std::int32_t sequence_end_tick) {
    return std::max(std::min(saturating_add(playhead, delta), sequence_end_tick), 0);
}

RangePoints with_range_in(RangePoints range, std::int32_t playhead) {
    range.in = playhead;
    // An out point that no longer lies after the new in point is cleared, so the range never ends
    // up inverted.
    if (range.out >= 0 && range.in >= range.out) range.out = -1;
    return range;
}

RangePoints with_range_out(RangePoints range, std::int32_t playhead) {
    // An out point at 0 could not enclose a tick, so the range stays as it was.
    if (playhead <= 0) return range;
    range.out = playhead;
    if (!(range.in < range.out)) range.in = -1;
    return range;
}

bool playhead_splits(std::int32_t clip_start, std::int32_t clip_duration, std::int32_t playhead) {
    // Both comparisons are strict, so neither part of a split would be empty.
    return clip_start < playhead && playhead < saturating_add(clip_start, clip_duration);
}

float zoom_anchor_tick(std::int32_t playhead, float zoom, float scroll_x, float viewport_width) {
    const double x = static_cast<double>(playhead) * zoom + scroll_x;
    if (x >= 0.0 && x <= viewport_width) return static_cast<float>(playhead);
    return static_cast<float>((static_cast<double>(viewport_width) * 0.5 - scroll_x) / zoom);
}

TimelineZoom zoom_anchored(TimelineZoom view, float zoom, float anchor_tick) {
    const float clamped = std::max(std::min(zoom, max_timeline_zoom), min_timeline_zoom);
    // Keeps tick * zoom + scroll_x constant for the anchor. Zooming from 1 to 2 around tick 100
    // with scroll -50 gives -150, and the tick stays at 50 pixels.
    const auto target = static_cast<float>((static_cast<double>(view.zoom) - clamped) * anchor_tick + view.scroll_x);
    return {.zoom = clamped, .scroll_x = std::min(target, 0.0f)};
}

}  // namespace morvane::ui::geometry
