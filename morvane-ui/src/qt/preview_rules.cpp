/*
 * Gives Qt callers the preview panel's rules for fitting the canvas, wheel input, handle hits,
 * labels, scrubbing and hiding idle controls. The geometry functions do the sums and the methods
 * turn the results into Qt types. Nothing is stored here: the caller keeps the idle count, passes
 * it through next_idle_ticks and asks controls_hidden about the result.
 */
#include "morvane/ui/qt/preview_rules.hpp"

#include "morvane/interface/geometry/preview_panel.hpp"

namespace morvane::ui::qt {

namespace geometry = morvane::ui::geometry;

QSizeF PreviewRules::fit(float view_width, float view_height, float canvas_width, float canvas_height) const {
    const geometry::FitSize size = geometry::fit_canvas(view_width, view_height, canvas_width, canvas_height);
    return {size.width, size.height};
}

QPointF PreviewRules::wheel_pixels(QPointF angle_delta, QPointF pixel_delta) const {
    const geometry::WheelPixels d =
        geometry::wheel_pixels(angle_delta.x(), angle_delta.y(), pixel_delta.x(), pixel_delta.y());
    return {d.x, d.y};
}

int PreviewRules::zone_at(const PreviewSelectionBox& box, float x, float y) const {
    // The two boxes share a name but are separate types, hence the copy field by field. A field
    // left out here would quietly take its default.
    const morvane::ui::PreviewSelectionBox row{.anchor_x = box.anchor_x,
                                               .anchor_y = box.anchor_y,
                                               .handle_x = box.handle_x,
                                               .handle_y = box.handle_y,
                                               .x1 = box.x1,
                                               .x2 = box.x2,
                                               .x3 = box.x3,
                                               .x4 = box.x4,
                                               .y1 = box.y1,
                                               .y2 = box.y2,
                                               .y3 = box.y3,
                                               .y4 = box.y4,
                                               .valid = box.valid};
    // The zone leaves as a plain int, so renumbering the zones changes what callers receive.
    return static_cast<int>(geometry::handle_zone(row, x, y));
}

QString PreviewRules::zoom_label(double zoom) const {
    return QString::number(geometry::zoom_percent(zoom)) + QLatin1Char('%');
}

bool PreviewRules::zoom_badge_filled(double zoom) const { return geometry::zoom_badge_filled(zoom); }

QString PreviewRules::rotation_label(double rotation) const {
    // U+00B0 is the degree sign, so 90 reads as "90°".
    return QString::number(geometry::rotation_degrees(rotation)) + QChar(0x00B0);
}

double PreviewRules::scrub_value(int playhead, int duration_ticks) const {
    return geometry::scrub_value(playhead, duration_ticks);
}

int PreviewRules::scrub_playhead(double value, int duration_ticks) const {
    return geometry::scrub_playhead(value, duration_ticks);
}

int PreviewRules::next_idle_ticks(int idle_ticks, bool bar_hovered) const {
    // Only the new count is taken from the result; controls_hidden works out the visibility from
    // it.
    return geometry::controls_idle_tick(idle_ticks, bar_hovered).idle_ticks;
}

// Strictly greater: a count equal to kControlsIdleTicks still shows the controls, and one more
// hides them.
bool PreviewRules::controls_hidden(int idle_ticks) const { return idle_ticks > geometry::kControlsIdleTicks; }

}  // namespace morvane::ui::qt
