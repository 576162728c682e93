pragma ComponentBehavior: Bound
import QtQuick
import Morvane

// A scrolling grid of generated-item tiles in reading order, with the
// theme's gap between and around them; the text and shape grids fill it with
// their fixed entries.
LibraryScrollArea {
    id: grid

    // [{ key, label, lane_kind, seconds, swatch, circular }], in grid order.
    property var entries: []
    readonly property real gap: look.space_md
    readonly property real padding: look.space_md
    readonly property library_grid layout: LibraryRules.grid(grid.width, grid.entries.length, grid.gap)

    content_width: layout.content_width
    content_height: layout.content_height

    Repeater {
        model: grid.entries

        delegate: GeneratedTile {
            required property var modelData
            required property int index

            x: LibraryRules.tile_x(index, grid.layout.columns, grid.gap)
            y: LibraryRules.tile_y(index, grid.layout.columns, grid.gap)
            width: 100
            height: 100
            generator_key: modelData.key
            label: modelData.label
            lane_kind: modelData.lane_kind
            seconds: modelData.seconds
            swatch: modelData.swatch
            circular: modelData.circular
        }
    }
}
