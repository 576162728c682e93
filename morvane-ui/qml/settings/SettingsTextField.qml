import QtQuick
import QtQuick.Layouts
import Morvane

// A one-line settings value with a placeholder while it is empty and not
// focused, an accent ring while focused, and an optional password mode that
// masks only the display: `text` always holds the real characters. Every
// keystroke changes `text` at once.
Rectangle {
    id: field

    property alias text: input.text
    property string placeholder
    property bool password: false
    readonly property alias input: input
    readonly property theme look: AppStore.theme

    implicitWidth: 0
    implicitHeight: 28
    height: 28
    Layout.fillWidth: true
    Layout.minimumWidth: 0
    Layout.minimumHeight: 28
    Layout.maximumHeight: 28
    color: "#111111"
    border.width: 1
    border.color: input.activeFocus ? look.accent : Qt.rgba(1, 1, 1, 0x14 / 255)
    radius: look.radius_sm

    Item {
        anchors.fill: parent
        anchors.margins: 1
        clip: true

        TextInput {
            id: input

            objectName: "input"
            x: field.look.space_sm - 1
            width: Math.max(field.width - 2 * field.look.space_sm, 0)
            height: 26
            verticalAlignment: TextInput.AlignVCenter
            font.family: field.look.typography.mono_family
            font.pixelSize: field.look.typography.body.size
            color: field.look.text_primary
            selectedTextColor: field.look.text_primary
            selectionColor: Qt.rgba(field.look.accent.r, field.look.accent.g, field.look.accent.b, 84 / 255)
            selectByMouse: true
            echoMode: field.password ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u25CF"
            activeFocusOnTab: true
        }

        Loader {
            objectName: "placeholder"
            active: input.text === "" && !input.activeFocus
            x: field.look.space_sm - 1
            width: Math.max(field.width - 2 * field.look.space_sm, 0)
            height: 26
            sourceComponent: MorvaneText {
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                color: AppStore.theme.text_dim
                text_style: AppStore.theme.typography.body
            }
            onLoaded: (item as MorvaneText).text = Qt.binding(() => field.placeholder)
        }
    }
}
