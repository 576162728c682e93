import QtQuick
import Morvane

// One entry of the settings dialog's page list: a caption that highlights
// while its page is shown or the pointer is over it. The dialog decides which
// entry is selected; a click only reports itself.
Rectangle {
    id: item

    property string label
    property bool selected: false
    readonly property theme look: AppStore.theme
    readonly property bool hovered: touch.containsMouse

    signal clicked

    implicitWidth: 168
    implicitHeight: 32
    height: 32
    radius: look.radius_sm
    // The selected tint replaces the accent's own alpha rather than scaling it.
    color: selected ? Qt.rgba(look.accent.r, look.accent.g, look.accent.b, 36 / 255)
                    : hovered ? Qt.rgba(1, 1, 1, 0x10 / 255) : "transparent"

    MorvaneText {
        objectName: "caption"
        x: item.look.space_md
        width: Math.max(item.width - 2 * item.look.space_md, 0)
        height: 32
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        text: item.label
        color: item.selected ? item.look.accent : item.look.text_secondary
        text_style: item.look.typography.ui
    }

    MouseArea {
        id: touch

        anchors.fill: parent
        hoverEnabled: true
        onClicked: item.clicked()
    }
}
