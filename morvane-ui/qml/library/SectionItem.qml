import QtQuick
import Morvane

// One entry of a library section list.
Rectangle {
    id: item

    property string label
    property bool selected: false

    readonly property theme look: AppStore.theme
    readonly property bool hovered: touch.containsMouse

    signal clicked()

    radius: look.radius_sm
    color: selected ? Qt.rgba(1, 1, 1, 0x14 / 255) : hovered ? Qt.rgba(1, 1, 1, 0x0a / 255) : "transparent"

    MouseArea {
        id: touch

        anchors.fill: parent
        hoverEnabled: true
        onClicked: item.clicked()
    }

    MorvaneText {
        objectName: "section_caption"
        x: item.look.space_sm
        width: item.width - 2 * item.look.space_sm
        height: 28
        text: item.label
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: item.selected ? item.look.accent : item.hovered ? item.look.text_primary : item.look.text_secondary
        text_style: item.look.typography.ui
    }
}
