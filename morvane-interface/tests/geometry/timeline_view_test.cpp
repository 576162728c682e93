/*
 * Checks the arithmetic that links ticks, pixels and scroll offsets in the timeline view, from
 * content size and wheel input to edge scrolling and the span of ticks to draw. Scroll offsets are
 * 0 at the start and negative further on, so a tick sits at tick * zoom + scroll and the reverse
 * mapping subtracts the scroll before dividing by the zoom. The cases are mostly tables of inputs
 * and expected results, and the functions under test get all their state through their arguments.
 * Zero zoom or frame rate and a NaN pointer have defined results, because they would otherwise
 * reach a division or a comparison that gives no useful answer.
 */
#include "morvane/interface/geometry/timeline_view.hpp"
#include "morvane/interface/geometry/wheel.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace morvane::ui::geometry {
namespace {

TEST(TimelineView, ContentSize) {
    // An empty sequence is five seconds of ticks wide.
    EXPECT_FLOAT_EQ(timeline_content_width(0, 30, 1, 3.0f), 450.0f);
    // The five seconds are added after the content too: (300 + 150) ticks * 2 px = 900.
    EXPECT_FLOAT_EQ(timeline_content_width(300, 30, 1, 2.0f), 900.0f);
    // Five seconds at 30000/1001 is not a whole number of ticks.
    EXPECT_NEAR(timeline_content_width(0, 30000, 1001, 1.0f), 149.85015f, 1e-4f);
    // Without a valid frame rate five seconds cannot be turned into ticks, so only the 100 ticks
    // of content count.
    EXPECT_FLOAT_EQ(timeline_content_width(100, 0, 1, 1.0f), 100.0f);
    // No tracks: the empty row alone; three tracks: 4 x 60 + 3 x 8.
    EXPECT_FLOAT_EQ(timeline_content_height(0, 60, 8), 60.0f);
    EXPECT_FLOAT_EQ(timeline_content_height(3, 60, 8), 264.0f);
    // One wheel notch is 60 px; a touchpad's own pixels win.
    EXPECT_FLOAT_EQ(wheel_pixels(0, -120), -60.0f);
    EXPECT_FLOAT_EQ(wheel_pixels(7, -120), 7.0f);
    // The second argument is the lowest scroll allowed and 0 is the highest, so a positive offset
    // is pulled back to the start.
    EXPECT_FLOAT_EQ(clamp_scroll(12.0f, -100.0f), 0.0f);
    EXPECT_FLOAT_EQ(clamp_scroll(-150.0f, -100.0f), -100.0f);
    EXPECT_FLOAT_EQ(clamp_scroll(-50.0f, 0.0f), 0.0f);  // content narrower than the view
}

// The wheel moves a position from 0 to 100 that maps to zoom as 0.05 * 800^(position / 100), and
// 0.15 points are added per unit of delta. Equal turns therefore multiply the zoom by equal
// factors: 120 units are 18 points at any level, until the position reaches an end.
TEST(TimelineView, WheelZoomMovesTheControlPositionWithinItsEnds) {
    struct Case {
        double zoom, delta;
        float expected;
    };
    const Case cases[] = {
        {3.0, 0.0, 3.0f},        {0.05, 100.0 / 0.15, 40.0f},  // one full sweep from the bottom
        {40.0, 120.0, 40.0f},                                  // past 100 stays at 40
        {0.05, -120.0, 0.05f},                                 // below 0 stays at 0.05
        {1.0, 120.0, 3.330859f},                               // +18 points: 800^0.18
    };
    // The tolerance grows with the expected zoom, so 0.05 is checked as strictly in proportion as
    // 40.
    for (const Case& c : cases) EXPECT_NEAR(wheel_zoom(c.zoom, c.delta), c.expected, c.expected * 1e-4f) << c.delta;
}

// Control or shift turns the wheel into a zoom and leaves both scroll offsets alone. Otherwise the
// axis with the larger delta scrolls and the other stays, with ties going to vertical; meta sends
// vertical movement to the horizontal axis.
TEST(TimelineView, WheelPicksZoomOrADirection) {
    struct Case {
        const char* name;
        TimelineWheelInput in;
        TimelineWheel out;
    };
    const TimelineWheelInput base{.zoom = 2.0f,
                                  .scroll_x = -100.0f,
                                  .scroll_y = -20.0f,
                                  .min_scroll_x = -500.0f,
                                  .min_scroll_y = -50.0f,
                                  .pointer_x = 60.0f};
    // Changes a copy of the base input, so each row states only what differs and no row affects
    // another.
    auto with = [&](auto change) {
        TimelineWheelInput in = base;
        change(in);
        return in;
    };
    // Deltas are added to the scroll and then clamped: -20 - 100 stops at -50, and with meta -100
    // - 450 stops at -500. In the horizontal row the smaller vertical delta of 5 is ignored, not
    // added.
    const Case cases[] = {
        {"vertical", with([](auto& i) { i.delta_y = -10; }), {.scroll_x = -100, .scroll_y = -30}},
        {"tie scrolls vertically",
         with([](auto& i) { i.delta_x = i.delta_y = -10; }),
         {.scroll_x = -100, .scroll_y = -30}},
        {"vertical clamps", with([](auto& i) { i.delta_y = -100; }), {.scroll_x = -100, .scroll_y = -50}},
        {"horizontal", with([](auto& i) { i.delta_x = -30, i.delta_y = 5; }), {.scroll_x = -130, .scroll_y = -20}},
        {"horizontal stops at 0", with([](auto& i) { i.delta_x = 300; }), {.scroll_x = 0, .scroll_y = -20}},
        {"meta turns vertical into horizontal",
         with([](auto& i) { i.meta = true, i.delta_y = -450; }),
         {.scroll_x = -500, .scroll_y = -20}},
        // Anchor: (60 - (-100)) / 2 = 80, taken with the old zoom.
        {"control zooms",
         with([](auto& i) { i.control = true, i.delta_y = 0; }),
         {.zooms = true, .zoom = 2.0f, .anchor_tick = 80.0f, .scroll_x = -100, .scroll_y = -20}},
        {"shift zooms",
         with([](auto& i) { i.shift = true, i.delta_y = 0; }),
         {.zooms = true, .zoom = 2.0f, .anchor_tick = 80.0f, .scroll_x = -100, .scroll_y = -20}},
    };
    // Fields a row leaves out hold the defaults of TimelineWheel, so the scrolling rows also check
    // that no zoom or anchor is reported.
    for (const Case& c : cases) {
        const TimelineWheel got = timeline_wheel(c.in);
        EXPECT_EQ(got.zooms, c.out.zooms) << c.name;
        EXPECT_NEAR(got.zoom, c.out.zoom, 1e-4f) << c.name;
        EXPECT_FLOAT_EQ(got.anchor_tick, c.out.anchor_tick) << c.name;
        EXPECT_FLOAT_EQ(got.scroll_x, c.out.scroll_x) << c.name;
        EXPECT_FLOAT_EQ(got.scroll_y, c.out.scroll_y) << c.name;
    }
}

// The step is half the distance past the inner edge of a 32 px band, limited to 64. At the near
// side pointer 116 gives (132 - 116) / 2 = 8; the far side mirrors it with a negative step, which
// moves the scroll offset towards later content.
TEST(TimelineView, EdgeScrollStepGrowsTowardsTheEdgesAndPastThem) {
    struct Case {
        float pointer, expected;
    };
    // Viewport from 100 to 500.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {132, 0},  {300, 0},   {468, 0},    // at the band's inner edge: nothing
        {116, 8},  {100, 16},  {84, 24},    // grows to 16 at the edge and on past it
        {68, 32},  {4, 64},    {-900, 64},  // up to 64, 96 px past the edge
        {484, -8}, {500, -16}, {532, -32}, {596, -64}, {2000, -64}, {nan, 0},
    };
    // The last two arguments are the viewport's start and its size, not its end.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(edge_scroll_step(c.pointer, 100, 400), c.expected) << c.pointer;
}

// The tick is (x - scroll_x) / zoom, rounded to the nearest and never below 0: (100 + 300) / 40 =
// 10, while (-20 + 10) / 3 is negative and gives 0.
TEST(TimelineView, RulerTickUnderThePointer) {
    struct Case {
        float x, scroll_x, zoom;
        int tick;
    };
    const Case cases[] = {
        {7.5f, 0, 3, 3},      // 2.5 rounds away from zero
        {7.4f, 0, 3, 2},      //
        {-20, -10, 3, 0},     // left of tick 0
        {100, -300, 40, 10},  //
        {10, 0, 0.05f, 200},  //
        {5, 0, 0, 0},         // no zoom
    };
    for (const Case& c : cases) EXPECT_EQ(ruler_tick_at(c.x, c.scroll_x, c.zoom), c.tick) << c.x;
}

// The drawn span is wider than the view so that small scrolls can reuse it. It is replaced when
// the visible ticks leave it, or when it has become far too wide after a deep zoom in.
TEST(TimelineView, DrawnTicksMoveOnlyWhenTheViewLeavesThem) {
    constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* what;
        TickSpan current;
        float scroll_x, viewport_width, zoom;
        TickSpan expected;
    };
    // A 300 px viewport at 3 px per tick sees ticks 0 to 100 from the start.
    const Case cases[] = {
        {"none yet: the view and as much again each side", {0, -1}, 0, 300, 3, {-101, 201}},
        {"a scroll inside keeps it", {-101, 201}, -150, 300, 3, {-101, 201}},
        {"a scroll past its end moves it", {-101, 201}, -400, 300, 3, {31, 336}},
        {"a small zoom in keeps it", {-101, 201}, 0, 300, 4, {-101, 201}},
        {"a deep zoom in narrows it", {-101, 201}, 0, 300, 30, {-11, 21}},
        {"a zoom out past it widens it", {-101, 201}, 0, 300, 1, {-301, 601}},
        {"a fractional start rounds outwards", {0, -1}, -10, 20, 3, {-5, 18}},
        {"no width still holds the tick at the edge", {0, -1}, 0, 0, 3, {-1, 1}},
        {"without a zoom everything", {-101, 201}, 0, 300, 0, {kLowest, kHighest}},
    };
    for (const Case& c : cases) {
        const TickSpan span = drawn_tick_span(c.current, c.scroll_x, c.viewport_width, c.zoom);
        EXPECT_EQ(span.first, c.expected.first) << c.what;
        EXPECT_EQ(span.last, c.expected.last) << c.what;
    }
}

}  // namespace
}  // namespace morvane::ui::geometry
