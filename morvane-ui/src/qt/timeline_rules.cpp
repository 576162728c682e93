/*
 * Answers questions about the timeline's size, scrolling, zoom and ticks by handing them to plain
 * functions in the geometry namespace. The methods repack arguments and results between the
 * Qt-side value types and geometry's own structs, and do no arithmetic themselves. Nothing is
 * stored between calls, so the caller holds the zoom, the scroll offsets and the tick span, and
 * passes them in each time.
 */
#include "morvane/ui/qt/timeline_rules.hpp"

#include <limits>

#include "morvane/interface/geometry/timeline_view.hpp"
#include "morvane/interface/geometry/wheel.hpp"

namespace morvane::ui::qt {

namespace geometry = morvane::ui::geometry;

float TimelineRules::content_width(int duration_ticks, int rate_num, int rate_den, float zoom) const {
    return geometry::timeline_content_width(duration_ticks, rate_num, rate_den, zoom);
}

float TimelineRules::content_height(int track_count, float track_height, float spacing) const {
    return geometry::timeline_content_height(track_count, track_height, spacing);
}

float TimelineRules::wheel_pixels(float pixel_delta, float angle_delta) const {
    return geometry::wheel_pixels(pixel_delta, angle_delta);
}

float TimelineRules::clamp_scroll(float offset, float min_offset) const {
    return geometry::clamp_scroll(offset, min_offset);
}

TimelineWheelValue TimelineRules::wheel(float zoom, float scroll_x, float scroll_y, float min_scroll_x,
                                        float min_scroll_y, float pointer_x, float delta_x, float delta_y,
                                        int modifiers) const {
    // modifiers is a mask of Qt::KeyboardModifier bits, so each key is tested on its own: Control
    // and Shift held together set both flags and leave meta false. On macOS, Qt by default reports
    // Command as ControlModifier and Control as MetaModifier.
    const geometry::TimelineWheel w = geometry::timeline_wheel({.zoom = zoom,
                                                                .scroll_x = scroll_x,
                                                                .scroll_y = scroll_y,
                                                                .min_scroll_x = min_scroll_x,
                                                                .min_scroll_y = min_scroll_y,
                                                                .pointer_x = pointer_x,
                                                                .delta_x = delta_x,
                                                                .delta_y = delta_y,
                                                                .control = (modifiers & Qt::ControlModifier) != 0,
                                                                .shift = (modifiers & Qt::ShiftModifier) != 0,
                                                                .meta = (modifiers & Qt::MetaModifier) != 0});
    return {
        .zooms = w.zooms, .zoom = w.zoom, .anchor_tick = w.anchor_tick, .scroll_x = w.scroll_x, .scroll_y = w.scroll_y};
}

float TimelineRules::edge_scroll_step(float pointer, float start, float extent) const {
    return geometry::edge_scroll_step(pointer, start, extent);
}

int TimelineRules::ruler_tick_at(float x, float scroll_x, float zoom) const {
    return geometry::ruler_tick_at(x, scroll_x, zoom);
}

TickSpanValue TimelineRules::drawn_tick_span(TickSpanValue current, float scroll_x, float viewport_width,
                                             float zoom) const {
    // The span in use goes in and the span to use comes out. The caller has to store the result to
    // have it as current next time.
    const geometry::TickSpan span =
        geometry::drawn_tick_span({.first = current.first, .last = current.last}, scroll_x, viewport_width, zoom);
    return {.first = span.first, .last = span.last};
}

TickSpanValue TimelineRules::every_tick() {
    // For int, min() is the lowest negative value, so the two ends take in every tick an int can
    // hold. Do not compute last - first on this span: the difference overflows int.
    return {.first = std::numeric_limits<int>::min(), .last = std::numeric_limits<int>::max()};
}

}  // namespace morvane::ui::qt
