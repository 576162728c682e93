// The ruler's steps, positions and labels.

#include "morvane/interface/geometry/ruler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace morvane::ui::geometry {
namespace {

struct Steps {
    std::int64_t major = 0;
    std::int64_t minor = 0;
};

// The major and minor steps in ticks, read back from the marks.
Steps steps_of(const std::vector<RulerTick>& marks, float origin_x, float px_per_tick) {
    std::vector<std::int64_t> majors;
    std::vector<std::int64_t> all;
    for (const RulerTick& m : marks) {
        const auto tick = std::llround((m.x - origin_x) / px_per_tick);
        all.push_back(tick);
        if (m.major) majors.push_back(tick);
    }
    Steps steps;
    if (majors.size() >= 2) steps.major = majors[1] - majors[0];
    if (all.size() >= 2) steps.minor = all[1] - all[0];
    return steps;
}

TEST(RulerTicks, StepsReachNinetyPixelsBetweenLabels) {
    struct Case {
        const char* name;
        float px_per_tick;
        std::int32_t num;
        std::int32_t den;
        Steps steps;
    };
    const Case cases[] = {
        {"every frame labelled", 100.0f, 30, 1, {1, 1}},
        {"three seconds with quarter-second minors", 1.0f, 30, 1, {90, 15}},
        {"two seconds, minors of 8 since 6 would be 12 px apart", 2.0f, 24, 1, {48, 8}},
        {"whole frames within a second", 10.0f, 30, 1, {10, 2}},
        {"29.97 counts 30 frames to the second", 1.0f, 30000, 1001, {90, 15}},
        {"one tick per second: two minutes with minors of 15", 1.0f, 1, 1, {120, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto marks = ticks_model(0.0f, 1e4f, c.px_per_tick, c.num, c.den);
        ASSERT_GE(marks.size(), 2u);
        const Steps steps = steps_of(marks, 0.0f, c.px_per_tick);
        EXPECT_EQ(steps.major, c.steps.major);
        EXPECT_EQ(steps.minor, c.steps.minor);
    }
}

TEST(RulerTicks, LabelsFramesSecondsAndHours) {
    // Tick 0 at x 0, one tick per second at 100 px: every second labelled.
    auto label_at = [](std::int32_t num, std::int64_t tick, float px) {
        const float origin = -static_cast<float>(tick) * px;
        for (const RulerTick& m : ticks_model(origin, 10.0f, px, num, 1)) {
            if (m.x == 0.0f) return m.label;
        }
        return std::string("no mark");
    };
    EXPECT_EQ(label_at(30, 0, 100.0f), "00:00");
    EXPECT_EQ(label_at(30, 1, 100.0f), "1f");
    EXPECT_EQ(label_at(30, 29, 100.0f), "29f");
    EXPECT_EQ(label_at(30, 30, 100.0f), "00:01");
    EXPECT_EQ(label_at(1, 65, 100.0f), "01:05");
    EXPECT_EQ(label_at(1, 3599, 100.0f), "59:59");
    EXPECT_EQ(label_at(1, 3600, 100.0f), "1:00:00");
    EXPECT_EQ(label_at(1, 3723, 100.0f), "1:02:03");
    EXPECT_EQ(label_at(1, 36000 + 3723, 100.0f), "11:02:03");
}

TEST(RulerTicks, TenHoursApartWhenNoStepReachesNinetyPixels) {
    const auto marks = ticks_model(0.0f, 1e4f, 1e-5f, 30, 1);
    ASSERT_GE(marks.size(), 2u);
    EXPECT_TRUE(marks[1].major);  // no minor step is 13 px long either
    EXPECT_EQ(marks[1].label, "10:00:00");
    EXPECT_EQ(marks[1].x, 11.0f);  // 1 080 000 ticks at 1e-5 px: 10.8, rounded
}

TEST(RulerTicks, CoversTheViewWithSixtyPixelsEachSide) {
    // Scrolled 1000 px: tick 0 lies at -1000; 100 px per tick, 30 fps.
    const auto marks = ticks_model(-1000.0f, 500.0f, 100.0f, 30, 1);
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks.front().x, -100.0f);  // 60 px margin, then down to a whole tick
    EXPECT_EQ(marks.back().x, 600.0f);
    EXPECT_EQ(marks.size(), 8u);
    for (const RulerTick& m : marks) EXPECT_TRUE(m.major);
}

TEST(RulerTicks, NothingBeforeTickZero) {
    // Tick 0 lies 200 px right of the left edge.
    const auto marks = ticks_model(200.0f, 800.0f, 1.0f, 30, 1);
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks.front().x, 200.0f);
    EXPECT_EQ(marks.front().label, "00:00");
    for (const RulerTick& m : marks) EXPECT_GE(m.x, 200.0f);
}

TEST(RulerTicks, PositionsRoundHalvesAwayFromZero) {
    // 2.5 px per tick at 24 fps: majors every 48 ticks, minors every 6 (15 px).
    const auto right = ticks_model(0.5f, 100.0f, 2.5f, 24, 1);
    ASSERT_GE(right.size(), 2u);
    EXPECT_EQ(right[0].x, 1.0f);   // 0.5
    EXPECT_EQ(right[1].x, 16.0f);  // 15.5
    const auto left = ticks_model(-0.5f, 100.0f, 2.5f, 24, 1);
    ASSERT_GE(left.size(), 2u);
    EXPECT_EQ(left[0].x, -1.0f);  // -0.5
    EXPECT_EQ(left[1].x, 15.0f);  // 14.5
}

TEST(RulerTicks, DegenerateInputsGiveNothingAndTheCountIsBounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float origin, width, px;
        std::int32_t num, den;
    };
    const Case empty[] = {{0, 0, 1, 30, 1},   {0, -5, 1, 30, 1},   {0, 100, 0, 30, 1},   {0, 100, -1, 30, 1},
                          {0, 100, 1, 0, 1},  {0, 100, 1, 30, 0},  {0, 100, 1, -30, -1}, {nan, 100, 1, 30, 1},
                          {0, nan, 1, 30, 1}, {0, 100, inf, 30, 1}};
    for (const Case& c : empty) {
        EXPECT_TRUE(ticks_model(c.origin, c.width, c.px, c.num, c.den).empty())
            << c.origin << " " << c.width << " " << c.px << " " << c.num << "/" << c.den;
    }
    // A million visible ticks at 1 px: capped at 2048 marks.
    EXPECT_EQ(ticks_model(0.0f, 1e6f, 1.0f, 30, 1).size(), 2048u);
    // Scrolled far to the right of tick 0: the walk does not start at 0.
    const auto far = ticks_model(-1e6f, 1000.0f, 1.0f, 30, 1);
    ASSERT_FALSE(far.empty());
    EXPECT_EQ(far.front().x, -55.0f);  // 999 945: the first minor step past 60 px out
    EXPECT_EQ(far.back().x, 1055.0f);
}

}  // namespace
}  // namespace morvane::ui::geometry
