import QtQuick
import Morvane

// The row under the preview viewport: the playhead and sequence length, the
// play/pause button, the zoom badge (click: back to the fitted view) and the
// button that opens the full-screen preview. It holds no state of its own.
Item {
    id: row

    property string playhead_text
    property string duration_text

    readonly property real spacing: AppStore.theme.space_sm
    // Three columns of a third each (the two gaps taken from the row).
    readonly property real column_width: Math.max(0, (row.width - 2 * row.spacing) / 3)
    readonly property alias zoom_badge: zoom_badge
    readonly property alias zoom_area: zoom_area
    readonly property alias play_area: play_area
    readonly property alias play_icon: play_icon
    readonly property alias fullscreen_area: fullscreen_area
    readonly property alias time_column: time_column

    Item {
        id: time_column

        width: row.column_width
        height: 30
        clip: true

        Row {
            spacing: row.spacing

            MorvaneText {
                objectName: "playhead_time"
                height: 30
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignHCenter
                color: "#FFFFFF"
                text: row.playhead_text
            }
            MorvaneText {
                height: 30
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignHCenter
                color: "#484848"
                font.pixelSize: 16
                font.weight: 700
                text: "/"
            }
            MorvaneText {
                objectName: "duration_time"
                height: 30
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignHCenter
                color: "#FFFFFF"
                text: row.duration_text
            }
        }
    }

    Item {
        id: play_column

        x: row.column_width + row.spacing
        width: row.column_width
        height: 30

        PreviewIcon {
            id: play_icon

            x: (play_column.width - width) / 2
            height: 30
            kind: TimelineStore.playing ? "pause" : "play"

            MouseArea {
                id: play_area

                anchors.fill: parent
                onClicked: TimelineActions.toggle_play()
            }
        }
    }

    Row {
        id: view_column

        x: 2 * (row.column_width + row.spacing) + row.column_width - width
        height: 30
        spacing: row.spacing

        Rectangle {
            id: zoom_badge

            width: 52
            height: 24
            radius: 4
            color: PreviewRules.zoom_badge_filled(PreviewStore.zoom) ? "#2A2A2A" : "transparent"
            border.width: 1
            border.color: "#24FFFFFF"

            MorvaneText {
                objectName: "zoom_label"
                anchors.fill: parent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: "#DCDCDC"
                font.pixelSize: 11
                text: PreviewRules.zoom_label(PreviewStore.zoom)
            }
            MouseArea {
                id: zoom_area

                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                // Zoom 1 with no pan is always within the limits.
                onClicked: {
                    PreviewStore.zoom = 1.0;
                    PreviewStore.pan_x = 0;
                    PreviewStore.pan_y = 0;
                }
            }
        }
        PreviewIcon {
            height: 30
            kind: "fullscreen"

            MouseArea {
                id: fullscreen_area

                anchors.fill: parent
                onClicked: AppState.fullscreen_preview = true
            }
        }
    }
}
