import QtQuick
import Morvane

// One text button of the timeline toolbar: as wide as its label plus a
// margin on each side, dimmed and deaf while unavailable, lit under the
// pointer, and tinted with the accent while its mode is on.
Item {
    id: button

    readonly property theme look: AppStore.theme
    property string text: ""
    // False dims the button and stops its clicks and highlight.
    property bool available: true
    // A mode button whose mode is on.
    property bool active: false
    readonly property bool hovered: touch.containsMouse

    signal clicked

    // Whole pixels, so that neighbouring buttons meet on pixel edges.
    implicitWidth: Math.ceil(label.implicitWidth) + 2 * look.space_sm
    implicitHeight: look.header_height - 2 * look.space_sm
    opacity: available ? 1.0 : 0.35

    Rectangle {
        id: frame

        width: button.width
        height: button.height
        radius: button.look.radius_sm
        border.width: button.active ? 1 : 0
        border.color: button.look.accent
        // An active mode keeps its tint under the pointer; an unavailable
        // button never lights up.
        color: button.active ? Qt.rgba(button.look.accent.r, button.look.accent.g, button.look.accent.b, 0.2)
                             : touch.containsMouse && button.available ? Qt.rgba(1, 1, 1, 20 / 255)
                                                                       : "transparent"

        MorvaneText {
            id: label

            width: frame.width
            height: frame.height
            text: button.text
            text_style: button.look.typography.ui
            color: button.active ? button.look.accent : button.look.text_primary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        MouseArea {
            id: touch

            width: frame.width
            height: frame.height
            enabled: button.available
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            Accessible.ignored: true
            onClicked: button.clicked()
        }
    }
}
