/*
 * Holds the arithmetic behind a preview panel and its controls: fitting the canvas or an image
 * into a box, finding the handle under the pointer, and converting between playhead ticks and a
 * scrub bar's 0 to 100. The functions are independent and keep no state; controls_idle_tick hands
 * its count back for the caller to pass in again.
 */
#include "morvane/interface/geometry/preview_panel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "morvane/interface/geometry/wheel.hpp"

namespace morvane::ui::geometry {

namespace {

// std::min would pass a NaN first operand through; here it loses.
double min_ignoring_nan(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}

std::int32_t round_away(double value) {
    const double rounded = std::round(value);  // halves away from zero
    // Casting a NaN or an out-of-range double to an integer is undefined, so non-finite values
    // become 0 and the rest are clamped first.
    if (!std::isfinite(rounded)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(rounded, lo, hi));
}

}  // namespace

FitSize fit_canvas(float view_width, float view_height, float canvas_width, float canvas_height) {
    const double aspect = static_cast<double>(canvas_width) / static_cast<double>(canvas_height);
    // The tighter side decides: a 1000 by 500 view and a 16:9 canvas give a width of about 889,
    // and dividing by the aspect returns the height of 500.
    const double width = min_ignoring_nan(view_width, static_cast<double>(view_height) * aspect);
    return {static_cast<float>(width), static_cast<float>(width / aspect)};
}

FrameRect contain_rect(float box_width, float box_height, float image_width, float image_height) {
    if (!(box_width > 0.0f) || !(box_height > 0.0f) || !(image_width > 0.0f) || !(image_height > 0.0f)) return {};
    // Not capped at 1, so an image smaller than the box is enlarged to fill it.
    const double scale =
        std::min(static_cast<double>(box_width) / image_width, static_cast<double>(box_height) / image_height);
    const double width = image_width * scale;
    const double height = image_height * scale;
    return {static_cast<float>((box_width - width) * 0.5), static_cast<float>((box_height - height) * 0.5),
            static_cast<float>(width), static_cast<float>(height)};
}

WheelPixels wheel_pixels(double angle_x, double angle_y, double pixel_x, double pixel_y) {
    // The per-axis overload takes the pixel value before the angle, the reverse of this one.
    return {wheel_pixels(static_cast<float>(pixel_x), static_cast<float>(angle_x)),
            wheel_pixels(static_cast<float>(pixel_y), static_cast<float>(angle_y))};
}

HandleZone handle_zone(const PreviewSelectionBox& box, float x, float y) {
    if (!box.valid) return HandleZone::none;
    // The order is the priority: on a small box where handles overlap, rotation and anchor win
    // over the corners.
    const std::array<std::pair<HandleZone, std::array<float, 2>>, 6> points{{
        {HandleZone::rotation, {box.handle_x, box.handle_y}},
        {HandleZone::anchor, {box.anchor_x, box.anchor_y}},
        {HandleZone::corner_1, {box.x1, box.y1}},
        {HandleZone::corner_2, {box.x2, box.y2}},
        {HandleZone::corner_3, {box.x3, box.y3}},
        {HandleZone::corner_4, {box.x4, box.y4}},
    }};
    for (const auto& [zone, point] : points) {
        const double dx = static_cast<double>(x) - point[0];
        const double dy = static_cast<double>(y) - point[1];
        if (dx * dx + dy * dy <= kHandleRadius * kHandleRadius) return zone;
    }
    return HandleZone::none;
}

std::int32_t zoom_percent(double zoom) { return round_away(zoom * 100.0); }

bool zoom_badge_filled(double zoom) { return std::abs(zoom - 1.0) > 0.001; }

std::int32_t rotation_degrees(double rotation) { return round_away(rotation); }

float scrub_value(std::int32_t playhead, std::int32_t duration_ticks) {
    if (duration_ticks < 1) return 0.0f;
    // The product is made in double, since an int32 playhead times 100 could overflow.
    return static_cast<float>(static_cast<double>(playhead) * 100.0 / duration_ticks);
}

std::int32_t scrub_playhead(double value, std::int32_t duration_ticks) {
    return round_away(value / 100.0 * duration_ticks);
}

IdleTick controls_idle_tick(std::int32_t idle_ticks, bool bar_hovered) {
    if (bar_hovered) return {0, false};
    // The flag turns true on the first tick past kControlsIdleTicks, and hovering starts the count
    // over.
    const std::int32_t next = idle_ticks + 1;
    return {next, next > kControlsIdleTicks};
}

}  // namespace morvane::ui::geometry
