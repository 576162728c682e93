pragma ComponentBehavior: Bound
import QtQuick
import Morvane

// The local section of the Audio category: the import row over either the
// tiles of the audio-only media or, while there are none, a short hint.
Item {
    id: section

    required property RowListModel rows_model
    readonly property alias toolbar: toolbar
    // Whichever of the two exists, else null.
    property Item empty_state: null
    property Item audio_grid: null
    readonly property real body_y: toolbar.height + AppStore.theme.space_none
    readonly property real body_height: Math.max(section.height - body_y, 0)

    ImportToolbar {
        id: toolbar

        width: section.width
    }

    Repeater {
        model: section.rows_model.count === 0 ? 1 : 0
        onItemAdded: (index, item) => section.empty_state = item
        onItemRemoved: section.empty_state = null

        delegate: AudioEmptyState {
            y: section.body_y
            width: section.width
            height: section.body_height
        }
    }

    Repeater {
        model: section.rows_model.count > 0 ? 1 : 0
        onItemAdded: (index, item) => section.audio_grid = item
        onItemRemoved: section.audio_grid = null

        delegate: MediaTileGrid {
            objectName: "audio_grid"
            y: section.body_y
            width: section.width
            height: section.body_height
            rows_model: section.rows_model
        }
    }
}
