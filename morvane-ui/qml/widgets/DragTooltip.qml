import QtQuick
import Morvane

// The dark bubble with one line of text that follows a clip drag or trim. The
// host places it (x, y of the bubble's top-left corner) and sets the text; it
// grows with the text, never wraps or elides, and ignores the pointer.
Rectangle {
    id: tooltip

    property string text

    width: label.implicitWidth + 12
    height: label.implicitHeight + 6
    radius: 4
    color: Qt.rgba(0, 0, 0, 208 / 255)

    MorvaneText {
        id: label

        x: (tooltip.width - width) / 2
        y: (tooltip.height - height) / 2
        text: tooltip.text
        color: "#ffffff"
    }
}
