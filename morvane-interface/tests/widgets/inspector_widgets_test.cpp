#include "morvane/interface/widgets/inspector_widgets.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace morvane::ui::widgets {

void PrintTo(const SliderRowCells& c, std::ostream* out) {
    for (const Span& s : {c.caption, c.slider, c.value_box, c.unit, c.keyframes})
        *out << "{" << s.offset << ", " << s.size << "} ";
}

void PrintTo(const PositionRowCells& c, std::ostream* out) {
    for (const Span& s : {c.caption, c.x_box, c.y_box, c.keyframes}) *out << "{" << s.offset << ", " << s.size << "} ";
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ClampCase {
    double value;
    double minimum;
    double maximum;
    double expected;
};

TEST(SliderRules, ClampPrefersNumbersAndAnEmptyRangeGivesItsMinimum) {
    const ClampCase cases[] = {
        {50.0, 0.0, 100.0, 50.0}, {150.0, 0.0, 100.0, 100.0},
        {-5.0, 0.0, 100.0, 0.0},  {kNaN, 0.0, 100.0, 100.0},  // not a number: the maximum
        {5.0, 10.0, 0.0, 10.0},                               // maximum below minimum: always the minimum
        {kNaN, 10.0, 0.0, 10.0},  {3.0, 3.0, 3.0, 3.0},
    };
    for (const ClampCase& c : cases) {
        EXPECT_EQ(slider_clamp(c.value, c.minimum, c.maximum), c.expected)
            << c.value << " in " << c.minimum << ".." << c.maximum;
    }
}

TEST(SliderRules, PositionStaysInsideTheTrack) {
    EXPECT_DOUBLE_EQ(slider_position(20.0, 0.0, 100.0), 0.2);
    EXPECT_DOUBLE_EQ(slider_position(150.0, 0.0, 100.0), 1.0);
    EXPECT_DOUBLE_EQ(slider_position(-1.0, 0.0, 100.0), 0.0);
    EXPECT_DOUBLE_EQ(slider_position(5.0, 10.0, 10.0), 0.0);
    EXPECT_DOUBLE_EQ(slider_position(5.0, 10.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(slider_position(kNaN, 0.0, 1.0), 0.0);
}

TEST(SliderRules, PressJumpsByCellWidthAndDragsByTheThumbsTravel) {
    // A 214 px cell: a press at 107 is the middle of the range.
    EXPECT_DOUBLE_EQ(slider_press_value(0.0, 100.0, 107.0, 214.0), 50.0);
    EXPECT_DOUBLE_EQ(slider_press_value(-1.0, 1.0, 0.0, 214.0), -1.0);
    EXPECT_DOUBLE_EQ(slider_press_value(0.0, 100.0, 50.0, 0.0), 0.0);
    // The thumb travels 200 of those pixels: 80 px is 40 % of the range.
    EXPECT_DOUBLE_EQ(slider_drag_value(20.0, 0.0, 100.0, 80.0, 214.0), 60.0);
    EXPECT_DOUBLE_EQ(slider_drag_value(20.0, 0.0, 100.0, -10.0, 214.0), 15.0);
    // A cell no wider than the thumb cannot drag.
    EXPECT_DOUBLE_EQ(slider_drag_value(20.0, 0.0, 100.0, 80.0, 14.0), 20.0);
}

TEST(SliderRules, AccessibleStepIsAtMostAHundredthOfTheRange) {
    EXPECT_DOUBLE_EQ(slider_accessible_step(1.0, 0.0, 1.0), 0.01);
    EXPECT_DOUBLE_EQ(slider_accessible_step(0.1, 0.0, 100.0), 0.1);
    EXPECT_TRUE(slider_same_value(1.0, 1.0 + 5e-7));
    EXPECT_FALSE(slider_same_value(1.0, 1.0 + 2e-6));
}

struct FormatCase {
    double value;
    int decimals;
    std::string expected;
};

TEST(SliderRules, FormatRoundsHalvesAwayFromZeroAndDropsTrailingZeros) {
    const FormatCase cases[] = {
        {2.25, 1, "2.3"},   {-2.5, 0, "-3"},    {1.5, 2, "1.5"},
        {3.0, 2, "3"},      {150.0, 0, "150"},  {0.125, 2, "0.13"},
        {1.005, 7, "1"},    {-0.004, 2, "0"},   {1e20, 0, "100000000000000000000"},
        {12.34, 1, "12.3"}, {-7.75, 1, "-7.8"}, {99.999, 2, "100"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(format_slider_value(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
    }
}

// Rows 258 (an inspector 300 wide), 308 (350: the panel's least and first
// width) and 758 (800, its widest) wide, 10 apart.
TEST(SliderRowLayout, AShortRowNarrowsTheValueBoxThenTheSliderButNeverTheKeyframeControl) {
    struct Case {
        float row_width;
        bool keyframes;
        SliderRowCells expected;
    };
    const Case cases[] = {
        // Wide: the slider takes every spare pixel.
        {758, true, {{0, 96}, {106, 478}, {594, 62}, {666, 20}, {696, 62}}},
        // The design's 280 would leave the slider 28: the value box gives
        // 14, and the keyframe control still ends at the row's edge.
        {308, true, {{0, 96}, {106, 42}, {158, 48}, {216, 20}, {246, 62}}},
        // Past every give, the cells keep their least sizes and run past.
        {258, true, {{0, 96}, {106, 0}, {116, 48}, {174, 20}, {204, 62}}},
        // Without keyframes the design fits down to 272 with a usable slider.
        {308, false, {{0, 96}, {106, 100}, {216, 62}, {288, 20}, {308, 0}}},
        {258, false, {{0, 96}, {106, 64}, {180, 48}, {238, 20}, {258, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slider_row_cells(c.row_width, c.keyframes, 10), c.expected) << c.row_width << " " << c.keyframes;
    }
    EXPECT_EQ(slider_row_minimum_width(true, 10), 266);
    EXPECT_EQ(slider_row_minimum_width(false, 10), 194);
}

TEST(PositionRowLayout, AShortRowNarrowsBothBoxesAndKeepsTheKeyframeControlInside) {
    struct Case {
        float row_width;
        PositionRowCells expected;
    };
    const Case cases[] = {
        // The boxes at 106 and 208, the keyframe control flush right.
        {758, {{0, 96}, {106, 92}, {208, 92}, {696, 62}}},
        // The design needs 382: the filler's gap goes, the boxes share the rest.
        {308, {{0, 96}, {106, 60}, {176, 60}, {246, 62}}},
        {258, {{0, 96}, {106, 35}, {151, 35}, {196, 62}}},
        // Exactly the design with an empty filler.
        {382, {{0, 96}, {106, 92}, {208, 92}, {320, 62}}},
    };
    for (const Case& c : cases) EXPECT_EQ(position_row_cells(c.row_width, 10), c.expected) << c.row_width;
}

TEST(NumberBoxRules, WholeNumbersRoundHalvesAwayFromZero) {
    EXPECT_EQ(format_whole_number(12.4), "12");
    EXPECT_EQ(format_whole_number(12.5), "13");
    EXPECT_EQ(format_whole_number(-3.5), "-4");
    EXPECT_EQ(format_whole_number(-0.2), "0");
}

struct ParseCase {
    std::string text;
    std::optional<double> expected;
};

TEST(NumberBoxRules, OnlyWholeDecimalTextsWithSpacesAroundAreNumbers) {
    const ParseCase cases[] = {
        {"12.7", 12.7},     {"-2", -2.0},         {"+3", 3.0},   {".5", 0.5},     {"5.", 5.0},      {"1e2", 100.0},
        {"1E-2", 0.01},     {"-1.5e+3", -1500.0}, {"007", 7.0},  {"1e-400", 0.0}, {" 5", 5.0},      {"350 ", 350.0},
        {"\t-2.5  ", -2.5}, {" 1e2 ", 100.0},     {"abc", {}},   {"", {}},        {"   ", {}},      {"3 5", {}},
        {"- 5", {}},        {"1,5", {}},          {"inf", {}},   {"nan", {}},     {"infinity", {}}, {".", {}},
        {"-", {}},          {"1e", {}},           {"1e+", {}},   {"e5", {}},      {"1.2.3", {}},    {"0x10", {}},
        {"1e400", {}},      {"--1", {}},          {"1_000", {}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parse_decimal(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(NumberBoxRules, SinglePrecisionRefusesNumbersBeyondItsRange) {
    EXPECT_EQ(parse_decimal_float("12.7"), 12.7f);
    EXPECT_EQ(parse_decimal_float("3e38"), 3e38f);
    EXPECT_EQ(parse_decimal_float("4e38"), std::nullopt);
    EXPECT_EQ(parse_decimal_float("-1e39"), std::nullopt);
}

struct LookCase {
    std::string name;
    std::int32_t easing;
    std::int32_t prev_tick;
    std::int32_t next_tick;
    bool animated;
    bool on_keyframe;
    KeyframeLook expected;
};

TEST(KeyframeControlRules, LookFollowsTheKeyframeState) {
    const LookCase cases[] = {
        {"no keyframes", 0, -1, -1, false, false, {false, false, DiamondLook::hollow_muted, false, false}},
        {"keyframes around", 0, 120, 480, true, false, {true, true, DiamondLook::hollow_accent, false, false}},
        {"linear at the playhead", 0, -1, 480, true, true, {false, true, DiamondLook::filled_accent, true, false}},
        {"ease out at the playhead", 2, 0, -1, true, true, {true, false, DiamondLook::filled_accent, true, true}},
        {"bezier at the playhead", 4, -1, -1, true, true, {false, false, DiamondLook::filled_accent, true, true}},
        // A keyframe at the playhead fills the diamond even if the record says
        // the parameter is not animated.
        {"keyed but not animated", 0, -1, -1, false, true, {false, false, DiamondLook::filled_accent, true, false}},
    };
    for (const LookCase& c : cases) {
        EXPECT_EQ(keyframe_look(c.easing, c.prev_tick, c.next_tick, c.animated, c.on_keyframe), c.expected) << c.name;
    }
}

TEST(KeyframeControlRules, EasingListMarksOnlyAnOfferedCurve) {
    EXPECT_TRUE(easing_row_current(0, 0));
    EXPECT_TRUE(easing_row_current(2, 2));
    EXPECT_FALSE(easing_row_current(3, 2));
    for (int row = 0; row < 4; ++row) EXPECT_FALSE(easing_row_current(row, 4)) << row;
    // Four 26 px rows, their list's 8 px padding and the popup's own 8 px.
    EXPECT_DOUBLE_EQ(easing_popup_height(8.0), 136.0);
}

TEST(RevealOffset, MovesTheStripJustEnoughToShowTheSpanWhole) {
    struct Case {
        const char* name;
        double offset, start, end, expected;
    };
    // A 350 wide view on 450 of content, 16 of margin beside the span.
    const Case cases[] = {
        {"whole already", 0, 100, 200, 0},
        {"whole with its margin at the right edge", 0, 100, 334, 0},
        {"cut at the right edge", 0, 300, 400, 66},
        {"the last span goes to the content's end", 0, 320, 434, 100},
        {"cut at the left edge", 100, 90, 180, 74},
        {"the first span goes to the content's start", 100, 16, 80, 0},
        {"wider than the view shows its start", 0, 60, 420, 44},
        {"an offset past the end comes back", 400, 200, 300, 100},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(reveal_offset(c.offset, 350, 450, c.start, c.end, 16), c.expected) << c.name;
    // Content narrower than the view never scrolls.
    EXPECT_DOUBLE_EQ(reveal_offset(0, 350, 300, 200, 290, 16), 0);
}

// Four captions of 40, 80, 60 and 100 px (280 in all) in strips of several
// widths, with a 16 px margin at each end and 8 px between tabs: 56 px
// around them, 16 once the gaps go and the margins halve.
TEST(TabStripTest, TabsGiveUpPaddingThenGapsThenCaptionSizeToStayWhole) {
    const std::vector<double> captions{40, 80, 60, 100};
    struct Case {
        const char* name;
        double strip_width;
        double padding;
        double edge;
        double spacing;
        double scale;
    };
    const Case cases[] = {
        {"room for the full padding", 500, 28, 16, 8, 1},
        {"exactly room for it", 56 + 280 + 4 * 28, 28, 16, 8, 1},
        {"the padding shrinks evenly", 56 + 280 + 4 * 20, 20, 16, 8, 1},
        {"down to its least", 56 + 280 + 4 * 12, 12, 16, 8, 1},
        {"then the gaps go", 16 + 280 + 4 * 12, 12, 8, 0, 1},
        {"then the captions shrink", 16 + 210 + 4 * 12, 12, 8, 0, 0.75},
        {"to half size", 16 + 140 + 4 * 12, 12, 8, 0, 0.5},
        {"no further", 100, 12, 8, 0, 0.5},
        {"a strip of no width", 0, 12, 8, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TabStripFit fit = fit_tab_strip(captions, c.strip_width, 16, 8);
        EXPECT_DOUBLE_EQ(fit.padding, c.padding);
        EXPECT_DOUBLE_EQ(fit.edge, c.edge);
        EXPECT_DOUBLE_EQ(fit.spacing, c.spacing);
        EXPECT_DOUBLE_EQ(fit.caption_scale, c.scale);
        ASSERT_EQ(fit.widths.size(), captions.size());
        double total = 2 * fit.edge + 3 * fit.spacing;
        for (std::size_t i = 0; i < captions.size(); ++i) {
            EXPECT_DOUBLE_EQ(fit.widths[i], captions[i] * c.scale + c.padding);
            total += fit.widths[i];
        }
        // Whole in the strip wherever half-size captions fit.
        if (c.strip_width >= 16 + 140 + 4 * 12) {
            EXPECT_LE(total, c.strip_width + 1e-9);
        }
    }
    EXPECT_TRUE(fit_tab_strip({}, 350, 16, 8).widths.empty());
}

}  // namespace
}  // namespace morvane::ui::widgets
