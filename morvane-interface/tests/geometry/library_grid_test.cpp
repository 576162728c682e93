// The library's tile grids: columns, scrolled block, tile places, tab widths.

#include "morvane/interface/geometry/library_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace morvane::ui::geometry {
namespace {

struct GridCase {
    const char* name;
    float width;
    int count;
    LibraryGrid expected;
};

class LibraryGridTable : public ::testing::TestWithParam<GridCase> {};

TEST_P(LibraryGridTable, ColumnsRowsAndBlock) {
    const GridCase& c = GetParam();
    EXPECT_EQ(library_grid(c.width, c.count, 10.0f), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Widths, LibraryGridTable,
                         ::testing::Values(
                             // One column until a second one fits with its gap and both margins.
                             GridCase{"w229", 229, 3, {1, 3, 120, 340}}, GridCase{"w230", 230, 3, {2, 2, 230, 230}},
                             GridCase{"w340", 340, 3, {3, 1, 340, 120}},
                             // An empty list has no rows and no height, but still its columns.
                             GridCase{"empty", 340, 0, {3, 0, 340, 0}}, GridCase{"negative", 340, -2, {3, 0, 340, 0}},
                             // Narrower than one tile: one column, wider than the area, so it scrolls sideways.
                             GridCase{"narrow", 60, 2, {1, 2, 120, 230}}, GridCase{"zero", 0, 1, {1, 1, 120, 120}},
                             GridCase{"nan", std::numeric_limits<float>::quiet_NaN(), 1, {1, 1, 120, 120}},
                             // A partial last row still counts.
                             GridCase{"partial", 340, 7, {3, 3, 340, 340}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryGrid, GapFollowsTheArgument) {
    // With no gap, exactly three tiles fit in 300 px and the block has no margin.
    EXPECT_EQ(library_grid(300, 4, 0), (LibraryGrid{3, 2, 300, 200}));
}

TEST(LibraryTileSpot, ReadingOrderWithGapAndMargin) {
    struct Case {
        int index;
        int columns;
        TileSpot expected;
    };
    const Case cases[] = {
        {0, 3, {10, 10}},
        {2, 3, {230, 10}},
        {3, 3, {10, 120}},
        {7, 3, {120, 230}},
        // Nonsense columns or indices fall back to the first column and tile.
        {2, 0, {10, 230}},
        {-1, 3, {10, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library_tile_spot(c.index, c.columns, 10.0f), c.expected) << c.index << " of " << c.columns;
    }
}

TEST(LibraryTabWidth, CaptionPlusPaddingAtLeastTheMinimum) {
    EXPECT_EQ(library_tab_width(0), 38);
    EXPECT_EQ(library_tab_width(27.5f), 38);
    EXPECT_EQ(library_tab_width(28), 38);
    EXPECT_EQ(library_tab_width(40.5f), 50.5f);
}

TEST(GeneratedDurationTicks, SecondsAtTheTimelineRate) {
    struct Case {
        int seconds;
        int rate_num;
        int rate_den;
        int expected;
    };
    const Case cases[] = {
        {3, 24, 1, 72},
        // 149.85 rounds up; 2.5 ticks rounds away from zero.
        {5, 30000, 1001, 150},
        {1, 5, 2, 3},
        // Nothing rounds below one tick.
        {0, 24, 1, 1},
        {1, 1, 3, 1},
        {-4, 24, 1, 1},
        // Before a project gives a rate the item still has a length.
        {5, 0, 0, 1},
        {5, 30, 0, 1},
        {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 1, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(generated_duration_ticks(c.seconds, c.rate_num, c.rate_den), c.expected)
            << c.seconds << " s at " << c.rate_num << "/" << c.rate_den;
    }
}

}  // namespace
}  // namespace morvane::ui::geometry
