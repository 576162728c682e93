#pragma once
// The library's tile grids and category tabs: how many tiles fit side by
// side, how large the scrolled block of tiles is and where each tile sits,
// and how long a generated item dragged from a tile is.

namespace morvane::ui::geometry {

// Every library tile is this square.
inline constexpr float kLibraryTileSize = 100.0f;
// A category tab is its caption plus this, and never narrower than the minimum.
inline constexpr float kLibraryTabPadding = 10.0f;
inline constexpr float kLibraryTabMinWidth = 38.0f;

struct LibraryGrid {
    int columns = 1;
    int rows = 0;
    // The scrolled block: the tiles with `gap` between them and around them;
    // no height without rows.
    float content_width = 0.0f;
    float content_height = 0.0f;

    friend bool operator==(const LibraryGrid&, const LibraryGrid&) = default;
};

// The grid of `count` tiles in an area `width` wide: as many columns as fit
// with their gaps and margins, at least one however narrow the area is.
LibraryGrid library_grid(float width, int count, float gap);

struct TileSpot {
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const TileSpot&, const TileSpot&) = default;
};

// Where tile `index` (0-based, reading order) sits inside the scrolled block.
TileSpot library_tile_spot(int index, int columns, float gap);

// A category tab's width for a caption whose text is `caption_width` wide.
float library_tab_width(float caption_width);

// The length in ticks of a generated item `seconds` long on a timeline
// counting `rate_num / rate_den` ticks a second, rounded half away from zero;
// never shorter than one tick, so a drop always makes a clip.
int generated_duration_ticks(int seconds, int rate_num, int rate_den);

}  // namespace morvane::ui::geometry
