/*
 * Widens a panel as the pointer moves left of the press; the maximum is applied last, so it beats
 * a larger minimum.
 */
#include "morvane/interface/geometry/split_grip.hpp"

namespace morvane::ui::geometry {

float split_panel_width(float press_width, float press_x, float pointer_window_x, float min_width, float max_width) {
    float width = press_width - (pointer_window_x - press_x);
    if (min_width > width) width = min_width;
    if (max_width < width) width = max_width;
    return width;
}

}  // namespace morvane::ui::geometry
