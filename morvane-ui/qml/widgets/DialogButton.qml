import QtQuick
import QtQuick.Layouts
import Morvane

// A dialog's action button: its caption plus 16 pixels on each side, 26
// high, outlined or (primary) filled with the accent. A disabled button is
// dimmed, shows no hover and ignores clicks; it never takes the keyboard.
Item {
    id: button

    property string text
    property bool primary: false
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
    opacity: enabled ? 1 : 0.35

    Rectangle {
        id: face

        anchors.fill: parent
        radius: button.look.radius_sm
        color: button.primary ? (button.hovered && button.enabled ? button.look.accent_hover : button.look.accent)
                              : (button.hovered && button.enabled ? Qt.rgba(1, 1, 1, 0x14 / 255) : "transparent")
        border.width: button.primary ? 0 : 1
        border.color: Qt.rgba(1, 1, 1, 0x22 / 255)

        MorvaneText {
            id: caption

            width: parent.width
            height: 26
            text: button.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text_style: button.look.typography.ui
            color: button.primary ? button.look.on_accent : button.look.text_primary
        }

        MouseArea {
            id: touch

            anchors.fill: parent
            enabled: button.enabled
            hoverEnabled: true
            onClicked: button.clicked()
        }
    }
}
