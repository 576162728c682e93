#include "morvane/interface/launch/launch_layout.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace morvane::ui::launch {
namespace {

struct CountCase {
    int model_rows;
    int shown;
    std::string badge;
    float content_height;
    float min_height;
};

// The list and its badge agree on every model size, including the rows
// past the cap that a model may hold when something other than the recent
// file fills it.
TEST(LaunchRecentRows, ShownRowsBadgeAndHeightAgree) {
    const CountCase cases[] = {
        {-1, 0, "0", 0.0f, 0.0f},       {0, 0, "0", 0.0f, 0.0f},        {1, 1, "1", 54.0f, 54.0f},
        {2, 2, "2", 108.0f, 108.0f},    {3, 3, "3", 162.0f, 162.0f},    {4, 4, "4", 216.0f, 162.0f},
        {9, 9, "9", 486.0f, 162.0f},    {10, 10, "10", 540.0f, 162.0f}, {11, 10, "10", 540.0f, 162.0f},
        {12, 10, "10", 540.0f, 162.0f},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.model_rows);
        EXPECT_EQ(shown_recent_rows(c.model_rows), c.shown);
        EXPECT_EQ(std::string(recent_badge_text(c.model_rows)), c.badge);
        EXPECT_FLOAT_EQ(recent_list_content_height(c.model_rows), c.content_height);
        EXPECT_FLOAT_EQ(recent_list_min_height(c.model_rows), c.min_height);
    }
}

// A wheel turn scrolls the list within its rows: never above the first
// row nor past the last row's bottom, and not at all while every row fits.
TEST(LaunchRecentRows, WheelScrollStaysWithinTheRows) {
    struct Case {
        float offset, pixels, content, view, scrolled;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0, 60, 540, 162, 60},      {0, -60, 540, 162, 0}, {350, 60, 540, 162, 378}, {378, 60, 540, 162, 378},
        {378, -120, 540, 162, 258}, {0, 60, 162, 300, 0},  {40, 0, 162, 300, 0},     {0, nan, 540, 162, 0},
        {nan, 60, 540, 162, 0},     {0, 60, 540, nan, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(recent_list_scrolled(c.offset, c.pixels, c.content, c.view), c.scrolled)
            << c.offset << " " << c.pixels << " " << c.content << " " << c.view;
    }
}

struct DragCase {
    float dx;
    float dy;
    bool starts;
};

TEST(LaunchHeaderDrag, StartsOnlyPastTheSlopOnEitherAxis) {
    const DragCase cases[] = {
        {0.0f, 0.0f, false}, {2.0f, 2.0f, false}, {-2.0f, -2.0f, false}, {2.0f, -2.0f, false}, {3.0f, 0.0f, true},
        {0.0f, 3.0f, true},  {-3.0f, 0.0f, true}, {0.0f, -2.5f, true},   {2.01f, 0.0f, true},  {1.0f, -3.0f, true},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        EXPECT_EQ(starts_window_drag(c.dx, c.dy), c.starts);
    }
}

struct CardCase {
    float content_width;
    float min_width;
    float first_width;
};

TEST(LaunchCardRow, FirstCardTakesWhatTheSecondLeavesUpToTheCap) {
    const CardCase cases[] = {
        // A 1280 window: 1280 - 252 rail - 2 * 30 margin = 968.
        {968.0f, 120.0f, 638.0f},
        // A 1400 window: 1088 would leave 758, capped at 700.
        {1088.0f, 120.0f, 700.0f},
        // Exactly at the cap.
        {1030.0f, 120.0f, 700.0f},
        // Narrow: the card keeps its own minimum and the row overflows.
        {400.0f, 120.0f, 120.0f},
        {0.0f, 120.0f, 120.0f},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.content_width);
        EXPECT_FLOAT_EQ(first_card_width(c.content_width, c.min_width), c.first_width);
    }
}

}  // namespace
}  // namespace morvane::ui::launch
