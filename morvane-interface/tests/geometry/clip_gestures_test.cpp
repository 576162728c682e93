#include "morvane/interface/geometry/clip_gestures.hpp"

#include <gtest/gtest.h>

namespace morvane::ui::geometry {
namespace {

TEST(ClipGestures, TravelTicksRoundHalvesAwayFromZero) {
    struct Case {
        double travel, zoom;
        std::int32_t ticks;
    };
    const Case cases[] = {
        {0, 3, 0},
        {4.5, 3, 2},
        {-4.5, 3, -2},  // 1.5 ticks either way
        {4.4, 3, 1},
        {-4.4, 3, -1},
        {50, 3, 17},  //
        {10, 0, 0},
        {10, -1, 0},            // no zoom, no ticks
        {1e12, 1, 2147483647},  // saturates
    };
    for (const Case& c : cases) EXPECT_EQ(travel_ticks(c.travel, c.zoom), c.ticks) << c.travel << " at " << c.zoom;
}

TEST(ClipGestures, DropTickAndRowUnderTheLibraryPointer) {
    // Lanes at window (160, 100), scrolled 30 px left, 3 px per tick, rows 68 px.
    EXPECT_EQ(drop_tick(160 + 60, 160, -30, 3), 30);
    EXPECT_EQ(drop_tick(161, 160, 0, 3), 0);        // 1/3 tick rounds down
    EXPECT_EQ(drop_tick(100, 160, 0, 3), 0);        // left of the lanes: never before 0
    EXPECT_EQ(drop_tick(164.5, 160, 0, 3), 2);      // 1.5 ticks rounds up
    EXPECT_EQ(drop_row(100 + 10, 100, 0, 68), -1);  // the empty row above the first track
    EXPECT_EQ(drop_row(100 + 68, 100, 0, 68), 0);
    EXPECT_EQ(drop_row(100 + 68 * 3 - 1, 100, 0, 68), 1);
    EXPECT_EQ(drop_row(100 + 68 * 3, 100, -68, 68), 3);  // scrolled down one row
    EXPECT_EQ(drop_row(50, 100, 0, 68), -2);
}

TEST(ClipGestures, MarqueeStartsPastThreePixels) {
    EXPECT_FALSE(marquee_started(10, 10, 13, 13));
    EXPECT_FALSE(marquee_started(10, 10, 7, 7));
    EXPECT_TRUE(marquee_started(10, 10, 14, 10));
    EXPECT_TRUE(marquee_started(10, 10, 10, 6));
}

// One click distance for every gesture: a release it holds edits nothing,
// and the same travel is where a press on empty space turns into a marquee.
TEST(ClipGestures, AReleaseWithinThreePixelsOfItsPressIsAClick) {
    struct Case {
        float x, y;
        bool click;
    };
    const Case cases[] = {
        {10, 10, true},      // released where it was pressed
        {12, 10, true},      // 2 px
        {13, 13, true},      // 3 px on both axes still clicks
        {7, 7, true},        // either way
        {14, 10, false},     // 4 px right
        {10, 6, false},      // 4 px up
        {13.5f, 10, false},  // half a pixel past
        {6, 13, false},      // past on one axis, within on the other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(within_click(10, 10, c.x, c.y), c.click);
        EXPECT_EQ(marquee_started(10, 10, c.x, c.y), !c.click);
    }
}

TEST(ClipGestures, MarqueeSpanIsTheSameWhicheverWayItIsDrawn) {
    const MarqueeSpan down_right = marquee_span(30, 34, 90, 170, 3, 68);
    EXPECT_EQ(down_right, (MarqueeSpan{10, 30, -0.5f, 1.5f}));
    EXPECT_EQ(marquee_span(90, 170, 30, 34, 3, 68), down_right);
    EXPECT_EQ(marquee_span(30, 170, 90, 34, 3, 68), down_right);
    // Reaching above the first track gives a row below 0; halves of ticks round up.
    const MarqueeSpan top = marquee_span(4.5, 0, 7.5, 10, 3, 68);
    EXPECT_EQ(top.from_tick, 2);
    EXPECT_EQ(top.to_tick, 3);
    EXPECT_FLOAT_EQ(top.top_row, -1.0f);
}

TEST(ClipGestures, TrimHandlesAndLabelStripFollowTheClipWidth) {
    struct Case {
        float width, handle;
        bool strip, badges, duration;
    };
    const Case cases[] = {
        {0, 0, false, false, false},  {12, 4, false, false, false},   {18, 6, false, false, false},
        {40, 6, false, false, false}, {40.5f, 6, true, false, false}, {50, 6, true, false, false},
        {51, 6, true, true, false},   {90, 6, true, true, false},     {90.5f, 6, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(trim_handle_width(c.width), c.handle) << c.width;
        EXPECT_EQ(shows_label_strip(c.width), c.strip) << c.width;
        EXPECT_EQ(shows_badges(c.width), c.badges) << c.width;
        EXPECT_EQ(shows_duration(c.width), c.duration) << c.width;
    }
    // Up to 90 px the name may use the strip less 8 px, above it less 44 px.
    EXPECT_FLOAT_EQ(label_name_width(200, 90), 82);
    EXPECT_FLOAT_EQ(label_name_width(200, 100), 56);
    EXPECT_FLOAT_EQ(label_name_width(30, 100), 30);
    EXPECT_FLOAT_EQ(label_name_width(30, 4), 0);
}

TEST(ClipGestures, OneAudioBadgeAndItsText) {
    struct Case {
        bool keyframed;
        float gain, fade_in, fade_out;
        AudioBadge badge;
    };
    const Case cases[] = {
        {false, 0, 0, 0, AudioBadge::Muted},          {false, 1, 0.5f, 0, AudioBadge::Fades},
        {false, 1, 0, 0.2f, AudioBadge::Fades},       {false, 1, 0, 0, AudioBadge::None},
        {false, 0.5f, 0, 0, AudioBadge::Gain},        {false, 0.5f, 1, 0, AudioBadge::Gain},
        {true, 0, 0, 0, AudioBadge::Keyframed},       {true, 1, 1, 1, AudioBadge::Keyframed},
        {false, 1.0000001f, 1, 0, AudioBadge::Fades},
    };
    for (const Case& c : cases)
        EXPECT_EQ(audio_badge(c.keyframed, c.gain, c.fade_in, c.fade_out), c.badge) << c.gain << " " << c.keyframed;

    EXPECT_EQ(gain_badge_text(0.5f), "50%");
    EXPECT_EQ(gain_badge_text(0.125f), "12%");  // halves go to the even neighbour
    EXPECT_EQ(gain_badge_text(0.004f), "0%");
    EXPECT_EQ(gain_badge_text(1.004f), "100%");
    EXPECT_EQ(gain_badge_text(2.0f), "200%");
}

TEST(ClipGestures, GeneratedLibraryItems) {
    for (const char* key : {"text", "solid", "rect", "ellipse"}) EXPECT_TRUE(is_generated_item(key)) << key;
    for (const char* key : {"", "12", "Solid", "shape"}) EXPECT_FALSE(is_generated_item(key)) << key;
}

}  // namespace
}  // namespace morvane::ui::geometry
