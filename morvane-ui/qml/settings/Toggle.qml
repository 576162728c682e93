import QtQuick
import QtQuick.Layouts
import Morvane

// A check box with its label; a click anywhere on it flips `checked`. It
// takes no keyboard focus.
MouseArea {
    id: toggle

    property bool checked: false
    property string text
    readonly property theme look: AppStore.theme

    implicitWidth: 14 + look.space_sm + label.implicitWidth
    implicitHeight: Math.max(14, label.implicitHeight)
    Layout.preferredWidth: implicitWidth
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight
    Layout.alignment: Qt.AlignLeft
    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor
    onClicked: toggle.checked = !toggle.checked

    Rectangle {
        objectName: "box"
        y: (toggle.height - 14) / 2
        width: 14
        height: 14
        radius: toggle.look.radius_sm
        border.width: 1
        border.color: toggle.checked ? toggle.look.accent : Qt.rgba(1, 1, 1, 0x33 / 255)
        color: toggle.checked ? toggle.look.accent : "transparent"

        Loader {
            objectName: "check_mark"
            active: toggle.checked
            sourceComponent: MorvaneText {
                width: 14
                height: 14
                text: "\u2713"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: "#0A0A0A"
                text_style: AppStore.theme.typography.caption
            }
        }
    }

    MorvaneText {
        id: label

        objectName: "label"
        x: 14 + toggle.look.space_sm
        height: toggle.height
        verticalAlignment: Text.AlignVCenter
        text: toggle.text
        color: toggle.containsMouse ? toggle.look.text_primary : toggle.look.text_secondary
        text_style: toggle.look.typography.ui
    }
}
