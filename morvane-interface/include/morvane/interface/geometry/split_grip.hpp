#pragma once
// The split grip beside the assistant panel: the grip sits on the panel's
// leading edge, so dragging it left widens the panel.

namespace morvane::ui::geometry {

// The panel's width for a pointer at `pointer_window_x` when the press was at
// `press_x` with the panel `press_width` wide, kept within
// [min_width, max_width] (the minimum first, then the maximum).
float split_panel_width(float press_width, float press_x, float pointer_window_x, float min_width, float max_width);

}  // namespace morvane::ui::geometry
