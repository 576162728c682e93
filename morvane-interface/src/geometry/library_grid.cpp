/*
 * Lays square library tiles out in a grid and sizes the things around them. library_grid picks the
 * column count for a width, and library_tile_spot turns an index into a corner position, so both
 * must be given the same gap. Separate helpers give a tab's width and a generated item's length in
 * ticks.
 */
#include "morvane/interface/geometry/library_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvane::ui::geometry {

LibraryGrid library_grid(float width, int count, float gap) {
    LibraryGrid grid;
    // Each column takes a tile and a gap, with one more gap at the far edge.
    const float fit = std::floor((width - gap) / (kLibraryTileSize + gap));
    // A NaN or negative fit still leaves the one column the tiles overflow from.
    grid.columns = fit >= 1.0f ? static_cast<int>(fit) : 1;
    const int tiles = std::max(count, 0);
    // Rounds up: 7 tiles in 3 columns give 9 / 3 = 3 rows, and none give 0.
    grid.rows = (tiles + grid.columns - 1) / grid.columns;
    const auto extent = [gap](int cells) {
        return static_cast<float>(cells) * kLibraryTileSize + static_cast<float>(cells - 1) * gap + 2.0f * gap;
    };
    grid.content_width = extent(grid.columns);
    grid.content_height = grid.rows > 0 ? extent(grid.rows) : 0.0f;
    return grid;
}

TileSpot library_tile_spot(int index, int columns, float gap) {
    const int per_row = std::max(columns, 1);
    const int at = std::max(index, 0);
    const float step = kLibraryTileSize + gap;
    return {gap + static_cast<float>(at % per_row) * step, gap + static_cast<float>(at / per_row) * step};
}

float library_tab_width(float caption_width) {
    return std::max(caption_width + kLibraryTabPadding, kLibraryTabMinWidth);
}

int generated_duration_ticks(int seconds, int rate_num, int rate_den) {
    const double ticks = std::round(static_cast<double>(seconds) * rate_num / rate_den);
    // No rate yet (0 / 0) or a rate that overflows still drops a one-tick item.
    if (!std::isfinite(ticks) || ticks < 1.0) return 1;
    // Checked before the cast, which is undefined for values outside int.
    if (ticks >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(ticks);
}

}  // namespace morvane::ui::geometry
