import QtQuick
import Morvane

// One window-control cell of the launch screen's header: a glyph that
// brightens under the pointer on a faint fill, or on the close button's red.
// A press released outside the cell is no click.
Rectangle {
    id: win_button

    // The character shown in the middle of the cell.
    property string glyph: ""
    // The close button's red hover fill instead of the faint white one.
    property bool destructive: false
    readonly property bool hovered: touch.containsMouse

    signal clicked

    implicitWidth: 44
    implicitHeight: glyph_text.implicitHeight
    width: 44
    color: !hovered ? "transparent" : destructive ? "#e81123" : Qt.rgba(1, 1, 1, 0x14 / 255)

    MorvaneText {
        id: glyph_text

        width: 44
        height: win_button.height
        text: win_button.glyph
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text_style: AppStore.theme.typography.ui
        color: win_button.hovered ? AppStore.theme.text_primary : AppStore.theme.text_secondary
    }

    MouseArea {
        id: touch

        anchors.fill: parent
        hoverEnabled: true
        onClicked: win_button.clicked()
    }
}
