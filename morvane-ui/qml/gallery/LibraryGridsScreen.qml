pragma ComponentBehavior: Bound
import QtQuick
import Morvane

// The library's text, shape, effect and transition grids side by side, each
// in a content column as wide as the panel gives it. `library_grids_selected`
// shows them with a clip selected, `library_grids` with none.
Rectangle {
    id: screen

    property string screen_name: "library_grids"

    color: AppStore.theme.window_background

    Binding {
        target: TimelineStore
        property: "primary_clip_id"
        value: screen.screen_name === "library_grids_selected" ? "1" : ""
    }

    Row {
        x: 10
        y: 10
        spacing: 10

        Repeater {
            model: [text_grid, shape_grid, effects_grid, transitions_grid]

            delegate: Rectangle {
                id: cell

                required property Component modelData

                width: 250
                height: screen.height - 20
                color: AppStore.theme.panel_background

                Loader {
                    anchors.fill: parent
                    sourceComponent: cell.modelData
                }
            }
        }
    }

    Component {
        id: text_grid

        TextGrid {}
    }

    Component {
        id: shape_grid

        ShapeGrid {}
    }

    Component {
        id: effects_grid

        EffectsGrid {}
    }

    Component {
        id: transitions_grid

        TransitionsGrid {}
    }
}
