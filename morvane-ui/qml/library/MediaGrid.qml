import QtQuick
import Morvane

// The local section of the Media category: the import row over the tiles of
// every media item of the project. No media leaves the area blank.
Item {
    id: media_grid

    required property RowListModel rows_model
    readonly property alias toolbar: toolbar
    readonly property alias tiles: tiles

    ImportToolbar {
        id: toolbar

        width: media_grid.width
    }

    MediaTileGrid {
        id: tiles

        objectName: "media_tiles"
        y: toolbar.height + AppStore.theme.space_none
        width: media_grid.width
        height: Math.max(media_grid.height - y, 0)
        rows_model: media_grid.rows_model
    }
}
