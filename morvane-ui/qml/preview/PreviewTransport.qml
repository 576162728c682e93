import QtQuick
import Morvane

// The row under the preview viewport: the playhead and sequence length, the
// play/pause button, the zoom badge (click: back to the fitted view) and the
// button that opens the full-screen preview. It holds no state of its own.
// With room to spare the play button sits in the middle and the view group at
// the end; a narrow row first leaves out the sequence length, then closes
// its gaps, so whatever it shows is whole.
Item {
    id: row

    property string playhead_text
    property string duration_text

    readonly property real spacing: AppStore.theme.space_sm
    // The least width that holds the current time, the play button, the zoom
    // badge and the full-screen button side by side.
    readonly property real minimum_width: playhead_label.implicitWidth + play_icon.implicitWidth + zoom_badge.width
                                          + fullscreen_icon.implicitWidth
    // The separator and the sequence length after the current time.
    readonly property real length_width: 2 * row.spacing + separator.implicitWidth + duration_label.implicitWidth
    readonly property bool length_shown: row.width >= row.minimum_width + row.length_width + 3 * row.spacing
    readonly property real time_width: playhead_label.implicitWidth + (row.length_shown ? row.length_width : 0)
    // The gap between neighbours, the theme's spacing while the row has room.
    readonly property real gap: Math.max(0, Math.min(row.spacing, (row.width - row.minimum_width
                                                                   - (row.length_shown ? row.length_width : 0)) / 3))
    // The zoom badge and the full-screen button end the row.
    readonly property real view_width: zoom_badge.width + row.gap + fullscreen_icon.implicitWidth
    readonly property real play_x: Math.min(Math.max((row.width - play_icon.width) / 2, row.time_width + row.gap),
                                            row.width - row.view_width - row.gap - play_icon.width)
    readonly property alias zoom_badge: zoom_badge
    readonly property alias zoom_area: zoom_area
    readonly property alias play_area: play_area
    readonly property alias play_icon: play_icon
    readonly property alias fullscreen_area: fullscreen_area
    readonly property alias time_column: time_column

    Item {
        id: time_column

        width: row.time_width
        height: 30
        clip: true

        MorvaneText {
            id: playhead_label

            objectName: "playhead_time"
            height: 30
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            color: "#FFFFFF"
            text: row.playhead_text
        }
        MorvaneText {
            id: separator

            objectName: "time_separator"
            x: playhead_label.implicitWidth + row.spacing
            height: 30
            visible: row.length_shown
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            color: "#484848"
            font.pixelSize: 16
            font.weight: 700
            text: "/"
        }
        MorvaneText {
            id: duration_label

            objectName: "duration_time"
            x: separator.x + separator.implicitWidth + row.spacing
            height: 30
            visible: row.length_shown
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            color: "#FFFFFF"
            text: row.duration_text
        }
    }

    PreviewIcon {
        id: play_icon

        x: row.play_x
        height: 30
        kind: TimelineStore.playing ? "pause" : "play"

        MouseArea {
            id: play_area

            anchors.fill: parent
            onClicked: TimelineActions.toggle_play()
        }
    }

    Item {
        id: view_column

        x: row.width - row.view_width
        width: row.view_width
        height: 30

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
            id: fullscreen_icon

            x: zoom_badge.width + row.gap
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
