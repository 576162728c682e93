/*
 * Maps between timeline ticks and pixels, and turns wheel and edge-drag input into scrolling or
 * zooming. A tick is drawn at tick * zoom + scroll_x, so scroll offsets are zero or negative and
 * the inverse mapping subtracts them first. Wheel input either zooms, with an anchor tick reported
 * alongside, or scrolls along one axis.
 */
#include "morvane/interface/geometry/timeline_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvane::ui::geometry {

namespace {

constexpr double kMinZoom = 0.05;
constexpr double kZoomRange = 800.0;  // 40 / 0.05
// The natural logarithm of kZoomRange; the two must change together, or wheel_zoom would drift
// even with no wheel movement.
constexpr double kLnZoomRange = 6.684611727667927;
constexpr float kEdgeBand = 32.0f;
constexpr float kEdgeStep = 16.0f;
constexpr float kEdgeMaxStep = 64.0f;

}  // namespace

float timeline_content_width(std::int32_t duration_ticks, std::int32_t rate_num, std::int32_t rate_den, float zoom) {
    // Five seconds of free space follow the last tick; an unusable rate leaves no tail.
    const double tail = rate_num > 0 && rate_den > 0 ? 5.0 * rate_num / rate_den : 0.0;
    return static_cast<float>((static_cast<double>(duration_ticks) + tail) * zoom);
}

float timeline_content_height(std::int32_t track_count, float track_height, float spacing) {
    const float n = static_cast<float>(std::max(track_count, 0));
    // One track height is added beyond the tracks, so an empty timeline still has height.
    return (n + 1.0f) * track_height + n * spacing;
}

// The lower limit is applied last, so it wins should it ever be above 0.
float clamp_scroll(float offset, float min_offset) { return std::max(min_offset, std::min(offset, 0.0f)); }

float wheel_zoom(double zoom, double delta_y) {
    if (!(zoom > 0.0)) zoom = kMinZoom;
    // Zoom becomes a position from 0 to 100 on a logarithmic scale, so equal wheel steps multiply
    // the zoom equally. A delta of 100 moves 15 positions, a factor of about 2.7.
    const double position = 100.0 * std::log(zoom / kMinZoom) / kLnZoomRange;
    const double next = std::max(std::min(position + 0.15 * delta_y, 100.0), 0.0);
    return static_cast<float>(kMinZoom * std::pow(kZoomRange, next / 100.0));
}

TimelineWheel timeline_wheel(const TimelineWheelInput& in) {
    TimelineWheel out{.scroll_x = in.scroll_x, .scroll_y = in.scroll_y};
    if (in.control || in.shift) {
        out.zooms = true;
        out.zoom = wheel_zoom(in.zoom, in.delta_y);
        // The tick under the pointer, taken with the zoom from before this step.
        out.anchor_tick =
            in.zoom > 0.0f
                ? static_cast<float>((static_cast<double>(in.pointer_x) - in.scroll_x) / static_cast<double>(in.zoom))
                : 0.0f;
    } else if (in.meta) {
        // The vertical wheel delta drives horizontal scrolling here.
        out.scroll_x = clamp_scroll(in.scroll_x + in.delta_y, in.min_scroll_x);
    } else if (std::abs(in.delta_x) > std::abs(in.delta_y)) {
        out.scroll_x = clamp_scroll(in.scroll_x + in.delta_x, in.min_scroll_x);
    } else {
        out.scroll_y = clamp_scroll(in.scroll_y + in.delta_y, in.min_scroll_y);
    }
    return out;
}

float edge_scroll_step(float pointer, float start, float extent) {
    // How deep into the band (and on past the edge) the pointer is, as a
    // speed: the same slope inside the band and beyond it.
    const auto speed = [](float depth) { return std::min(kEdgeStep * depth / kEdgeBand, kEdgeMaxStep); };
    // A value that is not finite would otherwise reach the scroll offset.
    if (!std::isfinite(pointer) || !std::isfinite(start) || !std::isfinite(extent)) return 0.0f;
    // A pointer on the edge itself is 32 deep and scrolls 16; the cap of 64 is reached at depth
    // 128. Where the two bands overlap, the start band wins.
    if (pointer < start + kEdgeBand) return speed(start + kEdgeBand - pointer);
    const float end_band = start + extent - kEdgeBand;
    if (pointer > end_band) return -speed(pointer - end_band);
    return 0.0f;
}

std::int32_t ruler_tick_at(float x, float scroll_x, float zoom) {
    if (!(zoom > 0.0f)) return 0;
    const double tick = std::round((static_cast<double>(x) - scroll_x) / static_cast<double>(zoom));
    const float narrowed = static_cast<float>(tick);
    // Also catches NaN, since the comparison is then false.
    if (!(narrowed > 0.0f)) return 0;
    // The cap stays below the 32-bit maximum, which keeps the cast defined.
    return static_cast<std::int32_t>(std::min(narrowed, 2.0e9f));
}

TickSpan drawn_tick_span(TickSpan current, float scroll_x, float viewport_width, float zoom) {
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    if (!(zoom > 0.0f)) return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    const double first_seen = std::floor(-static_cast<double>(scroll_x) / zoom);
    const double last_seen = std::ceil((std::max(static_cast<double>(viewport_width), 0.0) - scroll_x) / zoom);
    const double seen = last_seen - first_seen + 1.0;
    // Reuses the span while it covers the view and is at most five views long. With 0 to 100 in
    // view, seen is 101 and the new span is -101 to 201, so short scrolls cause no change; zooming
    // in far enough replaces it.
    if (current.first <= first_seen && current.last >= last_seen &&
        static_cast<double>(current.last) - current.first + 1.0 <= 5.0 * seen)
        return current;
    return {static_cast<std::int32_t>(std::clamp(first_seen - seen, kLowest, kHighest)),
            static_cast<std::int32_t>(std::clamp(last_seen + seen, kLowest, kHighest))};
}

}  // namespace morvane::ui::geometry
