/*
 * Sizes transition pills and labels trims in the timeline. A pill counts two equal halves around
 * its cut, so a resize drag changes the duration by twice the pointer's distance.
 */
#include "morvane/interface/geometry/timeline_overlays.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace morvane::ui::geometry {

namespace {
constexpr float kMinPillWidth = 18.0f;
}  // namespace

float transition_pill_width(std::int32_t duration, float zoom) {
    const float half = static_cast<float>(duration) * 0.5f * zoom;
    return std::max(2.0f * half, kMinPillWidth);
}

// At zoom 2, dragging 10 pixels right adds 10 * 2 / 2 = 10 ticks. The result is at least 1, also
// when the zoom is unusable.
std::int32_t resized_transition_duration(double pointer_x, double press_x, double zoom, std::int32_t base_duration) {
    if (!(zoom > 0.0)) return std::max(base_duration, 1);
    const double proposed = std::round((pointer_x - press_x) * 2.0 / zoom) + static_cast<double>(base_duration);
    // The duration travels as a float before it becomes whole ticks again.
    const auto ticks = static_cast<std::int32_t>(static_cast<float>(proposed));
    return std::max(ticks, 1);
}

std::string trim_change_text(std::int32_t new_duration, std::int32_t origin_duration) {
    // Widened first, so the difference of two 32-bit durations cannot overflow.
    const std::int64_t change = static_cast<std::int64_t>(new_duration) - origin_duration;
    return change >= 0 ? fmt::format("+{}", change) : fmt::format("{}", change);
}

}  // namespace morvane::ui::geometry
