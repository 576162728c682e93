pragma ComponentBehavior: Bound
import QtQuick
import Morvane

// A catalogue's content in the library: a short hint over a scrolling
// grid with one tile per catalogue row, in the catalogue's order. The tiles
// act only while a clip is selected; a click hands the entry to `picked`.
Item {
    id: grid

    required property RowListModel catalog
    // The hint while a clip is selected, and while none is.
    property string ready_hint
    property string idle_hint
    property color badge_color: "transparent"

    readonly property theme look: AppStore.theme
    readonly property bool has_target: TimelineStore.primary_clip_id !== ""
    readonly property real hint_height: 34
    readonly property alias hint: hint_text
    readonly property alias tiles: tiles
    readonly property real gap: look.space_md
    readonly property real padding: look.space_md
    readonly property library_grid layout: LibraryRules.grid(grid.width, grid.catalog.count, grid.gap)

    // The entry id of a clicked tile, for the selected clip of that moment.
    signal picked(string clip_id, string entry_id)

    Rectangle {
        objectName: "hint_band"

        width: grid.width
        height: grid.hint_height
        color: grid.look.panel_header_background

        MorvaneText {
            id: hint_text

            objectName: "hint"
            x: grid.gap
            width: grid.width - 2 * grid.gap
            height: grid.hint_height
            text: grid.has_target ? grid.ready_hint : grid.idle_hint
            verticalAlignment: Text.AlignVCenter
            // The library is often narrower than one line of the hint; two
            // lines of it fit the band.
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: grid.look.text_secondary
            text_style: grid.look.typography.caption
        }
    }

    LibraryScrollArea {
        id: tiles

        objectName: "catalog_tiles"
        y: grid.hint_height + grid.look.space_none
        width: grid.width
        height: Math.max(grid.height - y, 0)
        content_width: grid.layout.content_width
        content_height: grid.layout.content_height

        Repeater {
            model: grid.catalog

            delegate: CatalogTile {
                required property catalog_entry row
                required property int index

                entry: row
                x: LibraryRules.tile_x(index, grid.layout.columns, grid.gap)
                y: LibraryRules.tile_y(index, grid.layout.columns, grid.gap)
                badge_color: grid.badge_color
                enabled: grid.has_target
                onClicked: grid.picked(TimelineStore.primary_clip_id, row.id)
            }
        }
    }
}
