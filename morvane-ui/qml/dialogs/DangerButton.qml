import QtQuick
import QtQuick.Layouts
import Morvane

// The red button of a destructive action: its caption plus 16 pixels on
// each side, 26 high, the same red and white label in every palette and a
// lighter red under the pointer.
Rectangle {
    id: button

    property string text
    readonly property theme look: AppStore.theme
    readonly property bool hovered: touch.containsMouse
    readonly property real button_width: caption.implicitWidth + 2 * 16

    signal clicked

    implicitWidth: button_width
    implicitHeight: 26
    width: button_width
    height: 26
    Layout.minimumWidth: button_width
    Layout.maximumWidth: button_width
    Layout.preferredWidth: button_width
    Layout.minimumHeight: 26
    Layout.maximumHeight: 26
    radius: button.look.radius_sm
    color: button.hovered ? Qt.rgba(0xD6 / 255, 0x45 / 255, 0x3F / 255, 1) : Qt.rgba(0xC8 / 255, 0x3A / 255, 0x3A / 255, 1)

    MorvaneText {
        id: caption

        width: parent.width
        height: 26
        text: button.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text_style: button.look.typography.ui
        color: "#ffffff"
    }

    MouseArea {
        id: touch

        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
