/*
 * Gives Qt callers the timeline geometry for transition pills and trim labels, passing each call
 * on unchanged; the one conversion made here turns the trim text from a UTF-8 std::string into a
 * QString.
 */
#include "morvane/ui/qt/overlay_rules.hpp"

#include "morvane/interface/geometry/timeline_overlays.hpp"

namespace morvane::ui::qt {

namespace geometry = morvane::ui::geometry;

float OverlayRules::transition_pill_width(int duration, float zoom) const {
    return geometry::transition_pill_width(duration, zoom);
}

int OverlayRules::resized_transition_duration(double pointer_x, double press_x, double zoom, int base_duration) const {
    return geometry::resized_transition_duration(pointer_x, press_x, zoom, base_duration);
}

QString OverlayRules::trim_change_text(int new_duration, int origin_duration) const {
    return QString::fromStdString(geometry::trim_change_text(new_duration, origin_duration));
}

}  // namespace morvane::ui::qt
