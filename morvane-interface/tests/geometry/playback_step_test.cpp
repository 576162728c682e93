// The playback clock and what a playback step does at the bounds; the split
// grip's clamp.

#include "morvane/interface/geometry/playback_step.hpp"
#include "morvane/interface/geometry/split_grip.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace morvane::ui::geometry {
namespace {

using namespace std::chrono_literals;

// Pins down the arithmetic behind playback timing and the split grip with fixed inputs and exact
// results. The clock tests cover the conversion to 32-bit milliseconds and the order of two live
// readings. Rows of `kStepCases` reach `playback_outcome` through the parameterized fixture, so
// each row is reported as a test of its own. The playhead wait and the panel width are checked
// inside plain tests, and no test leaves state for another.
TEST(PlaybackClock, MillisecondsTruncateAndSaturateInsteadOfWrapping) {
    EXPECT_EQ(clock_ms(0ms), 0);
    EXPECT_EQ(clock_ms(1999us), 1);
    EXPECT_EQ(clock_ms(std::chrono::milliseconds(INT_MAX)), INT_MAX);
    // Past 24.8 days the clock stays at its largest value, never negative.
    EXPECT_EQ(clock_ms(std::chrono::hours(24 * 25)), INT_MAX);
    EXPECT_EQ(clock_ms(std::chrono::hours(24 * 365 * 10)), INT_MAX);
    EXPECT_EQ(clock_ms(-5ms), 0);
}

// The second reading is taken after `first` is stored, so it may be equal but not smaller.
// Equality must pass because both calls can fall within one millisecond.
TEST(PlaybackClock, ProgramClockIsMonotonicFromProgramStart) {
    const std::int32_t first = program_clock_ms();
    EXPECT_GE(first, 0);
    EXPECT_LE(first, program_clock_ms());
}

struct StepCase {
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* name;
    std::int32_t position;
    std::int32_t rate_num;
    bool looping;
    PlayBounds bounds;
    PlaybackOutcome expected;
};

class PlaybackOutcomes : public testing::TestWithParam<StepCase> {};

TEST_P(PlaybackOutcomes, AtTheBounds) {
    const StepCase& c = GetParam();
    EXPECT_EQ(playback_outcome(c.position, c.rate_num, c.looping, c.bounds), c.expected);
}

// Bounds are start, then end. An advance returns the position unchanged, as 50 stays 50 at rate 1;
// a stop or loop returns a bound. Looping needs the start below the end: with {60, 40}, playing
// backward from 40 stops on 60.
const StepCase kStepCases[] = {
    {"ForwardInside", 50, 1, false, {0, 100}, {PlaybackMove::advance, 50}},
    {"ForwardOneBeforeEnd", 99, 1, false, {0, 100}, {PlaybackMove::advance, 99}},
    {"ForwardAtEndStops", 100, 1, false, {0, 100}, {PlaybackMove::stop, 100}},
    {"ForwardPastEndStopsOnEnd", 130, 4, false, {0, 100}, {PlaybackMove::stop, 100}},
    {"ForwardLoopsToStart", 100, 1, true, {20, 100}, {PlaybackMove::loop, 20}},
    {"ForwardLoopWithoutRoomStops", 0, 1, true, {0, 0}, {PlaybackMove::stop, 0}},
    {"ZeroRateCountsAsForward", 100, 0, false, {0, 100}, {PlaybackMove::stop, 100}},
    {"BackwardInside", 30, -1, false, {10, 100}, {PlaybackMove::advance, 30}},
    {"BackwardAtStartStops", 10, -1, false, {10, 100}, {PlaybackMove::stop, 10}},
    {"BackwardPastStartStopsOnStart", -20, -8, false, {0, 100}, {PlaybackMove::stop, 0}},
    {"BackwardLoopsToEnd", 10, -2, true, {10, 100}, {PlaybackMove::loop, 100}},
    {"BackwardLoopWithoutRoomStops", 40, -1, true, {60, 40}, {PlaybackMove::stop, 60}},
};

INSTANTIATE_TEST_SUITE_P(Steps, PlaybackOutcomes, testing::ValuesIn(kStepCases),
                         [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST(ShownPlayheadWait, ThreeFramesWithinTheLimits) {
    struct Case {
        std::int32_t num, den, expected;
    };
    // The wait is 3000 * den / num, rounded up and held to 50..150: 24/1 gives 125, and 30000/1001
    // gives 100.1, so 101. A zero or negative term gives 100.
    const Case cases[] = {
        {30, 1, 100},        // 33.3 ms frames
        {24, 1, 125},        //
        {30000, 1001, 101},  // 100.1 rounds up
        {25, 1, 120},        //
        {60, 1, 50},         //
        {240, 1, 50},        // 12.5 raised to the floor
        {10, 1, 150},        // 300 lowered to the ceiling
        {1, 100000, 150},    // a huge frame duration does not overflow
        {INT_MAX, 1, 50},    //
        {0, 1, 100},         // unusable rates
        {30, 0, 100},        //
        {-30, 1, 100},       //
        {30, -1, 100},       //
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown_playhead_wait_ms(c.num, c.den), c.expected) << c.num << "/" << c.den;
    }
}

// The width is the pressed width plus the distance moved left: 400 + (900 - 850) = 450.
TEST(SplitGrip, DraggingLeftWidensWithinTheLimits) {
    // Pressed at window x 900 with the panel 400 wide.
    EXPECT_FLOAT_EQ(split_panel_width(400, 900, 900, 350, 800), 400);
    EXPECT_FLOAT_EQ(split_panel_width(400, 900, 850, 350, 800), 450);
    EXPECT_FLOAT_EQ(split_panel_width(400, 900, 930, 350, 800), 370);
    // 400 + 900 = 1300 is cut to the maximum of 800; in the next case 400 - 380 = 20 is raised to
    // the minimum of 350.
    EXPECT_FLOAT_EQ(split_panel_width(400, 900, 0, 350, 800), 800);
    EXPECT_FLOAT_EQ(split_panel_width(400, 900, 1280, 350, 800), 350);
    // Limits that cross: the maximum is applied last and wins.
    EXPECT_FLOAT_EQ(split_panel_width(400, 900, 900, 500, 450), 450);
}

}  // namespace
}  // namespace morvane::ui::geometry
