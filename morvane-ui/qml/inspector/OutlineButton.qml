import QtQuick
import Morvane

// A small outlined button of the visual clip inspector ("Fit", "Fill", the
// flips). It shows the state it is given and reports clicks; `active` lights
// it in the accent and wins over the hover tint.
Rectangle {
    id: button

    property string label
    property bool active: false
    readonly property bool hovered: pointer.containsMouse
    readonly property theme look: AppStore.theme
    // The width the layouts give it: its caption plus a margin either side.
    readonly property real button_width: caption.implicitWidth + 2 * look.space_lg

    signal clicked

    implicitWidth: button_width
    implicitHeight: 26
    width: button_width
    height: 26
    radius: look.radius_sm
    border.width: 1
    border.color: active ? look.accent : Qt.rgba(1, 1, 1, 0x22 / 255)
    color: active ? Qt.rgba(look.accent.r, look.accent.g, look.accent.b, 0.12)
                  : hovered ? Qt.rgba(1, 1, 1, 0x14 / 255) : "transparent"
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: button.clicked()

    MouseArea {
        id: pointer

        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }

    MorvaneText {
        id: caption

        objectName: "caption"
        width: button.width
        height: 26
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: button.label
        color: button.active ? button.look.accent : button.look.text_primary
        text_style: button.look.typography.ui
    }
}
