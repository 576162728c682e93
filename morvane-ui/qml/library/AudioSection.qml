pragma ComponentBehavior: Bound
import QtQuick
import Morvane

// The local section of the Audio category: the import row over either the
// tiles of the audio-only media or, while there are none, a short hint.
Item {
    id: section

    required property RowListModel rows_model
    readonly property alias toolbar: toolbar
    readonly property Item empty_state: empty_holder.item as Item
    readonly property Item audio_grid: grid_holder.item as Item
    readonly property real body_y: toolbar.height + AppStore.theme.space_none
    readonly property real body_height: Math.max(section.height - body_y, 0)

    ImportToolbar {
        id: toolbar

        width: section.width
    }

    Loader {
        id: empty_holder

        y: section.body_y
        width: section.width
        height: section.body_height
        active: section.rows_model.count === 0
        sourceComponent: AudioEmptyState {}
    }

    Loader {
        id: grid_holder

        y: section.body_y
        width: section.width
        height: section.body_height
        active: section.rows_model.count > 0
        sourceComponent: MediaTileGrid {
            objectName: "audio_grid"
            rows_model: section.rows_model
        }
    }
}
