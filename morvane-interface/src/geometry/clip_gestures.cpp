/*
 * Turns pointer positions on the timeline into ticks, rows and marquee spans, and decides which
 * labels and badges a clip has room for. Pixel distances are divided by zoom, in pixels per tick,
 * and rounded, then saturated to int32. Rows are counted with one row pitch above the first track,
 * which is why the row formulas subtract 1. The functions share constants but no state.
 */
#include "morvane/interface/geometry/clip_gestures.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

namespace morvane::ui::geometry {

namespace {

constexpr double kTickLimit = 2147483647.0;
constexpr float kTrimHandle = 6.0f;
constexpr double kUnityEpsilon = 0.000001;

// Infinities end at the int32 limits here; NaN is caught first because clamp would let it through
// to the cast.
std::int32_t saturate(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<std::int32_t>(std::clamp(value, -kTickLimit - 1.0, kTickLimit));
}

bool near(double value, double target) { return std::abs(value - target) < kUnityEpsilon; }

}  // namespace

std::int32_t travel_ticks(double travel, double zoom) {
    // Written as a negated comparison so that a NaN zoom is refused along with zero and negative
    // ones.
    if (!(zoom > 0.0)) return 0;
    return saturate(std::round(travel / zoom));
}

std::int32_t drop_tick(double pointer_x, double lanes_x, double scroll_x, double zoom) {
    if (!(zoom > 0.0)) return 0;
    // With pointer 300, lanes at 100, scroll -50 and zoom 2 the tick is (300 - 100 + 50) / 2 =
    // 125. Places left of tick 0 give 0.
    return std::max(saturate(std::round((pointer_x - lanes_x - scroll_x) / zoom)), 0);
}

std::int32_t drop_row(double pointer_y, double lanes_y, double scroll_y, double row_pitch) {
    if (!(row_pitch > 0.0)) return -1;
    // At pitch 50, a pointer 120 px below the scrolled top gives floor(2.4) - 1 = row 1. The first
    // 50 px give -1, the same value as an unusable pitch.
    return saturate(std::floor((pointer_y - lanes_y - scroll_y) / row_pitch) - 1.0);
}

bool within_click(float press_x, float press_y, float x, float y) {
    return std::abs(x - press_x) <= click_distance_px && std::abs(y - press_y) <= click_distance_px;
}

bool marquee_started(float anchor_x, float anchor_y, float x, float y) {
    return !within_click(anchor_x, anchor_y, x, y);
}

MarqueeSpan marquee_span(float anchor_x, float anchor_y, float x, float y, float zoom, float row_pitch) {
    MarqueeSpan span;
    const double left = std::min(anchor_x, x);
    const double right = std::max(anchor_x, x);
    span.from_tick = travel_ticks(left, zoom);
    span.to_tick = travel_ticks(right, zoom);
    if (row_pitch > 0.0f) {
        // Rows stay fractional, so the span keeps how far into a row the marquee reaches.
        span.top_row = static_cast<float>(std::min(anchor_y, y) / static_cast<double>(row_pitch) - 1.0);
        span.bottom_row = static_cast<float>(std::max(anchor_y, y) / static_cast<double>(row_pitch) - 1.0);
    }
    return span;
}

// From 18 px up the handle has its full 6 px; below that it takes a third, so a 12 px clip gets 4
// px.
float trim_handle_width(float clip_width) { return std::max(std::min(clip_width / 3.0f, kTrimHandle), 0.0f); }

bool shows_label_strip(float clip_width) { return clip_width > 40.0f; }
bool shows_badges(float clip_width) { return clip_width > 50.0f; }
bool shows_duration(float clip_width) { return clip_width > 90.0f; }

float label_name_width(float natural_width, float clip_width) {
    const float room = shows_duration(clip_width) ? clip_width - 44.0f : clip_width - 8.0f;
    return std::max(std::min(natural_width, room), 0.0f);
}

AudioBadge audio_badge(bool volume_keyframed, float gain, float fade_in, float fade_out) {
    // The order sets the priority, since one badge is returned: keyframes hide the static gain,
    // and a muted clip with fades still reports Muted.
    if (volume_keyframed) return AudioBadge::Keyframed;
    if (std::abs(static_cast<double>(gain)) < kUnityEpsilon) return AudioBadge::Muted;
    if (!near(gain, 1.0)) return AudioBadge::Gain;
    if (fade_in > 0.0f || fade_out > 0.0f) return AudioBadge::Fades;
    return AudioBadge::None;
}

std::string gain_badge_text(float gain) {
    // nearbyint keeps the default rounding mode: halves to even.
    const double percent = std::nearbyint(static_cast<double>(gain) * 100.0);
    return fmt::format("{}%", saturate(percent));
}

bool is_generated_item(std::string_view key) {
    return key == "text" || key == "solid" || key == "rect" || key == "ellipse";
}

}  // namespace morvane::ui::geometry
