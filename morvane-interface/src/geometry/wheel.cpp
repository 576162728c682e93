/*
 * Prefers the pixel delta; otherwise an angle delta of 120 becomes 60 pixels.
 */
#include "morvane/interface/geometry/wheel.hpp"

namespace morvane::ui::geometry {

float wheel_pixels(float pixel_delta, float angle_delta) {
    return pixel_delta != 0.0f ? pixel_delta : angle_delta * 0.5f;
}

}  // namespace morvane::ui::geometry
