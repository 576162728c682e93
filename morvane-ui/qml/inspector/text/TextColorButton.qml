import QtQuick
import Morvane

// A colour of the clip's style as a swatch with a "v" mark.
Rectangle {
    id: button

    property color swatch: "transparent"

    width: 104
    height: 28
    radius: AppStore.theme.radius_sm
    color: Qt.rgba(1, 1, 1, 16 / 255)

    Rectangle {
        objectName: "swatch"
        x: 3
        y: 3
        width: 76
        height: 22
        radius: AppStore.theme.radius_sm
        color: button.swatch
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 68 / 255)
    }
    MorvaneText {
        x: 82
        width: 18
        height: 28
        text: "v"
        color: AppStore.theme.text_dim
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
