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

        Rectangle {
            width: 250
            height: screen.height - 20
            color: AppStore.theme.panel_background

            TextGrid {
                anchors.fill: parent
            }
        }

        Rectangle {
            width: 250
            height: screen.height - 20
            color: AppStore.theme.panel_background

            ShapeGrid {
                anchors.fill: parent
            }
        }

        Rectangle {
            width: 250
            height: screen.height - 20
            color: AppStore.theme.panel_background

            EffectsGrid {
                anchors.fill: parent
            }
        }

        Rectangle {
            width: 250
            height: screen.height - 20
            color: AppStore.theme.panel_background

            TransitionsGrid {
                anchors.fill: parent
            }
        }
    }
}
