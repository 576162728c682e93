import QtQuick

// Two unfilled rounded rectangles of contrasting colours, so the keyboard
// focus shows on any background: a 2 px outer ring and a 1 px inner one
// inset by 2 px.
Rectangle {
    id: border_root

    property real corner_radius: 3

    color: "transparent"
    radius: corner_radius
    border.width: 2
    border.color: "#FFFFFF"

    Rectangle {
        objectName: "inner_ring"
        x: 2
        y: 2
        width: Math.max(border_root.width - 4, 0)
        height: Math.max(border_root.height - 4, 0)
        color: "transparent"
        radius: Math.max(border_root.corner_radius - 2, 0)
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 179 / 255)
    }
}
