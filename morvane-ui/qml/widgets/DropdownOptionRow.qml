import QtQuick
import Morvane

// One option of a dropdown's popup: a 26 px line, tinted while it is the
// dropdown's current value or under the pointer. A click picks it.
Rectangle {
    id: option

    // The option's text and its place in the dropdown's options.
    property string text
    required property int index
    // The dropdown's current value: every option with that text is marked.
    property string current_value
    readonly property bool current: text === current_value
    readonly property theme look: AppStore.theme

    // A click on the row, press and release inside it.
    signal picked

    height: 26
    radius: look.radius_sm
    color: current ? Qt.rgba(look.accent.r, look.accent.g, look.accent.b, 0.12)
                   : pointer.containsMouse ? Qt.rgba(1, 1, 1, 16 / 255) : "transparent"

    MorvaneText {
        x: option.look.space_sm
        width: option.width - 2 * option.look.space_sm
        height: 26
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: option.text
        color: option.current ? option.look.accent : option.look.text_primary
    }

    MouseArea {
        id: pointer

        anchors.fill: parent
        hoverEnabled: true
        onClicked: option.picked()
    }
}
