pragma ComponentBehavior: Bound
import QtQuick
import Morvane

// A scrolling grid of media tiles, one per row of `rows_model`, in reading
// order with the theme's gap between and around them. The media grid and the
// audio section both use it for their tiles.
LibraryScrollArea {
    id: grid

    required property RowListModel rows_model
    readonly property real gap: look.space_md
    readonly property library_grid layout: LibraryRules.grid(grid.width, grid.rows_model.count, grid.gap)

    content_width: layout.content_width
    content_height: layout.content_height

    Repeater {
        model: grid.rows_model

        delegate: MediaTile {
            required property var row
            required property int index

            media: row
            x: LibraryRules.tile_x(index, grid.layout.columns, grid.gap)
            y: LibraryRules.tile_y(index, grid.layout.columns, grid.gap)
            width: 100
            height: 100
        }
    }
}
