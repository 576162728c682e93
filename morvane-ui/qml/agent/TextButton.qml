import QtQuick
import Morvane

// The assistant's small rounded text button: a filled primary look and an
// outlined secondary one. It never stretches: a layout gets its own size.
Rectangle {
    id: button

    property string text: ""
    property bool primary: false

    signal clicked

    readonly property bool hovered: touch.containsMouse

    implicitWidth: label.implicitWidth + 2 * AppStore.theme.space_lg
    implicitHeight: 26
    width: implicitWidth
    height: 26
    radius: AppStore.theme.radius_sm
    color: primary ? (hovered ? AppStore.theme.accent_hover : AppStore.theme.accent)
                   : (hovered ? Qt.rgba(1, 1, 1, 20 / 255) : "transparent")
    border.width: primary ? 0 : 1
    border.color: primary ? "transparent" : Qt.rgba(1, 1, 1, 34 / 255)

    MorvaneText {
        id: label

        objectName: "label"
        width: button.width
        height: button.height
        text: button.text
        text_style: AppStore.theme.typography.ui
        color: button.primary ? AppStore.theme.on_accent : AppStore.theme.text_primary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
    }
    MouseArea {
        id: touch

        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
