/*
 * Converts between timeline zoom and slider position on a logarithmic scale, and picks a zoom that
 * fits a sequence. Equal slider distances therefore multiply the zoom by equal factors.
 */
#include "morvane/interface/geometry/zoom_slider.hpp"

#include <algorithm>
#include <cmath>

#include "morvane/interface/geometry/timeline_commands.hpp"

namespace morvane::ui::geometry {
namespace {

// Highest zoom over lowest zoom.
constexpr double zoom_ratio = 800.0;
// A twentieth of the sequence stays free after its end.
constexpr double fit_margin = 1.05;

}  // namespace

float zoom_slider_position(float zoom) {
    if (!(zoom > 0.0f)) return 0.0f;
    // The lowest zoom has ratio 1 and lands at 0, a ratio of 800 at the full span. The middle is
    // about 28 times the lowest zoom.
    const double ratio = static_cast<double>(zoom) / static_cast<double>(min_timeline_zoom);
    return static_cast<float>(static_cast<double>(zoom_slider_span) * std::log(ratio) / std::log(zoom_ratio));
}

float zoom_at_slider_position(float position) {
    return static_cast<float>(static_cast<double>(min_timeline_zoom) *
                              std::pow(zoom_ratio, static_cast<double>(position) / zoom_slider_span));
}

float stepped_zoom_slider_position(float position, int steps) {
    const double moved = static_cast<double>(position) + static_cast<double>(steps) * zoom_slider_step;
    // Steps past either end stop there.
    return static_cast<float>(std::clamp(moved, 0.0, static_cast<double>(zoom_slider_span)));
}

float fit_zoom(std::int32_t duration_ticks, float viewport_width) {
    if (duration_ticks < 1 || !(viewport_width > 0.0f)) return fallback_fit_zoom;
    // A sequence of 1000 ticks in 1050 pixels gives zoom 1, before the limits apply.
    const double zoom = static_cast<double>(viewport_width) / (static_cast<double>(duration_ticks) * fit_margin);
    return static_cast<float>(
        std::clamp(zoom, static_cast<double>(min_timeline_zoom), static_cast<double>(max_timeline_zoom)));
}

}  // namespace morvane::ui::geometry
