/*
 * Maps between a scroll position and the thumb of a scroll bar. Positions run from 0 at the start
 * down to minus the scroll maximum, while thumb offsets grow from 0. Presses and drags first work
 * out the thumb, then turn pointer distance into content distance by the ratio of the maximum to
 * the free track.
 */
#include "morvane/interface/widgets/scroll_bar.hpp"

#include <algorithm>
#include <cmath>

namespace morvane::ui::widgets {

namespace {

// Lengths come from layout bindings; a NaN or negative one (a size not yet
// laid out) counts as 0 so the bar never paints or scrolls by garbage.
float length_or_zero(float value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; }

float clamp_position(float position, float maximum) {
    if (!std::isfinite(position)) return 0.0f;
    return std::clamp(position, -maximum, 0.0f);
}

}  // namespace

float scroll_maximum(float content_size, float viewport_size) {
    return std::max(length_or_zero(content_size) - length_or_zero(viewport_size), 0.0f);
}

ScrollThumb scroll_thumb(const ScrollTrack& bar, float position) {
    const float track = length_or_zero(bar.track_length);
    const float content = length_or_zero(bar.content_size);
    const float viewport = length_or_zero(bar.viewport_size);
    const float shortest = std::min(length_or_zero(bar.min_thumb_length), track);
    // A track of 100 with content 400 and viewport 100 gives a thumb of 25 and 75 of free track;
    // position -150 of 300 then puts it at 37.5. The divisors are kept at 1 or more so that empty
    // content cannot divide by zero.
    const float visible_share = std::min(track * viewport / std::max(content, 1.0f), track);
    ScrollThumb thumb;
    thumb.length = std::max(shortest, visible_share);
    thumb.free_track = std::max(track - thumb.length, 0.0f);
    const float maximum = scroll_maximum(content, viewport);
    const float scrolled = std::isfinite(position) ? -position : 0.0f;
    thumb.offset = std::clamp(thumb.free_track * scrolled / std::max(maximum, 1.0f), 0.0f, thumb.free_track);
    return thumb;
}

float scroll_press_position(const ScrollTrack& bar, float position, float pointer) {
    const ScrollThumb thumb = scroll_thumb(bar, position);
    if (thumb.free_track <= 0.0f || !std::isfinite(pointer)) return position;
    // A press on the thumb itself must not move it, as it may begin a drag.
    if (pointer >= thumb.offset && pointer <= thumb.offset + thumb.length) return position;
    const float maximum = scroll_maximum(bar.content_size, bar.viewport_size);
    // A press elsewhere centers the thumb on the pointer.
    return clamp_position(-(pointer - thumb.length / 2.0f) * maximum / thumb.free_track, maximum);
}

// Both start values must be those of the drag's beginning, because the whole pointer distance is
// applied each time.
float scroll_drag_position(const ScrollTrack& bar, float start_position, float start_pointer, float pointer) {
    const ScrollThumb thumb = scroll_thumb(bar, start_position);
    if (thumb.free_track <= 0.0f || !std::isfinite(pointer) || !std::isfinite(start_pointer)) return start_position;
    const float maximum = scroll_maximum(bar.content_size, bar.viewport_size);
    return clamp_position(start_position - (pointer - start_pointer) * maximum / thumb.free_track, maximum);
}

}  // namespace morvane::ui::widgets
