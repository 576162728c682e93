#pragma once

namespace morvane::ui::geometry {

// The one conversion of a wheel event to logical pixels, used by every
// scrolling or zooming surface: the device's own pixel distance when it
// reports one (touchpads), otherwise 60 px per notch of a wheel (120 units of
// angle per notch), the three 20-px lines a Qt scroll area moves per notch.
float wheel_pixels(float pixel_delta, float angle_delta);

}  // namespace morvane::ui::geometry
