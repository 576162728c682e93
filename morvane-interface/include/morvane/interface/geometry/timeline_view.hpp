#pragma once
// The timeline panel's coordinate rules: how big the scrolled content is,
// how a wheel turn over the lanes scrolls or zooms, how fast the lanes scroll
// while a gesture holds the pointer near an edge, which tick a press on the
// ruler names and which clips the lanes draw. QML binds to these and lays
// out.

#include <cstdint>

namespace morvane::ui::geometry {

// Width of the lanes content: the sequence plus five seconds of ticks, at
// `zoom` px per tick. A rate that is not positive adds nothing.
float timeline_content_width(std::int32_t duration_ticks, std::int32_t rate_num, std::int32_t rate_den, float zoom);

// Height of the rows: the empty row above the first track, then one row per
// track, `spacing` apart.
float timeline_content_height(std::int32_t track_count, float track_height, float spacing);

// A scroll offset pulled back into [min_offset, 0].
float clamp_scroll(float offset, float min_offset);

// The zoom after a zoom-wheel turn of `delta_y`: the turn moves the zoom
// control's 0..100 position (logarithmic over 0.05..40 px per tick) by 0.15
// per unit, within its ends.
float wheel_zoom(double zoom, double delta_y);

struct TimelineWheelInput {
    float zoom = 3.0f;
    float scroll_x = 0.0f, scroll_y = 0.0f;
    float min_scroll_x = 0.0f, min_scroll_y = 0.0f;
    float pointer_x = 0.0f;  // inside the lanes viewport
    float delta_x = 0.0f, delta_y = 0.0f;
    bool control = false, shift = false, meta = false;
};

struct TimelineWheel {
    bool zooms = false;
    float zoom = 0.0f;         // the new zoom, while `zooms`
    float anchor_tick = 0.0f;  // the tick to keep under the pointer, while `zooms`
    float scroll_x = 0.0f, scroll_y = 0.0f;

    friend bool operator==(const TimelineWheel&, const TimelineWheel&) = default;
};

// A wheel over the lanes: control or shift zooms about the pointer, meta
// turns a vertical wheel into horizontal scrolling, otherwise the larger
// delta picks the direction (a tie scrolls vertically).
TimelineWheel timeline_wheel(const TimelineWheelInput& in);

// The step per auto-scroll tick along one axis for a pointer at `pointer`
// over a viewport spanning [start, start + extent): positive within 32 px of
// the start (the content moves towards tick 0), negative within 32 px of the
// end, growing linearly to 16 px at the edge and on at the same rate past it
// (32 px a tick 32 px beyond the edge), up to 64 px; 0 elsewhere and for a
// value that is not a number.
float edge_scroll_step(float pointer, float start, float extent);

// The tick under ruler x: the rounded distance from tick 0 (halves away from
// zero), never before tick 0.
std::int32_t ruler_tick_at(float x, float scroll_x, float zoom);

// Ticks `first` to `last`, both included; empty while last < first.
struct TickSpan {
    std::int32_t first = 0, last = -1;

    friend bool operator==(const TickSpan&, const TickSpan&) = default;
};

// The ticks whose clips the lanes draw; a clip wholly outside them is not
// drawn at all. It is the ticks in view with as many again on either side,
// and `current` stays while it still holds every tick in view and is at
// most five times their count wide, so most scroll and zoom steps leave it
// (and every clip's visibility) alone. Without a positive zoom every tick
// is drawn.
TickSpan drawn_tick_span(TickSpan current, float scroll_x, float viewport_width, float zoom);

}  // namespace morvane::ui::geometry
