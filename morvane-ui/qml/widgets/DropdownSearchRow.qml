import QtQuick
import Morvane

// The search field at the top of a searchable dropdown's popup. It edits the
// dropdown's search_text as the user types and shows every later change of
// it, also one written by the host after the user typed.
Rectangle {
    id: field

    // The dropdown whose search_text the field edits.
    property var dropdown
    readonly property theme look: AppStore.theme
    // Selected text follows the platform's colour scheme like the toolkit's
    // own fields: dark ink on a dark scheme, light ink on a light one.
    readonly property bool system_dark: input.palette.window.hslLightness < 0.5

    height: 26
    color: "#111111"
    radius: look.radius_sm
    border.color: look.accent
    border.width: input.activeFocus ? 1 : 0

    function take_keys() {
        input.forceActiveFocus()
    }

    Item {
        anchors.fill: parent
        clip: true

        TextInput {
            id: input

            objectName: "search_input"
            x: field.look.space_sm
            width: parent.width - 2 * field.look.space_sm
            height: 26
            verticalAlignment: TextInput.AlignVCenter
            // Read-only binding: typing does not replace it, so a later write
            // of the search text by the host still shows here.
            text: field.dropdown.search_text
            font.pixelSize: field.look.typography.body.size
            color: field.look.text_primary
            selectionColor: Qt.rgba(field.look.accent.r, field.look.accent.g, field.look.accent.b, 0.33)
            selectedTextColor: field.system_dark ? "#000000" : "#ffffff"
            selectByMouse: true
            onTextEdited: field.dropdown.search_text = text
        }

        MorvaneText {
            x: field.look.space_sm
            width: parent.width - 2 * field.look.space_sm
            height: 26
            verticalAlignment: Text.AlignVCenter
            text: field.dropdown.search_text === "" ? qsTr("Search") : ""
            color: field.look.text_dim
        }
    }
}
