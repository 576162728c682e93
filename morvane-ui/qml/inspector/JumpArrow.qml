import QtQuick
import QtQuick.Shapes
import Morvane

// A small triangle button that jumps to the neighbouring keyframe on one
// side. It is live only while there is a keyframe there (target >= 0).
Item {
    id: arrow

    // Right-pointing (next keyframe) when true, left-pointing otherwise.
    property bool forward: false
    // The tick to jump to; negative when there is no keyframe that way.
    property int target: -1
    readonly property bool live: target >= 0
    readonly property bool hovered: pointer.containsMouse
    readonly property theme look: AppStore.theme

    signal jump(int tick)

    width: 14

    Rectangle {
        objectName: "hover_fill"
        anchors.fill: parent
        radius: arrow.look.radius_sm
        color: arrow.hovered && arrow.live ? Qt.rgba(1, 1, 1, 20 / 255) : "transparent"
    }

    ClippedShape {
        objectName: "triangle"
        x: 4
        y: (arrow.height - 8) / 2
        width: 6
        height: 8

        ShapePath {
            strokeWidth: -1
            fillColor: arrow.live ? arrow.look.text_secondary : Qt.rgba(1, 1, 1, 36 / 255)
            startX: arrow.forward ? 0 : 6
            startY: 0
            PathLine { x: arrow.forward ? 0 : 6; y: 8 }
            PathLine { x: arrow.forward ? 6 : 0; y: 4 }
            PathLine { x: arrow.forward ? 0 : 6; y: 0 }
        }
    }

    MouseArea {
        id: pointer

        anchors.fill: parent
        enabled: arrow.live
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            arrow.jump(arrow.target)
            AppState.focus_request += 1
        }
    }
}
