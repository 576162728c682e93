#include "morvane/interface/widgets/text_inspector_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <ostream>
#include <vector>

namespace morvane::ui::widgets {

void PrintTo(const Span& span, std::ostream* out) { *out << "{" << span.offset << ", " << span.size << "}"; }

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const TextInspectorMetrics kMetrics{};

std::size_t index(TextInspectorRow row) { return static_cast<std::size_t>(row); }

TEST(BoxSolver, SharesSurplusByStretchAndEquallyWithoutStretch) {
    struct Case {
        std::vector<BoxCell> cells;
        float spacing;
        float length;
        std::vector<Span> expected;
    };
    const Case cases[] = {
        // Stretch 1 and 3 share 40 as 10 and 30.
        {{{0, kUnbounded, 10, 1}, {0, kUnbounded, 10, 3}}, 0, 60, {{0, 20}, {20, 40}}},
        // A capped cell gives what it cannot take to the others.
        {{{0, 15, 10, 1}, {0, kUnbounded, 10, 1}}, 10, 60, {{0, 15}, {25, 35}}},
        // No stretch anywhere: shared equally.
        {{{0, kUnbounded, 0, 0}, {0, kUnbounded, 0, 0}}, 0, 30, {{0, 15}, {15, 15}}},
        // Nothing can grow: the rest stays after the last cell.
        {{fixed_cell(20), fixed_cell(20)}, 5, 100, {{0, 20}, {25, 20}}},
        // A shortfall comes back down to the minima, then cells run past.
        {{{10, kUnbounded, 30, 1}, {10, kUnbounded, 30, 1}}, 0, 40, {{0, 20}, {20, 20}}},
        {{{10, kUnbounded, 30, 1}, {10, kUnbounded, 30, 1}}, 0, 4, {{0, 10}, {10, 10}}},
    };
    for (const Case& c : cases) {
        const auto spans = solve_box(c.cells, c.spacing, c.length);
        ASSERT_EQ(spans.size(), c.expected.size());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_NEAR(spans[i].offset, c.expected[i].offset, 1e-3) << "cell " << i << " at " << c.length;
            EXPECT_NEAR(spans[i].size, c.expected[i].size, 1e-3) << "cell " << i << " at " << c.length;
        }
    }
}

TEST(BoxSolver, CombinesAlongBySumsAndAcrossByTheTightestBounds) {
    const std::vector<BoxCell> cells{fixed_cell(96, 0), {0, kUnbounded, 5, 1}, fixed_cell(56)};
    EXPECT_EQ(combine_along(cells, 10), (BoxCell{172, kUnbounded, 177, 2}));
    // Uniform scale: caption 28 high, switch 22, filler: the caption decides.
    EXPECT_EQ(combine_across(line_cells_across(TextInspectorLine::uniform_scale)), (BoxCell{28, 28, 0, 0}));
    // A caption's measured size enters rounded up, and never stretches.
    EXPECT_EQ(caption_cell(30.2f), (BoxCell{31, kUnbounded, 31, 0}));
    EXPECT_EQ(caption_cell(static_cast<float>(kNaN)), (BoxCell{0, kUnbounded, 0, 0}));
}

TEST(TextInspectorFrame, At300WideTheColumnRowsAndTextBoxStandWhereTheyShould) {
    const auto f = text_inspector_frame(300, 716, kMetrics);
    EXPECT_EQ(f.column_width, 290);
    EXPECT_EQ(f.column_x, 5);
    EXPECT_EQ(f.row_x, 16);
    EXPECT_EQ(f.row_width, 258);
    EXPECT_EQ(f.column_x + f.row_x, 21);
    EXPECT_EQ(f.editor_x, 10);
    EXPECT_EQ(f.editor_width, 238);
    EXPECT_EQ(f.editor_height, 76);
}

TEST(TextInspectorFrame, TheTabHeaderKeeps50AndTheBodyTakesTheRest) {
    struct Case {
        float height;
        float body_height;
    };
    for (const Case c : {Case{716, 666}, Case{51, 1}, Case{50, 0}}) {
        const auto f = text_inspector_frame(300, c.height, kMetrics);
        EXPECT_EQ(f.tab_height, 50) << c.height;
        EXPECT_EQ(f.body_y, 50) << c.height;
        EXPECT_EQ(f.body_height, c.body_height) << c.height;
    }
    // Narrower than the scroll bar: an empty column in the middle.
    const auto narrow = text_inspector_frame(6, 300, kMetrics);
    EXPECT_EQ(narrow.column_width, 0);
    EXPECT_EQ(narrow.column_x, 3);
    EXPECT_EQ(narrow.row_width, -32);
    EXPECT_EQ(narrow.editor_width, 0);
}

TEST(TextInspectorLines, MinimumWidthsOfTheRows) {
    struct Case {
        TextInspectorLine line;
        float minimum;
    };
    const Case cases[] = {
        {TextInspectorLine::pattern, 232},       {TextInspectorLine::text_case, 232},
        {TextInspectorLine::color, 220},         {TextInspectorLine::spacing, 310},
        {TextInspectorLine::alignment, 358},     {TextInspectorLine::wrap, 148},
        {TextInspectorLine::uniform_scale, 158}, {TextInspectorLine::anchor_chips, 200},
        {TextInspectorLine::font_size, 172},     {TextInspectorLine::glow_value, 106},
        {TextInspectorLine::glow_tiles, 166},    {TextInspectorLine::save_preset, 116},
    };
    for (const Case& c : cases) {
        const auto cells = line_cells(c.line);
        EXPECT_EQ(combine_along(cells, line_spacing(c.line, kMetrics)).minimum, c.minimum) << static_cast<int>(c.line);
        // Every labelled row is exactly 28 high, the glow tiles 78.
        const auto across = combine_across(line_cells_across(c.line));
        const float height = c.line == TextInspectorLine::glow_tiles ? 78.0f : 28.0f;
        EXPECT_EQ(across.minimum, height);
        EXPECT_EQ(across.maximum, height);
    }
}

TEST(TextInspectorLines, CellsAtARowOf268AndOf258) {
    struct Case {
        TextInspectorLine line;
        float row_width;
        std::size_t cell;
        Span expected;
    };
    const Case cases[] = {
        {TextInspectorLine::font_size, 268, 1, {106, 96}},
        {TextInspectorLine::font_size, 268, 2, {212, 56}},
        {TextInspectorLine::font_size, 258, 1, {106, 86}},
        {TextInspectorLine::glow_value, 268, 1, {106, 162}},
        {TextInspectorLine::save_preset, 268, 1, {152, 116}},
        {TextInspectorLine::save_preset, 258, 1, {142, 116}},
        {TextInspectorLine::font, 258, 1, {106, 152}},
        {TextInspectorLine::glow_tiles, 258, 0, {0, 78}},
        {TextInspectorLine::glow_tiles, 258, 1, {88, 78}},
        // The switch stands at the right edge.
        {TextInspectorLine::uniform_scale, 258, 2, {216, 42}},
        // Anchor chips 8 apart.
        {TextInspectorLine::anchor_chips, 258, 4, {160, 32}},
        {TextInspectorLine::color, 258, 1, {106, 104}},
        // Narrower than its minimum: fixed cells keep their size and run past.
        {TextInspectorLine::font_size, 100, 1, {106, 0}},
        {TextInspectorLine::font_size, 100, 2, {116, 56}},
    };
    for (const Case& c : cases) {
        const auto spans = solve_line(c.line, c.row_width, kMetrics);
        ASSERT_LT(c.cell, spans.size());
        EXPECT_EQ(spans[c.cell], c.expected) << static_cast<int>(c.line) << " cell " << c.cell << " at " << c.row_width;
    }
}

// The rows that do not fit at the usual inspector widths: 258 (an inspector
// 300 wide), 308 (350, the panel's least and first width) and 758 (800, its
// widest). Chips keep their size and stay inside the row.
TEST(TextInspectorLines, ShortRowsGiveUpGapsValueBoxesAndCaptionsButNeverChips) {
    struct Case {
        TextInspectorLine line;
        float row_width;
        std::vector<Span> expected;
    };
    const Case cases[] = {
        // Room for the design: chips 10 apart, the filler takes the rest.
        {TextInspectorLine::alignment,
         758,
         {{0, 96}, {106, 32}, {148, 32}, {190, 32}, {232, 32}, {274, 32}, {316, 32}, {358, 400}}},
        // The filler's gap goes, then the chips close up to 2 apart; the
        // caption keeps its 96, and the sixth chip ends at the row's edge.
        {TextInspectorLine::alignment,
         308,
         {{0, 96}, {106, 32}, {140, 32}, {174, 32}, {208, 32}, {242, 32}, {276, 32}, {308, 0}}},
        // Then the caption gives up width.
        {TextInspectorLine::alignment,
         258,
         {{0, 46}, {56, 32}, {90, 32}, {124, 32}, {158, 32}, {192, 32}, {226, 32}, {258, 0}}},
        {TextInspectorLine::spacing, 758, {{0, 96}, {106, 92}, {208, 92}, {310, 448}}},
        // Two short of the design: only the filler's gap gives.
        {TextInspectorLine::spacing, 308, {{0, 96}, {106, 92}, {208, 92}, {308, 0}}},
        // The number boxes share the shortfall.
        {TextInspectorLine::spacing, 258, {{0, 96}, {106, 71}, {187, 71}, {258, 0}}},
        // Rows that fit keep every size.
        {TextInspectorLine::pattern, 258, {{0, 96}, {106, 32}, {148, 32}, {190, 32}, {232, 26}}},
        {TextInspectorLine::anchor_chips, 258, {{0, 32}, {40, 32}, {80, 32}, {120, 32}, {160, 32}, {200, 58}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(solve_line(c.line, c.row_width, kMetrics), c.expected)
            << static_cast<int>(c.line) << " at " << c.row_width;
    }
}

TEST(BoxSolver, ShortRowsGiveUpWidthTurnByTurn) {
    // A fixed 50, a cell giving 60 down to 20 first, one giving 40 down to 0
    // after it, and one that can grow.
    const std::vector<YieldingCell> cells{
        {fixed_cell(50), 0},
        {{20, 60, 60, 1}, 0},
        {{0, kUnbounded, 40, 1}, 1},
        {{0, kUnbounded, 0, 1}, 0},
    };
    struct Case {
        float length;
        std::vector<Span> expected;
    };
    const Case cases[] = {
        // Room: the growing cells share the surplus by stretch.
        {170, {{0, 50}, {50, 60}, {110, 50}, {160, 10}}},
        // 10 short: only turn 0 gives.
        {140, {{0, 50}, {50, 50}, {100, 40}, {140, 0}}},
        // Turn 0 at its minimum before turn 1 gives anything.
        {110, {{0, 50}, {50, 20}, {70, 40}, {110, 0}}},
        {90, {{0, 50}, {50, 20}, {70, 20}, {90, 0}}},
        // Beyond every minimum the cells run past the end.
        {60, {{0, 50}, {50, 20}, {70, 0}, {70, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(solve_yielding(cells, 0, c.length), c.expected) << c.length;
}

TEST(TextInspectorLines, StyleTabsShareTheRowOnePixelApart) {
    const std::vector<float> captions{30.4f, 40.0f, 41.0f};
    const auto spans = solve_style_tabs(captions, 258);
    ASSERT_EQ(spans.size(), 3u);
    // 258 - 2 - (31 + 40 + 41) = 144 surplus, 48 each.
    EXPECT_NEAR(spans[0].size, 79, 1e-3);
    EXPECT_NEAR(spans[1].offset, 80, 1e-3);
    EXPECT_NEAR(spans[1].size, 88, 1e-3);
    EXPECT_NEAR(spans[2].offset, 169, 1e-3);
    EXPECT_NEAR(spans[2].offset + spans[2].size, 258, 1e-3);
}

TEST(TextInspectorLines, SectionHeaders) {
    // A 300 wide header whose "reset" measures 30.
    const auto blend = solve_section_header(300, true, 50, 30, kMetrics);
    ASSERT_TRUE(blend.box.has_value());
    EXPECT_EQ(*blend.box, (Span{0, 14}));
    EXPECT_EQ(blend.title, (Span{22, 232}));
    EXPECT_EQ(blend.action, (Span{262, 38}));
    EXPECT_EQ(blend.title_text, (Span{0, 50}));
    // No box: the title starts at the left edge.
    const auto transform = solve_section_header(258, false, 70.3f, 30, kMetrics);
    EXPECT_FALSE(transform.box.has_value());
    EXPECT_EQ(transform.title, (Span{0, 258 - 38 - 8}));
    EXPECT_EQ(transform.title_text, (Span{0, 71}));
    // An empty action caption leaves an action area of 8.
    const auto glow = solve_section_header(258, true, 40, 0, kMetrics);
    EXPECT_EQ(glow.action, (Span{250, 8}));
    EXPECT_EQ(glow.title.offset + glow.title.size, 258 - 16);
}

TEST(TextInspectorLines, PresetStripIs470WideWithTilesEvery60) {
    EXPECT_EQ(preset_strip_content_width(kMetrics), 470);
    const auto tiles = solve_preset_strip(kMetrics);
    ASSERT_EQ(tiles.size(), 8u);
    for (std::size_t k = 0; k < tiles.size(); ++k) EXPECT_EQ(tiles[k], (Span{60.0f * static_cast<float>(k), 50}));
}

float sum_of_heights(const std::array<std::optional<BoxCell>, kTextInspectorRowCount>& rows) {
    float sum = 0;
    for (const auto& row : rows) {
        if (row) sum += row->minimum;
    }
    return sum;
}

TEST(TextInspectorColumn, EffectsOffGive37RowsAndEachEffectAddsItsRows) {
    const float title = 15;
    const auto off = text_inspector_rows({false, false, false, title});
    const auto present = std::count_if(off.begin(), off.end(), [](const auto& row) { return row.has_value(); });
    EXPECT_EQ(present, 37);

    const float expected_sum = 30 + 8 * 1 + 96 + 8 * 28 + title + 50 + 6 * 24 + 5 * 28 + 28 + 28 + 78 + 2 * 28 + 28;
    EXPECT_EQ(sum_of_heights(off), expected_sum);
    const float base = column_constraint(off, 16, 16).preferred;
    EXPECT_EQ(base, expected_sum + 16 * 36 + 32);

    struct Case {
        TextInspectorColumnInputs in;
        float added;
        TextInspectorRow first_moved;
    };
    const Case cases[] = {
        {{true, false, false, title}, 28 + 28 + 2 * 16, TextInspectorRow::divider_background},
        {{false, true, false, title}, 28 + 2 * 28 + 3 * 16, TextInspectorRow::divider_glow},
        {{false, false, true, title}, 28 + 3 * 28 + 4 * 16, TextInspectorRow::save_preset},
    };
    const auto off_slots = place_column(off, 16, 16, base);
    for (const Case& c : cases) {
        const auto rows = text_inspector_rows(c.in);
        const float height = column_constraint(rows, 16, 16).preferred;
        EXPECT_EQ(height, base + c.added);
        const auto slots = place_column(rows, 16, 16, height);
        const auto moved = index(c.first_moved);
        ASSERT_TRUE(slots[moved] && off_slots[moved]);
        EXPECT_EQ(slots[moved]->offset, off_slots[moved]->offset + c.added);
    }
}

TEST(TextInspectorColumn, RowsStackFromTheTopAndKeepTheirFixedHeights) {
    const auto rows = text_inspector_rows({true, true, true, 15});
    const float needed = column_constraint(rows, 16, 16).preferred;
    // Extra height stays below the last row.
    const auto slots = place_column(rows, 16, 16, needed + 500);
    ASSERT_EQ(slots.size(), kTextInspectorRowCount);
    EXPECT_EQ(slots[0], (Span{16, 30}));
    EXPECT_EQ(slots[index(TextInspectorRow::divider_tabs)], (Span{62, 1}));
    EXPECT_EQ(slots[index(TextInspectorRow::text_box)], (Span{79, 96}));
    EXPECT_EQ(slots[index(TextInspectorRow::font)], (Span{191, 28}));
    EXPECT_EQ(slots[index(TextInspectorRow::preset_strip)]->size, 50);
    EXPECT_EQ(slots[index(TextInspectorRow::glow_tiles)]->size, 78);
    const Span last = *slots[index(TextInspectorRow::save_preset)];
    EXPECT_EQ(last.offset + last.size + 16, needed);
    // Effects off: their rows have no slot at all.
    const auto off = place_column(text_inspector_rows({false, false, false, 15}), 16, 16, 2000);
    for (const auto row :
         {TextInspectorRow::stroke_color, TextInspectorRow::stroke_width, TextInspectorRow::background_color,
          TextInspectorRow::background_opacity, TextInspectorRow::background_radius, TextInspectorRow::shadow_color,
          TextInspectorRow::shadow_opacity, TextInspectorRow::shadow_blur, TextInspectorRow::shadow_distance}) {
        EXPECT_FALSE(off[index(row)].has_value()) << index(row);
    }
}

TEST(FontSizeSlider, KnobFollowsTheSizeWithinTheTrack) {
    struct Case {
        double slider_width;
        double size;
        double knob_x;
    };
    const Case cases[] = {
        {150, 8, 0},    {150, 240, 136}, {150, 300, 136}, {150, 124, 68}, {150, 2, 0}, {150, 64, 136.0 * 56.0 / 232.0},
        {96, kNaN, 82},
    };
    for (const Case& c : cases) EXPECT_NEAR(font_size_knob_x(c.slider_width, c.size), c.knob_x, 1e-4) << c.size;

    EXPECT_EQ(font_size_shown(300), 240);
    EXPECT_EQ(font_size_shown(2), 8);
    EXPECT_EQ(font_size_shown(90), 90);
    EXPECT_EQ(font_size_shown(kNaN), 240);
}

TEST(FontSizeSlider, HoverIncludesTheKnobsEdgesAndTheHaloFollowsTheState) {
    EXPECT_TRUE(font_size_knob_hovered(40 + 14, 21, 40));
    EXPECT_TRUE(font_size_knob_hovered(40, 7, 40));
    EXPECT_FALSE(font_size_knob_hovered(40 + 14, 21.5, 40));
    EXPECT_FALSE(font_size_knob_hovered(39.9, 10, 40));
    EXPECT_FALSE(font_size_knob_hovered(kNaN, 10, 40));

    EXPECT_EQ(font_size_halo(true, false, false), 26);
    EXPECT_EQ(font_size_halo(true, true, true), 26);
    EXPECT_EQ(font_size_halo(false, true, false), 22);
    EXPECT_EQ(font_size_halo(false, false, true), 22);
    EXPECT_EQ(font_size_halo(false, false, false), 0);
}

TEST(FontSizeSlider, ATypedValueSetsTheSizeWithinItsRange) {
    struct Case {
        double current;
        const char* text;
        std::optional<double> size;
    };
    const Case cases[] = {
        {12, "12", std::nullopt},   {12, "12.0000001", std::nullopt},
        {12, "300", 240.0},         {12, "-5", 8.0},
        {12, "7.5", 8.0},           {12, "1e2", 100.0},
        {12, "+20", 20.0},          {12, "nan", 240.0},
        {12, "NaN", 240.0},         {12, "inf", 240.0},
        {12, "Infinity", 240.0},    {12, "-inf", 8.0},
        {12, "1e400", 240.0},       {12, " 20", std::nullopt},
        {12, "20px", std::nullopt}, {12, "", std::nullopt},
        {12, "+-3", std::nullopt},  {12, "nan(1)", std::nullopt},
        {12, "0x10", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(font_size_typed(c.current, c.text), c.size) << '"' << c.text << '"';
}

TEST(EffectRows, APercentIsHeldTo0To100AndStoredAsAFraction) {
    struct Case {
        double percent;
        float fraction;
    };
    const Case cases[] = {
        {50, 0.5f},
        {150, 1.0f},
        {-5, 0.0f},
        {100, 1.0f},
        {0, 0.0f},
        {kNaN, 1.0f},
        {std::numeric_limits<double>::infinity(), 1.0f},
        {-std::numeric_limits<double>::infinity(), 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(effect_fraction(c.percent), c.fraction) << c.percent;
}

TEST(TextBox, TheCursorLineStaysInSight) {
    struct Case {
        double offset, cursor_y, text_height, expected;
    };
    const Case cases[] = {
        {-40, 0, 200, 0},     // the first line scrolls back to the top
        {0, 150, 200, -98},   // a low line scrolls up until 24 below it show
        {0, 40, 200, 0},      // a line in sight stays
        {0, 190, 200, -124},  // never past the end of the text
        {0, 60, 50, 0},       // a short text never scrolls
        {-98, 20, 200, -12},  // a line above the top scrolls down to 8 above it
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_box_offset(c.offset, c.cursor_y, 76, c.text_height), c.expected) << c.cursor_y;
}

}  // namespace
}  // namespace morvane::ui::widgets
