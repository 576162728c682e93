/*
 * Answers clip gesture and label questions by calling shared geometry functions, and keeps one
 * clip's derived layout values up to date. The first class is stateless and converts only at the
 * edges: enums to int, strings to and from QString, a span to a value struct. The second holds
 * five inputs and seven results. Each setter stores its input, announces it and runs update(),
 * which recomputes the results and announces those that changed.
 */
#include "morvane/ui/qt/clip_rules.hpp"

#include "morvane/ui/qt/callback.hpp"

#include "morvane/interface/geometry/clip_decorations.hpp"
#include "morvane/interface/geometry/clip_gestures.hpp"

namespace morvane::ui::qt {

namespace geometry = morvane::ui::geometry;

int ClipRules::travel_ticks(double travel, double zoom) const { return geometry::travel_ticks(travel, zoom); }

int ClipRules::drop_tick(double pointer_x, double lanes_x, double scroll_x, double zoom) const {
    return geometry::drop_tick(pointer_x, lanes_x, scroll_x, zoom);
}

int ClipRules::drop_row(double pointer_y, double lanes_y, double scroll_y, double row_pitch) const {
    return geometry::drop_row(pointer_y, lanes_y, scroll_y, row_pitch);
}

bool ClipRules::within_click(float press_x, float press_y, float x, float y) const {
    return geometry::within_click(press_x, press_y, x, y);
}

bool ClipRules::marquee_started(float anchor_x, float anchor_y, float x, float y) const {
    return geometry::marquee_started(anchor_x, anchor_y, x, y);
}

MarqueeSpanValue ClipRules::marquee_span(float anchor_x, float anchor_y, float x, float y, float zoom,
                                         float row_pitch) const {
    const geometry::MarqueeSpan span = geometry::marquee_span(anchor_x, anchor_y, x, y, zoom, row_pitch);
    // Filled by position, so the fields of MarqueeSpanValue have to stay in this order: ticks
    // first, then rows.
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

// Runs update() once so the results match the default inputs even if no setter is ever called with
// a different value.
ClipLayout::ClipLayout(QObject* parent) : QObject(parent) { update(); }

void ClipLayout::set_clip_width(double value) {
    // An equal value stops here, so neither the signal nor the recomputation runs. Otherwise the
    // input's signal goes out before update(), and a directly connected handler still reads the
    // earlier results.
    if (!assign(clip_width_, value)) return;
    emit clip_width_changed();
    update();
}

void ClipLayout::set_name_width(double value) {
    if (!assign(name_width_, value)) return;
    emit name_width_changed();
    update();
}

void ClipLayout::set_fade_in(double value) {
    if (!assign(fade_in_, value)) return;
    emit fade_in_changed();
    update();
}

void ClipLayout::set_fade_out(double value) {
    if (!assign(fade_out_, value)) return;
    emit fade_out_changed();
    update();
}

void ClipLayout::set_duration_secs(double value) {
    // Only the two fade widths read the duration; the other results come out equal in update() and
    // stay silent.
    if (!assign(duration_secs_, value)) return;
    emit duration_secs_changed();
    update();
}

// The same conversions the invokables make: every width is taken as a float.
void ClipLayout::update() {
    const auto width = static_cast<float>(clip_width_);
    // A result is announced only when it differs: if a clip grows and its badges are shown at both
    // widths, shows_badges_changed is not emitted.
    if (assign(shows_label_strip_, geometry::shows_label_strip(width))) emit shows_label_strip_changed();
    if (assign(shows_badges_, geometry::shows_badges(width))) emit shows_badges_changed();
    if (assign(shows_duration_, geometry::shows_duration(width))) emit shows_duration_changed();
    if (assign(trim_handle_width_, geometry::trim_handle_width(width))) emit trim_handle_width_changed();
    if (assign(label_name_width_, geometry::label_name_width(static_cast<float>(name_width_), width)))
        emit label_name_width_changed();
    // Depends on the fade, the duration and the clip width, so the setters of these three must
    // reach update(). The duration stays a double, as in ClipDecorationRules::fade_width.
    if (assign(fade_in_width_, geometry::fade_width(static_cast<float>(fade_in_), duration_secs_, width)))
        emit fade_in_width_changed();
    if (assign(fade_out_width_, geometry::fade_width(static_cast<float>(fade_out_), duration_secs_, width)))
        emit fade_out_width_changed();
}

}  // namespace morvane::ui::qt
