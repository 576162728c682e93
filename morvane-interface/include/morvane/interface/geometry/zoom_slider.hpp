#pragma once
// The toolbar's zoom control: a slider position from 0 to 100 on a
// logarithmic scale of the timeline zoom, so that equal slider distances are
// equal zoom ratios, the -/+ steps along it, and the zoom that fits the whole
// sequence into the track area.

#include <cstdint>

namespace morvane::ui::geometry {

// Position 0 is the lowest zoom and 100 the highest (800 times the lowest).
inline constexpr float zoom_slider_span = 100.0f;
// Positions one click on - or + moves the slider.
inline constexpr float zoom_slider_step = 8.0f;
// What Fit shows when there is nothing to fit or no width to fit it into.
inline constexpr float fallback_fit_zoom = 3.0f;

// The slider position that shows `zoom` (pixels per tick). Not clamped: a
// zoom inside [0.05, 40] lies inside [0, 100]. A zoom of 0 or less (never a
// stored zoom) gives position 0.
float zoom_slider_position(float zoom);

// The zoom at a slider position: 0.05 at 0, 40 at 100.
float zoom_at_slider_position(float position);

// The position after `steps` clicks (negative: zoom out), kept in [0, 100].
float stepped_zoom_slider_position(float position, int steps);

// The zoom that shows `duration_ticks` in `viewport_width` pixels with a
// twentieth of the length free after the end, kept in [0.05, 40]; 3 for an
// empty sequence or a track area without width.
float fit_zoom(std::int32_t duration_ticks, float viewport_width);

}  // namespace morvane::ui::geometry
