#include "morvane/ui/qt/clip_rules.hpp"

#include "morvane/ui/geometry/clip_gestures.hpp"

namespace morvane::ui::qt {

namespace geometry = morvane::ui::geometry;

int ClipRules::travel_ticks(double travel, double zoom) const { return geometry::travel_ticks(travel, zoom); }

int ClipRules::drop_tick(double pointer_x, double lanes_x, double scroll_x, double zoom) const {
    return geometry::drop_tick(pointer_x, lanes_x, scroll_x, zoom);
}

int ClipRules::drop_row(double pointer_y, double lanes_y, double scroll_y, double row_pitch) const {
    return geometry::drop_row(pointer_y, lanes_y, scroll_y, row_pitch);
}

bool ClipRules::marquee_started(float anchor_x, float anchor_y, float x, float y) const {
    return geometry::marquee_started(anchor_x, anchor_y, x, y);
}

MarqueeSpanValue ClipRules::marquee_span(float anchor_x, float anchor_y, float x, float y, float zoom,
                                         float row_pitch) const {
    const geometry::MarqueeSpan span = geometry::marquee_span(anchor_x, anchor_y, x, y, zoom, row_pitch);
    return {span.from_tick, span.to_tick, span.top_row, span.bottom_row};
}

float ClipRules::trim_handle_width(float clip_width) const { return geometry::trim_handle_width(clip_width); }
bool ClipRules::shows_label_strip(float clip_width) const { return geometry::shows_label_strip(clip_width); }
bool ClipRules::shows_badges(float clip_width) const { return geometry::shows_badges(clip_width); }
bool ClipRules::shows_duration(float clip_width) const { return geometry::shows_duration(clip_width); }

float ClipRules::label_name_width(float natural_width, float clip_width) const {
    return geometry::label_name_width(natural_width, clip_width);
}

int ClipRules::audio_badge(bool volume_keyframed, float gain, float fade_in, float fade_out) const {
    return static_cast<int>(geometry::audio_badge(volume_keyframed, gain, fade_in, fade_out));
}

QString ClipRules::gain_badge_text(float gain) const { return QString::fromStdString(geometry::gain_badge_text(gain)); }

bool ClipRules::is_generated_item(const QString& key) const { return geometry::is_generated_item(key.toStdString()); }

}  // namespace morvane::ui::qt
