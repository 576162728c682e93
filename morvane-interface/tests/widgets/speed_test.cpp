/*
 * Checks the conversions behind a clip's speed controls by running tables of inputs through them
 * and comparing the results. One group matches a speed to a preset label, a label to an integer
 * fraction, and a speed to the fraction used for reversing. The other maps ramp speeds to bars and
 * handles in pixels, and a dragged handle's height back to a speed. Drawing and dragging share one
 * scale, 26 px per 1x on a view 104 px high, so a change to either must keep the other in step.
 * The tests share no state and can run in any order.
 */
#include "morvane/interface/widgets/speed.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

namespace morvane::ui::widgets {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Speeds as the clip row holds them, in single precision.
struct LabelCase {
    float speed;
    std::string_view label;
};

TEST(SpeedPresets, ASpeedShowsThePresetWithinAThousandth) {
    const LabelCase cases[] = {
        {0.25f, "0.25x"},
        {0.5f, "0.5x"},
        {0.75f, "0.75x"},
        {1.0f, "1x"},
        {1.5f, "1.5x"},
        {2.0f, "2x"},
        {3.0f, "3x"},
        {4.0f, "4x"},
        {1.0005f, "1x"},
        // 1.001f lies just above 1.001, 0.999f just above 0.999.
        {1.001f, ""},
        {0.999f, "1x"},
        {0.998f, ""},
        {0.3f, ""},
        {0.3333f, ""},
        {8.0f, ""},
        {0.0f, ""},
        {-1.0f, ""},
        {std::numeric_limits<float>::quiet_NaN(), ""},
    };
    // Widening to double is exact, so the float's own rounding decides the cases at the edge of
    // the tolerance.
    for (const LabelCase& c : cases) EXPECT_EQ(speed_preset_label(static_cast<double>(c.speed)), c.label) << c.speed;
}

// Labels match exactly: case, a leading space or an extra zero is enough to miss. A result of 1/1
// therefore doesn't tell "1x" from unknown text.
TEST(SpeedPresets, LabelsGiveTheirFractionAndAnyOtherTextOneToOne) {
    const struct {
        std::string_view label;
        SpeedFraction fraction;
    } cases[] = {
        {"0.25x", {1, 4}}, {"0.5x", {1, 2}}, {"0.75x", {3, 4}}, {"1x", {1, 1}},     {"1.5x", {3, 2}},
        {"2x", {2, 1}},    {"3x", {3, 1}},   {"4x", {4, 1}},    {"Custom", {1, 1}}, {"", {1, 1}},
        {"2X", {1, 1}},    {" 2x", {1, 1}},  {"0.50x", {1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(speed_preset_fraction(c.label), c.fraction) << c.label;
    // The fraction is the preset's value.
    for (const SpeedPreset& preset : kSpeedPresets)
        EXPECT_DOUBLE_EQ(static_cast<double>(preset.fraction.num) / preset.fraction.den, preset.value);
}

// A speed near a preset takes that preset's fraction, so 1.0004 gives 1/1. Others become rounded
// hundredths over 100, left unreduced: 2.5 gives 250/100. The sign is kept as given, huge values
// stop at the int limits, and NaN gives 0/100.
TEST(SpeedPresets, ReverseKeepsAPresetExactlyAndQuantisesAnyOtherSpeed) {
    const struct {
        double speed;
        SpeedFraction fraction;
    } cases[] = {
        {2.0, {2, 1}},
        {0.75, {3, 4}},
        {1.0004, {1, 1}},
        {0.3333, {33, 100}},
        {2.5, {250, 100}},
        {0.125, {13, 100}},    // 12.5 rounds away from zero
        {-0.125, {-13, 100}},  // and so does -12.5
        {1.0, {1, 1}},
        {5.0, {500, 100}},
        {1e300, {std::numeric_limits<int>::max(), 100}},
        {-1e300, {std::numeric_limits<int>::min(), 100}},
        {kNaN, {0, 100}},
    };
    for (const auto& c : cases) EXPECT_EQ(reverse_fraction(c.speed), c.fraction) << c.speed;
}

// The empty key stands for removal. Keys are not accepted as labels, so "hero" gives an empty key
// while "Hero" gives "hero".
TEST(RampPresets, EachLabelSendsItsKeyAndEverythingElseRemovesTheRamp) {
    const struct {
        std::string_view label;
        std::string_view key;
    } cases[] = {
        {"Ramp up", "ramp_up"},
        {"Ramp down", "ramp_down"},
        {"Montage", "montage"},
        {"Hero", "hero"},
        {"Bullet", "bullet"},
        {"Normal", ""},
        {"", ""},
        {"hero", ""},
        {"Custom", ""},
        {"Ramp Up", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ramp_preset_key(c.label), c.key) << c.label;
}

// y grows downwards, so speed 0.5 is 13 px high and starts at 104 - 13 = 91, with its handle 6 px
// higher at 85. Speeds above 4 are drawn as 4.
TEST(RampView, SpeedsStandOnTheBottomAndStopAtTheTop) {
    const struct {
        double speed;
        double height;
        double y;
    } cases[] = {
        {0.0, 0.0, 104.0}, {1.0, 26.0, 78.0}, {2.0, 52.0, 52.0},   {0.5, 13.0, 91.0},
        {4.0, 104.0, 0.0}, {6.0, 104.0, 0.0}, {100.0, 104.0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ramp_speed_height(c.speed), c.height) << c.speed;
        EXPECT_DOUBLE_EQ(ramp_speed_y(c.speed), c.y) << c.speed;
        EXPECT_DOUBLE_EQ(ramp_handle_y(c.speed), c.y - 6.0) << c.speed;
    }
}

// The width is split into 48 steps, but indices run from 0 to 48, so the last bar lies beyond the
// right edge.
TEST(RampView, BarsOverlapByAPixelAndTheLastStartsAtTheRightEdge) {
    const double width = 240.0;  // 5 px per step
    EXPECT_EQ(ramp_bar(0, 1.0, width), (RampBar{0.0, 78.0, 6.0, 26.0}));
    EXPECT_EQ(ramp_bar(1, 4.0, width), (RampBar{5.0, 0.0, 6.0, 104.0}));
    EXPECT_EQ(ramp_bar(10, 9.0, width), (RampBar{50.0, 0.0, 6.0, 104.0}));
    EXPECT_EQ(ramp_bar(48, 2.0, width), (RampBar{240.0, 52.0, 6.0, 52.0}));
    // Each bar reaches one pixel into the next.
    const RampBar a = ramp_bar(20, 1.0, 258.0);
    // 258 / 48 is 5.375, not a whole step, so the overlap is checked between neighbours instead of
    // against fixed coordinates.
    const RampBar b = ramp_bar(21, 1.0, 258.0);
    EXPECT_DOUBLE_EQ(a.x + a.width, b.x + 1.0);
}

// Positions run from 0 to 1000 across the width: 500 of 258 px is 129, less 6 gives 123. Handles
// at either end overhang the view by 6 px.
TEST(RampView, HandlesCentreOnTheirKeyframe) {
    EXPECT_DOUBLE_EQ(ramp_handle_x(0.0, 258.0), -6.0);
    EXPECT_DOUBLE_EQ(ramp_handle_x(1000.0, 258.0), 252.0);
    EXPECT_DOUBLE_EQ(ramp_handle_x(500.0, 258.0), 123.0);
}

// Inverts the drawing scale as (104 - y) / 26, then clamps: 91 gives 13 / 26 = 0.5.
TEST(RampView, ADraggedHandleAsksForASpeedBetweenATenthAndFour) {
    const struct {
        double pointer_y;
        double speed;
    } cases[] = {
        {0.0, 4.0},   {-50.0, 4.0}, {78.0, 1.0},  {52.0, 2.0},
        {104.0, 0.1}, {300.0, 0.1}, {102.0, 0.1},  // 4/104 * 2 is below a tenth
        {91.0, 0.5},
    };
    for (const auto& c : cases) EXPECT_NEAR(ramp_drag_speed(c.pointer_y), c.speed, 1e-12) << c.pointer_y;
}

// 0.125 is exact in binary, so it is a true tie and shows that halves round up to 0.13.
TEST(RampView, EffectiveSpeedIsRoundedToHundredthsInItsShortestForm) {
    const struct {
        float average;
        std::string text;
    } cases[] = {
        {1.0f, "Effective speed 1\u00d7."},      {1.5f, "Effective speed 1.5\u00d7."},
        {1.236f, "Effective speed 1.24\u00d7."}, {0.834f, "Effective speed 0.83\u00d7."},
        {2.0f, "Effective speed 2\u00d7."},      {0.125f, "Effective speed 0.13\u00d7."},
        {0.999f, "Effective speed 1\u00d7."},    {0.001f, "Effective speed 0\u00d7."},
        {0.1f, "Effective speed 0.1\u00d7."},    {12.345678f, "Effective speed 12.35\u00d7."},
    };
    for (const auto& c : cases) EXPECT_EQ(effective_speed_text(c.average), c.text) << c.average;
}

}  // namespace
}  // namespace morvane::ui::widgets
