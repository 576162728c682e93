// The numbers behind the timeline commands: play bounds from the in/out
// range, where play starts, shuttle speeds, stepping, the range setters, the
// split test and the anchored zoom.

#include "morvane/interface/geometry/timeline_commands.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace morvane::ui::geometry {
namespace {

// A range counts as active only when its in point is 0 or more and its out point lies after it.
// Then playback runs from the in point to the smaller of the out point and the timeline's end, so
// {20, 150} on 100 ticks gives 20 to 100. An inactive range falls back to the whole timeline, 0 to
// end.
TEST(PlayBoundsFromRange, OnlyAnActiveRangeLimitsPlayback) {
    struct Case {
        const char* name;
        RangePoints range;
        std::int32_t end;
        bool active;
        PlayBounds bounds;
    };
    const Case cases[] = {
        {"unset", {-1, -1}, 100, false, {0, 100}},
        {"active", {20, 60}, 100, true, {20, 60}},
        {"in point 0 is valid", {0, 50}, 100, true, {0, 50}},
        {"out point past the end is cut", {20, 150}, 100, true, {20, 100}},
        {"equal points are no range", {60, 60}, 100, false, {0, 100}},
        {"inverted points are no range", {60, 20}, 100, false, {0, 100}},
        {"out point alone", {-1, 50}, 100, false, {0, 100}},
        {"in point alone", {30, -1}, 100, false, {0, 100}},
        {"any negative in point is unset", {-5, 50}, 100, false, {0, 100}},
        // The timeline shrank under the range: the bounds invert, and the
        // step then stops instead of looping.
        {"range past a shrunk end", {120, 150}, 100, true, {120, 100}},
    };
    // Both functions run on the same range, so a row fails if the active test and the bounds
    // disagree about what counts as a range.
    for (const Case& c : cases) {
        EXPECT_EQ(range_active(c.range), c.active) << c.name;
        const PlayBounds bounds = play_bounds(c.range, c.end);
        EXPECT_EQ(bounds.start, c.bounds.start) << c.name;
        EXPECT_EQ(bounds.end, c.bounds.end) << c.name;
    }
    EXPECT_EQ(sequence_end(-7), 0) << "a negative length is an empty timeline";
    EXPECT_EQ(sequence_end(0), 0);
    EXPECT_EQ(sequence_end(42), 42);
}

// The bounds are half-open here: a playhead stays when start <= playhead < end. With {20, 60},
// tick 59 plays on from 59, while 60 goes back to 20, because nothing is left to play at the end
// bound.
TEST(PlayFrom, OutsideStartToEndStartsAtTheStartBound) {
    struct Case {
        const char* name;
        std::int32_t playhead;
        PlayBounds bounds;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"at the end starts over", 100, {0, 100}, 0},
        {"past the end starts over", 130, {0, 100}, 0},
        {"inside stays", 50, {0, 100}, 50},
        {"on the start stays", 0, {0, 100}, 0},
        {"one before the end stays", 99, {0, 100}, 99},
        {"before the in point", 10, {20, 60}, 20},
        {"on the in point", 20, {20, 60}, 20},
        {"on the out point", 60, {20, 60}, 20},
        {"after the out point", 70, {20, 60}, 20},
        {"inside the range", 59, {20, 60}, 59},
    };
    for (const Case& c : cases) EXPECT_EQ(play_from(c.playhead, c.bounds), c.expected) << c.name;
}

// The presses form one session in which each result feeds the next call. The same direction
// doubles the rate up to a magnitude of 8, and the other direction starts again at 1 instead of
// slowing down step by step, so 8 is followed by -1 and not by 4.
TEST(Shuttle, RepeatedPressesDoubleUpToEightAndTheOtherWayRestartsAtOne) {
    const PlayBounds bounds{0, 100};
    struct Press {
        ShuttleDirection direction;
        std::int32_t rate;
    };
    const std::vector<Press> presses = {
        {ShuttleDirection::forward, 1},  {ShuttleDirection::forward, 2},  {ShuttleDirection::forward, 4},
        {ShuttleDirection::forward, 8},  {ShuttleDirection::forward, 8},  {ShuttleDirection::reverse, -1},
        {ShuttleDirection::reverse, -2}, {ShuttleDirection::reverse, -4}, {ShuttleDirection::reverse, -8},
        {ShuttleDirection::reverse, -8}, {ShuttleDirection::forward, 1},
    };
    // Starting stopped matters: the first forward press must give 1. If this were true, the rate
    // of 1 below would count as running forward and be doubled to 2.
    bool playing = false;
    std::int32_t rate = 1;
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const ShuttleStart start = shuttle(presses[i].direction, playing, rate, 50, bounds);
        EXPECT_EQ(start.rate_num, presses[i].rate) << "press " << i;
        // Tick 50 is away from both bounds, so no press may move the playhead; the jumps at the
        // bounds have their own test.
        EXPECT_EQ(start.playhead, 50) << "press " << i;
        playing = true;
        rate = start.rate_num;
    }

    // Stopped, the speed left from before does not count.
    EXPECT_EQ(shuttle(ShuttleDirection::forward, false, 8, 50, bounds).rate_num, 1);
    // The old rate already points the same way, so only the stopped state can bring it back to -1.
    EXPECT_EQ(shuttle(ShuttleDirection::reverse, false, -8, 50, bounds).rate_num, -1);
    // A speed written by something else never overflows when doubled.
    EXPECT_EQ(shuttle(ShuttleDirection::forward, true, INT_MAX, 50, bounds).rate_num, 8);
    // INT_MIN has no positive counterpart in an int, so taking its absolute value would overflow
    // as surely as doubling it.
    EXPECT_EQ(shuttle(ShuttleDirection::reverse, true, INT_MIN, 50, bounds).rate_num, -8);
    // Doubling works on the rate as it is and does not round to the steps 1, 2, 4, 8: a running 3
    // becomes 6.
    EXPECT_EQ(shuttle(ShuttleDirection::forward, true, 3, 50, bounds).rate_num, 6);
}

// Forward jumps to the start bound once the playhead is at or past the end bound, and reverse
// jumps to the end bound once it is at or before the start bound. Only the bound ahead counts:
// forward from 5 with {20, 60} stays at 5 and plays into the range, whereas play_from moves such a
// playhead to the in point.
TEST(Shuttle, AtTheBoundAheadThePlayheadJumpsToTheOtherBound) {
    struct Case {
        const char* name;
        ShuttleDirection direction;
        std::int32_t playhead;
        PlayBounds bounds;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"forward at the end", ShuttleDirection::forward, 100, {0, 100}, 0},
        {"forward past the out point", ShuttleDirection::forward, 70, {20, 60}, 20},
        {"forward one before the end", ShuttleDirection::forward, 99, {0, 100}, 99},
        {"forward before the in point stays", ShuttleDirection::forward, 5, {20, 60}, 5},
        {"reverse at the start", ShuttleDirection::reverse, 0, {0, 100}, 100},
        {"reverse on the in point", ShuttleDirection::reverse, 20, {20, 60}, 60},
        {"reverse one after the start", ShuttleDirection::reverse, 1, {0, 100}, 1},
    };
    // Each case starts stopped at rate 1, so the result depends on the direction, the playhead and
    // the bounds alone.
    for (const Case& c : cases)
        EXPECT_EQ(shuttle(c.direction, false, 1, c.playhead, c.bounds).playhead, c.expected) << c.name;
}

// The result is playhead plus delta, held within 0 to end. Unlike the start of playback, a step
// may rest on the end itself: 97 + 10 gives 100. The sum must not wrap, since 5 + INT_MAX is
// beyond 32 bits and would otherwise turn negative and land on 0 instead of 100.
TEST(StepPlayhead, StaysWithinTheTimelineAndSaturates) {
    struct Case {
        const char* name;
        std::int32_t playhead;
        std::int32_t delta;
        std::int32_t end;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"back past the start", 2, -5, 100, 0},
        {"forward past the end", 97, 10, 100, 100},
        {"one tick", 50, 1, 100, 51},
        {"huge forward saturates", 5, INT_MAX, 100, 100},
        {"huge back saturates", 5, INT_MIN, 100, 0},
        {"from the top of the range", INT_MAX, INT_MAX, 100, 100},
        {"a playhead beyond a shrunk end comes back", 150, 0, 100, 100},
        {"an empty timeline", 0, 3, 0, 0},
    };
    // The clamp applies even when delta is 0, which is how a playhead left at 150 returns to 100
    // after the timeline has become shorter.
    for (const Case& c : cases) EXPECT_EQ(stepped_playhead(c.playhead, c.delta, c.end), c.expected) << c.name;
}

// The point just set wins. If the other one would no longer leave in < out, it is dropped to -1;
// equal ticks count as a conflict, so setting in to 100 with out at 100 gives {100, -1}.
TEST(RangeSetters, KeepInBeforeOutByDroppingTheOtherPoint) {
    enum class Set { in, out };
    struct Case {
        const char* name;
        RangePoints before;
        Set set;
        std::int32_t playhead;
        RangePoints after;
    };
    // A negative point is unset and takes no part in the comparison, so an out point of -5
    // survives as it is when in is set to 10. An out point at tick 0 or below is refused and both
    // points stay as they were, since no valid in point could lie before it. Tick 0 is still fine
    // as an in point.
    const Case cases[] = {
        {"in after the out point drops it", {-1, 100}, Set::in, 150, {150, -1}},
        {"in on the out point drops it", {-1, 100}, Set::in, 100, {100, -1}},
        {"in before the out point keeps it", {-1, 100}, Set::in, 40, {40, 100}},
        {"in at tick 0 is valid", {-1, -1}, Set::in, 0, {0, -1}},
        {"in replaces an inverted pair's in", {80, 60}, Set::in, 10, {10, 60}},
        {"in keeps an unset negative out", {-1, -5}, Set::in, 10, {10, -5}},
        {"out on the in point drops it", {50, -1}, Set::out, 50, {-1, 50}},
        {"out before the in point drops it", {50, -1}, Set::out, 40, {-1, 40}},
        {"out after the in point makes a range", {50, -1}, Set::out, 60, {50, 60}},
        {"out with no in point", {-1, -1}, Set::out, 30, {-1, 30}},
        {"out at tick 0 is refused", {50, 80}, Set::out, 0, {50, 80}},
        {"out before tick 0 is refused", {-1, -1}, Set::out, -3, {-1, -1}},
    };
    // The setters return a new pair, and comparing the whole pair also checks that the point that
    // was not set is right.
    for (const Case& c : cases) {
        const RangePoints after =
            c.set == Set::in ? with_range_in(c.before, c.playhead) : with_range_out(c.before, c.playhead);
        EXPECT_EQ(after, c.after) << c.name;
    }
}

// A split needs start < playhead < start + duration, so that both halves keep at least one tick.
// For a clip at 10 with 20 ticks that means 11 to 29; a one-tick clip has no such position.
TEST(PlayheadSplits, OnlyStrictlyInsideTheClip) {
    struct Case {
        const char* name;
        std::int32_t start;
        std::int32_t duration;
        std::int32_t playhead;
        bool expected;
    };
    // In the last case start + duration is beyond the int range. The end has to stop at INT_MAX,
    // which leaves INT_MAX - 1 inside; a wrapped, negative end would report no split.
    const Case cases[] = {
        {"first tick", 10, 20, 10, false},
        {"one inside", 10, 20, 11, true},
        {"last tick", 10, 20, 29, true},
        {"the end", 10, 20, 30, false},
        {"before", 10, 20, 3, false},
        {"a one-tick clip has no inside", 10, 1, 10, false},
        {"an end past the int range saturates", INT_MAX - 5, 100, INT_MAX - 1, true},
    };
    for (const Case& c : cases) EXPECT_EQ(playhead_splits(c.start, c.duration, c.playhead), c.expected) << c.name;
}

// A tick is drawn at x = tick * zoom + scroll_x. While that x lies between 0 and the viewport
// width, both edges included, the playhead is the anchor. Otherwise it is the tick under the
// middle, (width / 2 - scroll_x) / zoom.
TEST(ZoomAnchor, ThePlayheadWhileInViewElseTheMiddle) {
    struct Case {
        const char* name;
        std::int32_t playhead;
        float zoom;
        float scroll_x;
        float viewport_width;
        float expected;
    };
    // With zoom 3 and no scroll, tick 100 is at x 300: a 300 px view still holds it, a 299 px view
    // does not and anchors at 149.5 / 3. In the last row the playhead is at x 1000 of 800, so the
    // middle gives 400 / 2 = 200.
    const Case cases[] = {
        {"playhead inside", 100, 3.0f, 0.0f, 1000.0f, 100.0f},
        {"playhead on the left edge", 100, 3.0f, -300.0f, 1000.0f, 100.0f},
        {"playhead on the right edge", 100, 3.0f, 0.0f, 300.0f, 100.0f},
        {"playhead just past the right edge", 100, 3.0f, 0.0f, 299.0f, 149.5f / 3.0f},
        {"playhead left of the view", 10, 3.0f, -600.0f, 1000.0f, 1100.0f / 3.0f},
        {"playhead right of the view", 500, 2.0f, 0.0f, 800.0f, 200.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(zoom_anchor_tick(c.playhead, c.zoom, c.scroll_x, c.viewport_width), c.expected) << c.name;
}

// The anchor keeps its x when the new scroll is scroll_x + anchor * (old zoom - new zoom). For the
// first case that is 0 + 100 * (3 - 6) = -300.
TEST(ZoomAnchored, KeepsTheAnchorStillWithinTheClampAndTheLeftEdge) {
    struct Case {
        const char* name;
        TimelineZoom before;
        float zoom;
        float anchor;
        TimelineZoom after;
    };
    // The zoom is clamped before the scroll is worked out: asking for 100 from 20 uses 40, so the
    // scroll is 10 * (20 - 40) = -200. Zooming out from 6 to 3 around tick 50 gives -100 + 150 =
    // 50, which is cut to 0, so there the anchor does move.
    const Case cases[] = {
        {"playhead at x 300 stays there", {3.0f, 0.0f}, 6.0f, 100.0f, {6.0f, -300.0f}},
        {"the middle tick stays", {3.0f, -600.0f}, 6.0f, 1100.0f / 3.0f, {6.0f, -1700.0f}},
        {"too far in is clamped to 40", {20.0f, 0.0f}, 100.0f, 10.0f, {40.0f, -200.0f}},
        {"zero is clamped to 0.05", {1.0f, 0.0f}, 0.0f, 0.0f, {0.05f, 0.0f}},
        {"negative is clamped to 0.05", {1.0f, 0.0f}, -2.0f, 0.0f, {0.05f, 0.0f}},
        {"zooming out near the start stops at 0", {6.0f, -100.0f}, 3.0f, 50.0f, {3.0f, 0.0f}},
        {"a fractional anchor tick", {2.0f, -10.0f}, 4.0f, 12.5f, {4.0f, -35.0f}},
    };
    for (const Case& c : cases) {
        const TimelineZoom after = zoom_anchored(c.before, c.zoom, c.anchor);
        EXPECT_FLOAT_EQ(after.zoom, c.after.zoom) << c.name;
        EXPECT_FLOAT_EQ(after.scroll_x, c.after.scroll_x) << c.name;
        // EXPECT_FLOAT_EQ accepts a few units of rounding error, so this line separately rules out
        // even a tiny positive scroll, which would show space before tick 0.
        EXPECT_LE(after.scroll_x, 0.0f) << c.name;
    }
}

}  // namespace
}  // namespace morvane::ui::geometry
