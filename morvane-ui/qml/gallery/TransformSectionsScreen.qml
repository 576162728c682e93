import QtQuick
import Morvane

// The transform and crop sections on their own, as wide as the inspector
// column, for the solid clip of the transform fixture with the playhead on
// its position and scale keyframes: positioned, rotated, faded, cropped and
// flipped.
Rectangle {
    id: screen

    readonly property clip_row selected: InspectorBackend.resolve_selection(EditorStore.project.sequence, "11",
                                                                            "102").clip

    color: AppStore.theme.panel_background
    Component.onCompleted: TimelineStore.playhead = 60

    Column {
        x: 16
        y: 16
        width: screen.width - 32
        spacing: 16

        TransformInspector {
            width: parent.width
            clip_row: screen.selected
        }
        InspectorDivider {
            width: parent.width
        }
        CropInspector {
            width: parent.width
            clip_row: screen.selected
        }
    }
}
