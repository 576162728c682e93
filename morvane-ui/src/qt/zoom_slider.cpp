/*
 * Converts between zoom and slider position through the geometry functions, and finds the zoom
 * that fits a duration. stepped takes and returns a position, so its result must go through
 * zoom_at to become a zoom.
 */
#include "morvane/ui/qt/zoom_slider.hpp"

#include "morvane/interface/geometry/zoom_slider.hpp"

namespace morvane::ui::qt {

ZoomSliderLib::ZoomSliderLib(QObject* parent) : QObject(parent) {}

float ZoomSliderLib::position_of(float zoom) const { return geometry::zoom_slider_position(zoom); }

float ZoomSliderLib::zoom_at(float position) const { return geometry::zoom_at_slider_position(position); }

float ZoomSliderLib::stepped(float position, int steps) const {
    return geometry::stepped_zoom_slider_position(position, steps);
}

float ZoomSliderLib::fit_zoom(int duration_ticks, float viewport_width) const {
    return geometry::fit_zoom(duration_ticks, viewport_width);
}

}  // namespace morvane::ui::qt
