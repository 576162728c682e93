/*
 * Computes the launch window's list and card sizes, list scrolling and the threshold for a window
 * drag. Heights and the badge go through the same clamped row count, so they agree for negative or
 * very large counts.
 */
#include "morvane/interface/launch/launch_layout.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace morvane::ui::launch {

int shown_recent_rows(int count) { return std::clamp(count, 0, max_recent_rows); }

const char* recent_badge_text(int count) {
    // Raising max_recent_rows needs more texts here, or the added entries would be null.
    static constexpr std::array<const char*, max_recent_rows + 1> texts{"0", "1", "2", "3", "4", "5",
                                                                        "6", "7", "8", "9", "10"};
    return texts[static_cast<std::size_t>(shown_recent_rows(count))];
}

float recent_list_content_height(int count) {
    return static_cast<float>(shown_recent_rows(count)) * (recent_row_height + recent_row_gap);
}

float recent_list_min_height(int count) {
    return static_cast<float>(std::min(shown_recent_rows(count), least_recent_rows)) *
           (recent_row_height + recent_row_gap);
}

float recent_list_scrolled(float offset, float pixels, float content_height, float view_height) {
    // Content shorter than the view, or a size that is not finite, leaves no room to scroll.
    const float end = std::isfinite(content_height) && std::isfinite(view_height)
                          ? std::max(content_height - view_height, 0.0f)
                          : 0.0f;
    // An unusable offset or movement returns the list to the top.
    const float next = std::isfinite(offset) && std::isfinite(pixels) ? offset + pixels : 0.0f;
    return std::clamp(next, 0.0f, end);
}

bool starts_window_drag(float dx, float dy) { return std::fabs(dx) > drag_slop || std::fabs(dy) > drag_slop; }

float first_card_width(float content_width, float first_card_min_width) {
    const float left = content_width - card_spacing - second_card_width;
    // The minimum is applied last, so in a narrow window the card keeps it even beyond the space
    // left.
    return std::max(std::min(left, first_card_max_width), first_card_min_width);
}

}  // namespace morvane::ui::launch
